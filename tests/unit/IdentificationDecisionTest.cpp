/*
 * Checks the decisions taken from what an amplifier reports: name and serial become a model,
 * version strings become row texts together with an update plan, and versions that cannot be
 * compared become a result with a code and a cause. The tests are driven by tables and need
 * neither a device nor a message loop. rowsCases is walked twice, once for the texts and once for
 * the plan, so a row added there has to hold for both tests.
 */
#include "update/DeviceIdentification.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// The pure decisions behind the identification of a connected amplifier: which model it is,
// and which firmware rows of the connected screen get an arrow to their target version.

namespace
{
// Inputs for decideModel and the decision expected from them. nameRecognised is also true where
// the serial prefix decided: "Amp" with K7A0123456 gives orvik40 and true. In this table false
// goes with orvikGo, the model used when neither name nor prefix matched.
struct ModelCase
{
    const char* name;
    const char* serial;
    update::Model model;
    bool nameRecognised;
};

const ModelCase modelCases[] = {
    { "Orvik GO", "OG26A0000001", update::Model::orvikGo, true },
    { "Orvik GO", "K7A0000001", update::Model::orvikGo, true },      // the name decides before the serial
    { "Orvik 40", "OG26A0000001", update::Model::orvik40, true },
    { "Orvik MINI", "OG26A0000001", update::Model::orvikMini, true },
    { "Orvik 40 ", "OG26A0000001", update::Model::orvikGo, false },  // exact comparison: a trailing blank is another name
    { "orvik mini", "OG26A0000001", update::Model::orvikGo, false }, // case-sensitive
    { "Amp", "K7A0123456", update::Model::orvik40, true },
    { "Amp", "K7B1123456", update::Model::orvikMini, true },
    { "Amp", "K7A1123456", update::Model::orvikGo, false },          // matches "K7A0" in three characters only
    { "Amp", "K7A", update::Model::orvikGo, false },                 // shorter than the prefix
    { "Amp", "k7b1123456", update::Model::orvikGo, false },
    { "", "", update::Model::orvikGo, false },
};

// Inputs for decideVersionRows and what it should return. The arrow " -> " in the two texts also
// serves as the expectation for the plan's due flags, so editing a text here changes what the plan
// test demands.
struct RowsCase
{
    const char* description;
    const char* mcu;
    const char* bluetooth;
    const char* targetBluetooth;
    bool nameRecognised;
    const char* mcuText;
    const char* bluetoothText;
    bool upToDate;
    bool lastUpdateUnfinished = false;   ///< the amplifier was found in update mode
};

constexpr const char* embedded = "1.13.0.189";

const RowsCase rowsCases[] = {
    { "MCU behind", "1.12.0.0", "1.07", "1.07", true, "1.12.0.0 -> 1.13.0.189", "1.07", false },
    { "Bluetooth behind", "1.13.0.189", "1.06", "1.07", true, "1.13.0.189", "1.06 -> 1.07", false },
    { "both behind", "1.12.9.9", "1.06", "1.07", true, "1.12.9.9 -> 1.13.0.189", "1.06 -> 1.07", false },
    { "both current", "1.13.0.189", "1.07", "1.07", true, "1.13.0.189", "1.07", true },
    { "both newer", "1.14.0.0", "1.08", "1.07", true, "1.14.0.0", "1.08", true },
    { "no Bluetooth version, MCU current", "1.13.0.189", "", "1.07", true, "1.13.0.189", "N/A", true },
    { "no Bluetooth version, MCU behind", "1.12.0.0", "", "1.07", true, "1.12.0.0 -> 1.13.0.189", "N/A", false },
    { "no Bluetooth version and no target", "1.12.0.0", "", "", true, "1.12.0.0 -> 1.13.0.189", "N/A", false },
    { "unrecognised name, versions current", "1.13.0.189", "1.07", "1.07", false, "1.13.0.189 -> 1.13.0.189", "1.07", false },
    { "unrecognised name, Bluetooth behind", "1.13.0.189", "1.06", "1.07", false, "1.13.0.189 -> 1.13.0.189", "1.06 -> 1.07", false },
    // Whatever version a half-written flash reads as, its update must be completed.
    { "in update mode, versions current", "1.13.0.189", "1.07", "1.07", true, "1.13.0.189 -> 1.13.0.189", "1.07", false, true },
    { "in update mode, MCU newer", "1.14.0.0", "1.07", "1.07", true, "1.14.0.0 -> 1.13.0.189", "1.07", false, true },
    { "in update mode, Bluetooth behind", "1.12.0.0", "1.06", "1.07", true, "1.12.0.0 -> 1.13.0.189", "1.06 -> 1.07", false, true },
};
} // namespace

TEST (ModelDecision, FollowsTheNameThenTheSerialPrefix)
{
    for (const auto& each : modelCases)
    {
        // The quotes make a trailing blank or an empty name visible in a failure message.
        SCOPED_TRACE (std::string ("name \"") + each.name + "\", serial \"" + each.serial + "\"");
        const auto decision = update::decideModel (each.name, each.serial);
        EXPECT_EQ (decision.model, each.model);
        EXPECT_EQ (decision.nameRecognised, each.nameRecognised);
    }
}

TEST (VersionRows, AnArrowToTheTargetMarksEachRowThatIsDue)
{
    for (const auto& each : rowsCases)
    {
        SCOPED_TRACE (each.description);
        // The amplifier's two versions come first, then the two targets. These are four strings,
        // so a swapped pair would still compile.
        const auto decided = update::decideVersionRows (each.mcu, each.bluetooth, embedded, each.targetBluetooth, each.nameRecognised,
                                                each.lastUpdateUnfinished);
        // Reading an empty optional is undefined, so this check has to be fatal and come before
        // the dereference.
        ASSERT_TRUE (decided.has_value());
        const auto& rows = *decided;
        EXPECT_EQ (rows.upToDate(), each.upToDate);

        // An up-to-date amplifier never shows the connected screen; its texts stay unmarked.
        EXPECT_EQ (rows.mcuText, each.mcuText);
        EXPECT_EQ (rows.bluetoothText, each.bluetoothText);
        EXPECT_EQ (rows.lastUpdateUnfinished, each.lastUpdateUnfinished);
    }
}

// No rows at all is a different answer from rows with nothing due. An empty target is refused when
// the amplifier does report a Bluetooth version; with both empty, as in rowsCases, rows are still
// given and show N/A.
TEST (VersionRows, VersionsThatCannotBeComparedGiveNoRowsInsteadOfGuessing)
{
    // No usable Bluetooth firmware file: an empty target against the amplifier's version.
    EXPECT_EQ (update::decideVersionRows ("1.13.0.189", "1.07", embedded, "", true), std::nullopt);

    // A version part without digits, and one beyond the int range.
    EXPECT_EQ (update::decideVersionRows ("1.x.0.0", "1.07", embedded, "1.07", true), std::nullopt);
    EXPECT_EQ (update::decideVersionRows ("1.99999999999.0.0", "1.07", embedded, "1.07", true), std::nullopt);
    // The MCU version equals its target, so the refusal can come from the Bluetooth version alone.
    EXPECT_EQ (update::decideVersionRows ("1.13.0.189", "abcd", embedded, "1.07", true), std::nullopt);
}

// The cut counts characters, not version parts: "1.07b" becomes "1.07", while "2" is shorter than
// four and stays whole. A refused file and an empty text both end as an empty target.
TEST (TargetBluetoothVersion, IsTheFilesVersionCutToFourCharactersOrEmpty)
{
    // No text: the library refused the file.
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        { "", "" }, { std::nullopt, "" }, { "1.07", "1.07" }, { "1.07b", "1.07" }, { "2", "2" },
    };

    for (const auto& [fileText, target] : cases)
        EXPECT_EQ (update::targetBluetoothVersion (fileText), target) << "\"" << fileText.value_or ("(refused)") << "\"";
}

TEST (CompareFirmware, VersionsThatCannotBeComparedGiveOurCodeAndALineSayingWhich)
{
    // No usable "ble_firmware.fw": the target is empty while the amplifier reports a version.
    const auto refused = update::compareFirmware ("1.12.0.0", "1.06", embedded, "", true, false);
    ASSERT_FALSE (refused.succeeded());
    const auto& failure = refused.result().reason;
    EXPECT_EQ (refused.result().number(), -21);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // check.
    EXPECT_EQ (failure.rfind ("Identification failed: cannot compare the firmware versions", 0), 0u) << failure;
    EXPECT_NE (failure.find ("Bluetooth \"1.06\""), std::string::npos) << failure;
    EXPECT_NE (failure.find ("ble_firmware.fw"), std::string::npos) << failure;

    const auto compared = update::compareFirmware ("1.12.0.0", "1.06", embedded, "1.07", true, false);
    // The rows are read through the arrow operator further down, so success has to be established
    // first.
    ASSERT_TRUE (compared.succeeded());
    EXPECT_EQ (compared.result().number(), 0);
    EXPECT_TRUE (compared.result().context.empty());
    EXPECT_EQ (compared->bluetoothText, "1.06 -> 1.07");
}

TEST (CompareFirmware, VersionsThatCannotBeComparedSayWhoseVersionIsToBlame)
{
    using session::FailureCause;

    struct Case
    {
        const char* amplifierMcu;
        const char* amplifierBluetooth;
        const char* targetBluetooth;
        FailureCause cause;
    };

    // A part without digits makes a version unreadable, so "1." is refused and not taken as 1.0.
    // Where both sides are unreadable, as with "x.06" against an empty target, the cause names the
    // file.
    const Case cases[] = {
        { "1.12.0.0", "1.06", "", FailureCause::bluetoothFileUnreadable },      // no file, or refused
        { "1.12.0.0", "1.06", "v1.0", FailureCause::bluetoothFileUnreadable },  // a version without numbers
        { "1.12.0.0", "1.06", "1.", FailureCause::bluetoothFileUnreadable },
        { "1.12.0.0", "x.06", "1.07", FailureCause::amplifierVersionUnreadable },
        { "1.12.0.0", "1.", "1.07", FailureCause::amplifierVersionUnreadable },
        { "1.12.0.0", "x.06", "", FailureCause::bluetoothFileUnreadable },      // the file is looked at first
        { "1.x.0.0", "1.06", "1.07", FailureCause::amplifierVersionUnreadable },
    };

    for (const auto& each : cases)
    {
        SCOPED_TRACE (std::string (each.amplifierMcu) + " " + each.amplifierBluetooth + " against " + each.targetBluetooth);
        const auto compared = update::compareFirmware (each.amplifierMcu, each.amplifierBluetooth, embedded, each.targetBluetooth, true, false);
        ASSERT_FALSE (compared.succeeded());
        EXPECT_EQ (compared.result().code, session::ResultCode::versionsNotComparable);
        EXPECT_EQ (compared.result().cause, each.cause);
        EXPECT_FALSE (compared.result().amplifierChanged);
    }

    EXPECT_EQ (update::compareFirmware ("1.12.0.0", "1.06", embedded, "1.07", true, false).result().cause, FailureCause::none);
}

TEST (VersionRows, ThePlanIsDueExactlyWhereARowCarriesAnArrow)
{
    for (const auto& each : rowsCases)
    {
        SCOPED_TRACE (each.description);
        const auto decided = update::decideVersionRows (each.mcu, each.bluetooth, embedded, each.targetBluetooth, each.nameRecognised,
                                                each.lastUpdateUnfinished);
        ASSERT_TRUE (decided.has_value());
        const auto& rows = *decided;

        EXPECT_EQ (rows.plan.mcuDue, std::string (each.mcuText).find (" -> ") != std::string::npos);
        EXPECT_EQ (rows.plan.bluetoothDue, std::string (each.bluetoothText).find (" -> ") != std::string::npos);
        EXPECT_EQ (rows.plan.nothingDue(), each.upToDate);

        // The run completes an unfinished MCU image before it touches the Bluetooth module.
        EXPECT_EQ (rows.plan.lastMcuUpdateUnfinished, each.lastUpdateUnfinished);
        // Holds for the one row where an unfinished update meets a due Bluetooth module. Update
        // mode with a current module gives false, and so does "both behind" outside update mode.
        // The row is found by its description, so renaming it in rowsCases requires the same
        // change here.
        EXPECT_EQ (rows.plan.mcuFirst(), std::string (each.description) == "in update mode, Bluetooth behind");
    }
}

