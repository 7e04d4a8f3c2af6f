/*
 * Checks the updater's views and the result texts they show by building a view in memory, giving
 * it a size, and reading the texts and bounds of its children or the pixels of a painted copy.
 * Helpers at the top find children by component ID, check a vertical stack and paint a view into
 * an image. The tests share no view: each builds its own, sets its state, then reads it back.
 * Bounds have to be set before layout or pixels are read, and whatever depends on timers or posted
 * clicks needs the message loop to run for a while first.
 */
#include "support/MessageLoop.h"
#include "unit/ComponentById.h"
#include "ui/views/ConnectedDeviceInfoView.h"
#include "ui/views/DeviceInfoRow.h"
#include "ui/views/FirmwareUpdateProgressView.h"
#include "ui/UpdateStageWords.h"
#include "ui/views/MessageScreenView.h"
#include "ui/views/MessageToast.h"
#include "ui/views/PythonInstallInfoView.h"
#include "ui/views/TroubleshootingPageView.h"
#include "ui/ResultScreens.h"
#include "unit/EveryResultCode.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

// The views are tested off the desktop: give them bounds and read their children's bounds.

namespace
{
using Bounds = juce::Rectangle<int>;

// Runs the message loop (timers, animations) for the given time.
using testsupport::runMessageLoopFor;

// A view's parts, by their component IDs.
juce::Label& label (const juce::Component& view, const char* id)
{
    // The view comes in const but its part goes out mutable, so a test can also click, move or
    // inspect the part through the reference.
    return testsupport::partWithId<juce::Label> (view, id);
}

// The base class is enough for text, bounds and clicks. A test that needs a more exact type, such
// as the font check on the action button, asks partWithId for it directly.
juce::Button& button (const juce::Component& view, const char* id)
{
    return testsupport::partWithId<juce::Button> (view, id);
}

// For parts whose class does not matter to a test, such as the bar or a tip: only their bounds are
// read.
juce::Component& part (const juce::Component& view, const char* id)
{
    return testsupport::partWithId (view, id);
}

// What a layout must keep: every part has room, lies inside the view, and starts below the part
// listed before it (top to bottom, no overlap).
void expectStackedInside (const juce::Component& view, std::initializer_list<const juce::Component*> partsTopToBottom)
{
    // Stays null for the first part, which has nothing above it to be compared with.
    const juce::Component* above = nullptr;

    for (const auto* each : partsTopToBottom)
    {
        SCOPED_TRACE (each->getComponentID());
        // A child that never got bounds sits at 0, 0 with no size, and would pass the containment
        // check below; this line catches it.
        EXPECT_FALSE (each->getBounds().isEmpty());
        // getBounds() is relative to the parent, so this holds only for direct children of the
        // view.
        EXPECT_TRUE (view.getLocalBounds().contains (each->getBounds())) << each->getBounds().toString();

        if (above != nullptr)
        {
            // getBottom() is the first row below a part, so touching parts pass: one at y 10 with
            // height 40 has bottom 50, and the next may start at 50.
            EXPECT_GE (each->getY(), above->getBottom()) << "overlaps " << above->getComponentID();
        }

        above = each;
    }
}

// Paints the view over the window's dark background, as it appears on screen, and saves the
// picture when ORVIK_VIEW_SNAPSHOT_DIR names a folder (for looking at the views by eye).
juce::Image renderOnDarkBackground (juce::Component& view, const char* name)
{
    // The image takes the view's current size, so the bounds must be set before this is called.
    // The last argument clears the pixels.
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    {
        // The braces end the Graphics object before the image is read or saved, so that no drawing
        // is still pending in it.
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff262626));
        // Passing false keeps the view's own alpha in effect, so a half-faded component is painted
        // half-faded; its visible children are painted with it.
        view.paintEntireComponent (g, false);
    }

    // getenv returns null when the variable is not set, and then no file is touched. The returned
    // image is the same either way.
    if (const char* dir = std::getenv ("ORVIK_VIEW_SNAPSHOT_DIR"))
    {
        const auto file = juce::File (dir).getChildFile (juce::String (name) + ".png");
        // FileOutputStream appends to an existing file, so an old picture has to go first. A test
        // that paints in a loop under one name therefore leaves only its last picture.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    return image;
}
} // namespace

TEST (MessageScreenView, StartsWithTheConnectInstructions)
{
    ui::MessageScreenView view;
    EXPECT_EQ (label (view, "title").getText(), "Connect to USB,\n then turn on the Orvik GO");
    EXPECT_EQ (button (view, "action").getButtonText(), "OK. Go Next");
    EXPECT_EQ (label (view, "description").getText(),
               "Make sure the Orvik GO is turned off\n before connecting to your computer with a USB cable.");
    EXPECT_EQ (button (view, "productPage").getButtonText(), "Learn more about Orvik GO");
    EXPECT_EQ (button (view, "helpCenter").getButtonText(), "Help Center");
    EXPECT_EQ (button (view, "troubleshooting").getButtonText(), "Troubleshooting");

    // The casts give labels and buttons one pointer type, which a braced list in a range-for
    // needs.
    for (auto* child : { static_cast<juce::Component*> (&label (view, "title")), static_cast<juce::Component*> (&button (view, "action")),
                         static_cast<juce::Component*> (&label (view, "description")),
                         static_cast<juce::Component*> (&button (view, "productPage")),
                         static_cast<juce::Component*> (&button (view, "helpCenter")),
                         static_cast<juce::Component*> (&button (view, "troubleshooting")) })
    {
        // Being direct children is what lets the layout tests compare these parts' bounds with
        // each other and with the view.
        EXPECT_EQ (child->getParentComponent(), &view);
        EXPECT_TRUE (child->isVisible());
    }

    auto& action = testsupport::partWithId<juce::TextButton> (view, "action");
    // Asks the look-and-feel for the font of a button 40 pixels high. getTextButtonFont takes a
    // TextButton, hence the exact type in the lookup above.
    EXPECT_EQ (action.getLookAndFeel().getTextButtonFont (action, 40).getHeight(), 14.0f);
    // A pointer dynamic_cast gives null for another class, so a wrong look-and-feel fails the
    // expectation instead of throwing.
    EXPECT_NE (dynamic_cast<ui::ConnectButtonLookAndFeel*> (&button (view, "action").getLookAndFeel()), nullptr);
    EXPECT_NE (dynamic_cast<ui::UrlButtonLookAndFeel*> (&button (view, "helpCenter").getLookAndFeel()), nullptr);
}

TEST (MessageScreenView, StacksTitleDescriptionAndActionButtonWhateverItsHeight)
{
    ui::MessageScreenView view;
    std::vector<Bounds> atFirstHeight;

    for (const int height : { 256, 445, 700 })
    {
        SCOPED_TRACE (height);
        view.setBounds (0, 0, 375, height);
        expectStackedInside (view, { &label (view, "title"), &label (view, "description"), &button (view, "action") });

        // The window tests click the action button where it lies at the window's height.
        const std::vector<Bounds> stack { label (view, "title").getBounds(), label (view, "description").getBounds(),
                                          button (view, "action").getBounds() };

        // The pass at height 256 sets the reference, and those at 445 and 700 must match it
        // exactly, so the stack has to be laid out from the top edge and not as a share of the
        // height.
        if (atFirstHeight.empty())
            atFirstHeight = stack;
        else
            EXPECT_EQ (stack, atFirstHeight) << "the stack moved with the height";
    }
}

TEST (MessageScreenView, SpacesTheThreeLinksEvenlyWithoutOverlap)
{
    ui::MessageScreenView view;

    for (const int height : { 445, 520 }) // the view in the default window, and in a taller one
    {
        SCOPED_TRACE (height);
        view.setBounds (0, 0, 375, height);

        const juce::Component* links[] = { &button (view, "troubleshooting"), &button (view, "productPage"), &button (view, "helpCenter") };
        // Both heights expect y 261, so the links are fixed from the top as well.
        EXPECT_EQ (links[0]->getY(), 218 + 43);

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (links[i]->getX(), 0) << i;
            EXPECT_EQ (links[i]->getWidth(), 375) << i;
            EXPECT_GE (links[i]->getHeight(), 40) << i;
            // The limit stays 445 in the 520-pixel view too, so a taller view must not spread the
            // links. From 261 to 445 there are 184 pixels; three links of at least 40 take 120 of
            // them, which leaves at most 64 for gaps.
            EXPECT_LE (links[i]->getBottom(), 445) << i; // the underline stays inside the window
        }

        // Visits the two neighbouring pairs. For the first pair the spacing is compared with
        // itself; the second pair is the one that proves the steps are equal.
        for (int i = 0; i + 1 < 3; ++i)
        {
            EXPECT_LE (links[i]->getBottom(), links[i + 1]->getY()) << "link " << i << " runs into the next";
            EXPECT_EQ (links[i + 1]->getY() - links[i]->getY(), links[1]->getY() - links[0]->getY()) << i;
            EXPECT_EQ (links[i]->getHeight(), links[i + 1]->getHeight()) << i;
        }
    }
}

TEST (MessageScreenView, ShowsTheSupportButtonsSideBySideInTheTroubleshootingLinksRow)
{
    ui::MessageScreenView view;
    view.setBounds (0, 0, 375, 445);
    auto& copyDetails = button (view, "copyDetails");
    auto& openLogFolder = button (view, "openLogFolder");
    EXPECT_FALSE (view.isShowingSupportButtons()); // not on the initial screen

    view.showSupportButtons (true);
    EXPECT_TRUE (view.isShowingSupportButtons());
    EXPECT_FALSE (view.isShowingTroubleshootingLink()); // whose row they take
    EXPECT_EQ (copyDetails.getButtonText(), "Copy Details");
    EXPECT_EQ (openLogFolder.getButtonText(), "Open Log Folder");

    // Each support button is stacked against the shared neighbours on its own. Both in one list
    // would fail, because they have the same y and the second would count as overlapping the
    // first.
    for (auto* support : { &copyDetails, &openLogFolder })
    {
        SCOPED_TRACE (support->getComponentID());
        expectStackedInside (view, { &button (view, "action"), support, &button (view, "productPage"), &button (view, "helpCenter") });
        EXPECT_GE (support->getHeight(), 40);
        // The hidden troubleshooting link keeps its bounds, so it still tells where its row is.
        EXPECT_EQ (support->getY(), button (view, "troubleshooting").getY());
    }

    EXPECT_LE (copyDetails.getRight(), openLogFolder.getX()); // side by side, in reading order

    view.showSupportButtons (false);
    EXPECT_FALSE (copyDetails.isVisible());
    EXPECT_FALSE (openLogFolder.isVisible());
}

TEST (MessageScreenView, KeepsEveryUnderlineWellAwayFromTheNextLinksText)
{
    // On screen: each underline belongs to the text above it. Rows of the link area that hold
    // text pixels (the light 0xc8 grey) and rows that hold an underline (one faint row) must
    // alternate text, underline, text, underline, ..., with the same distances each time.
    ui::MessageScreenView view;
    view.setBounds (0, 0, 375, 445);
    const auto image = renderOnDarkBackground (view, "MessageScreenView-links");

    // One run of neighbouring rows of the same kind. Top is its first row and bottom the row after
    // its last, so bottom minus top is its height.
    struct Band { int top, bottom; bool underline; };
    std::vector<Band> bands;

    // Starts below the action button, whose own pixels would otherwise be counted as text.
    for (int y = button (view, "action").getBottom() + 1; y < image.getHeight(); ++y)
    {
        bool text = false, line = false;

        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            // One bright pixel makes the row a text row: 0xc8 is well above the 0x80 limit, while
            // the background (0x26) and a faint underline stay below it.
            text = text || pixel.getRed() > 0x80;
            // Underlines are looked for in the middle column only (375 / 2 = 187), so a dim pixel
            // elsewhere, such as the soft edge of a letter, does not make a row an underline. The
            // pixel must differ from the background yet stay darker than 0x40.
            line = line || (x == 187 && pixel != juce::Colour (0xff262626) && pixel.getRed() < 0x40);
        }

        if (! text && ! line)
            continue;

        // A row that holds both counts as text, so an underline crossing a letter's tail does not
        // start a band of its own there.
        const bool underline = ! text;
        // A row joins the last band only if it follows directly and is of the same kind. Text in
        // rows 270 to 281 thus ends as one band with top 270 and bottom 282; a blank row or a
        // change of kind opens a new band.
        if (! bands.empty() && bands.back().bottom == y && bands.back().underline == underline)
            bands.back().bottom = y + 1;
        else
            bands.push_back ({ y, y + 1, underline });
    }

    // Three links give a text band and an underline band each. This is an ASSERT because the lines
    // below index up to bands[4].
    ASSERT_EQ (bands.size(), 6u);
    for (size_t i = 0; i < bands.size(); ++i)
        EXPECT_EQ (bands[i].underline, i % 2 == 1) << i;

    // Bands 0, 2 and 4 are the texts and 1, 3 and 5 their underlines, so this is the empty space
    // between the first underline and the second link's text.
    const int gapBelowFirstUnderline = bands[2].top - bands[1].bottom;
    EXPECT_GE (gapBelowFirstUnderline, 15) << "an underline reads as a line over the next link";
    EXPECT_EQ (bands[4].top - bands[3].bottom, gapBelowFirstUnderline);
    EXPECT_EQ (bands[2].top - bands[0].top, bands[4].top - bands[2].top);
}

TEST (ResultScreens, AFailureReadsTheAdviceOfItsCodeItsCauseAndWhetherTheAmplifierWasChanged)
{
    using session::FailureCause;
    using session::ResultCode;

    // One combination of code, cause and change flag, with the exact advice expected for it. The
    // code alone does not decide: wrongAmplifier appears three times below with three different
    // texts.
    struct Case
    {
        ResultCode code;
        FailureCause cause;
        bool changed;
        const char* advice;
    };

    const Case cases[] = {
        { ResultCode::statusNotRead, FailureCause::none, false, session::notChangedAdvice },
        { ResultCode::infoNotRead, FailureCause::none, true, session::runAgainAdvice },
        { ResultCode::statusNotWritten, FailureCause::none, true, session::runAgainAdvice },
        { ResultCode::wrongAmplifier, FailureCause::anotherAmplifier, false, session::anotherAmplifierAdvice },
        { ResultCode::wrongAmplifier, FailureCause::anotherAmplifier, true, session::anotherAmplifierChangedAdvice },
        { ResultCode::wrongAmplifier, FailureCause::imageDoesNotFit, false, session::imageDoesNotFitAdvice },
        { ResultCode::versionsNotComparable, FailureCause::amplifierVersionUnreadable, false, session::amplifierVersionAdvice },
        { ResultCode::versionsNotComparable, FailureCause::bluetoothFileUnreadable, false, session::bluetoothFileAdvice },
    };

    for (const auto& each : cases)
    {
        // The flag is set on the finished result, since these failure() arguments do not carry it.
        // "where" and "why" are filler: the description must equal the advice exactly, so neither
        // may show up in it.
        auto failed = session::OperationResult::failure (each.code, each.cause, "where", "why");
        failed.amplifierChanged = each.changed;
        const auto report = ui::ResultReport::failure (failed);
        SCOPED_TRACE (juce::String (report.failureCode()) + (each.changed ? " changed" : " not changed"));

        // The cause and the flag must survive the step from OperationResult to ResultReport,
        // because the screen is chosen from the report alone.
        EXPECT_EQ (report.failureCause(), each.cause);
        EXPECT_EQ (report.amplifierChanged(), each.changed);
        const auto screen = ui::resultScreenFor (report);
        EXPECT_EQ (screen.title, "Error Code: " + juce::String (session::codeNumber (each.code)));
        EXPECT_EQ (screen.description, juce::String (each.advice));
        EXPECT_EQ (screen.role, ui::ActionRole::quit);
    }

    // A module's own code never reads ours, whatever its cause.
    auto module = session::OperationResult::moduleFailure (session::ModuleCode { 18 });
    // Setting the flag shows that it has no effect here: the module advice must appear even where
    // one of our own codes would get a text for a changed amplifier.
    module.amplifierChanged = true;
    EXPECT_EQ (ui::resultScreenFor (ui::ResultReport::failure (module)).description, juce::String (session::moduleWindowAdvice));
}

TEST (MessageScreenView, GivesLongAdviceRoomAboveTheButtonWithoutMovingIt)
{
    // staysInItsRow marks short texts for which the description label must keep the very bounds it
    // has in a fresh view. Longer ones may resize it, as long as the button stays put.
    struct Case { juce::String title; juce::String description; bool staysInItsRow; };

    std::vector<Case> cases = {
        { "Connect to USB,\n then turn on the Orvik GO",
          "Make sure the Orvik GO is turned off\n before connecting to your computer with a USB cable.", true },
        { "Error Code: -15", "Orvik Firmware installation timeout, please try again.\n", true },
        { "Error Code: 8",
          "Something went wrong during the update process, please disconnect the USB cable, then long press the power "
          "button for 10s to force shut down Orvik GO. Then reboot the Orvik GO and updater to try again.", false },
        { "Bluetooth Firmware\nUpdate Incomplete",
          "Please reopen the updater and\n follow the process again to complete Bluetooth updating.\nIf you still see this "
          "message, please visit our help center and\n contact our support team for detailed instructions.", false },
    };

    // Every failure screen the window can show, a Bluetooth module's own code included, fits too.
    for (const auto code : testcodes::everyResultCode)
    {
        // Built from the bare code number, so this covers the text shown when no cause is given;
        // the texts that depend on a cause are added from the table further down.
        const auto screen = ui::resultScreenFor (ui::ResultReport::failure (session::codeNumber (code)));
        cases.push_back ({ screen.title, screen.description, false });
    }

    const auto moduleScreen = ui::resultScreenFor (ui::ResultReport::moduleFailure (42));
    cases.push_back ({ moduleScreen.title, moduleScreen.description, false });

    // And every advice that depends on the cause or on whether the amplifier was changed.
    cases.push_back ({ "Error Code: 12", session::runAgainAdvice, false });

    // Both columns of each row are added, so a new row in the table is checked for fit without any
    // change here.
    for (const auto& row : session::causeAdviceTable)
    {
        cases.push_back ({ "Error Code: " + juce::String (session::codeNumber (row.code)), row.notChanged, false });
        cases.push_back ({ "Error Code: " + juce::String (session::codeNumber (row.code)), row.changed, false });
    }

    // The view as it starts, with the connect instructions.
    ui::MessageScreenView plain;
    // The reference for every case below: the button must lie exactly where it does here.
    plain.setBounds (0, 0, 375, 445);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        ui::MessageScreenView view;
        // Passes the current button text back in, so only the title and the description change.
        view.showMessage (c.title, c.description, view.shownActionText());
        view.setBounds (0, 0, 375, 445);

        EXPECT_EQ (button (view, "action").getBounds(), button (plain, "action").getBounds()) << "the button moved with the advice";
        EXPECT_LE (label (view, "description").getBottom(), button (view, "action").getY()); // its clicks stay with the button

        if (c.staysInItsRow)
        {
            EXPECT_EQ (label (view, "description").getBounds(), label (plain, "description").getBounds());
        }

        // On screen: no description pixel in the 12 rows above the button, and the text is
        // drawn whole (every line at full height, none cut off at the label's edge).
        const auto image = renderOnDarkBackground (view, "MessageScreenView-advice");
        // lastTextRow is the lowest row with text, or -1 if none was found; textLines counts the
        // drawn lines.
        int lastTextRow = -1, textLines = 0;
        bool inLine = false;

        for (int y = label (view, "description").getY(); y < button (view, "action").getY(); ++y)
        {
            bool text = false;
            for (int x = 0; x < image.getWidth(); ++x)
                text = text || image.getPixelAt (x, y).getRed() > 0x40;

            if (text)
                lastTextRow = y;
            // A line is counted where a text row follows a blank one, so a line ten rows high adds
            // one and not ten. The blank row between two lines sets inLine back to false.
            textLines += (text && ! inLine) ? 1 : 0;
            inLine = text;
        }

        // With a button at y 180 the last text row may be at most 167, which leaves rows 168 to
        // 179, twelve in all, empty.
        EXPECT_LT (lastTextRow, button (view, "action").getY() - 12) << "the advice touches the button";

        const int lines = juce::StringArray::fromLines (c.description).size();
        // fromLines gives an extra empty entry after a closing line break: "a\n" counts as 2
        // although one line is drawn, so 1 is taken off. Wrapping can only add lines, hence "at
        // least", and jmax asks for one drawn line in any case.
        EXPECT_GE (textLines, juce::jmax (1, lines - (c.description.endsWith ("\n") ? 1 : 0)));
        // Allows 14 pixels for each drawn line plus 2 spare: three lines need a label at least 44
        // pixels high.
        EXPECT_GE (label (view, "description").getHeight() - 2, textLines * 14) << "lines squeezed or cut";
    }
}

TEST (ConnectedDeviceInfoView, NamesItsThreeRows)
{
    ui::ConnectedDeviceInfoView view;

    // Exactly three rows among the view's children, visible, with the three rows' IDs in order.
    juce::StringArray rowIds;

    for (auto* child : view.getChildren())
    {
        // The cast gives null for the buttons and other children, so only rows are collected, in
        // child order.
        if (auto* row = dynamic_cast<ui::DeviceInfoRow*> (child))
        {
            EXPECT_TRUE (row->isVisible()) << row->getComponentID();
            rowIds.add (row->getComponentID());
        }
    }

    // A single string compares number, names and order at once: a missing, extra or swapped row
    // changes it.
    ASSERT_EQ (rowIds.joinIntoString (" "), "serialNumberRow mcuFirmwareRow bluetoothFirmwareRow");
    EXPECT_EQ (testsupport::partWithId<ui::DeviceInfoRow> (view, "serialNumberRow").shownName(), "Serial Number");
    EXPECT_EQ (testsupport::partWithId<ui::DeviceInfoRow> (view, "mcuFirmwareRow").shownName(), "MCU Firmware Version");
    EXPECT_EQ (testsupport::partWithId<ui::DeviceInfoRow> (view, "bluetoothFirmwareRow").shownName(), "BT Version");
    EXPECT_EQ (button (view, "updateFirmware").getButtonText(), "Update Firmware");
    EXPECT_EQ (button (view, "cancelUpdate").getButtonText(), "Cancel");
}

TEST (ConnectedDeviceInfoView, LaysOutRowsAndButtonsByHeight)
{
    // Each height gets a fresh view, so no layout can profit from bounds left over from an earlier
    // pass.
    for (const int height : { 400, 460, 500, 600 })
    {
        SCOPED_TRACE (height);
        ui::ConnectedDeviceInfoView view;
        view.setBounds (0, 0, 375, height);

        expectStackedInside (view, { &part (view, "serialNumberRow"), &part (view, "mcuFirmwareRow"), &part (view, "bluetoothFirmwareRow"),
                                     &button (view, "updateFirmware"), &button (view, "cancelUpdate") });
    }
}

TEST (DeviceInfoRow, ShowsTheValueBelowTheName)
{
    ui::DeviceInfoRow row ("MCU Firmware Version");
    row.setValue ("1.0.2.0 -> 1.0.3.0");
    row.setBounds (0, 0, 375, 70);

    EXPECT_EQ (row.getValue(), "1.0.2.0 -> 1.0.3.0");
    expectStackedInside (row, { &label (row, "name"), &label (row, "value") });

    // The separator lies 14 pixels under the value: (21, 63, 333, 1).
    const auto image = renderOnDarkBackground (row, "DeviceInfoRow");
    EXPECT_NE (image.getPixelAt (100, 63), juce::Colour (0xff262626));
    // The line covers x 21 to 353, as 21 + 333 = 354 is the first column past it. Columns 20 and
    // 354 and row 62 are thus its nearest outside pixels and must show plain background.
    EXPECT_EQ (image.getPixelAt (20, 63), juce::Colour (0xff262626));
    EXPECT_EQ (image.getPixelAt (354, 63), juce::Colour (0xff262626));
    EXPECT_EQ (image.getPixelAt (100, 62), juce::Colour (0xff262626));
}

TEST (FirmwareUpdateProgressView, ShowsTheRoundedPercentage)
{
    struct Case { bool python; double fraction; const char* text; };

    // The values sit around the rounding edges: 0.005 is 0.5 % and rounds up to 1, 0.0049 is 0.49
    // % and gives 0, and 0.994 gives 99, so 100 does not appear that early.
    for (const auto& c : { Case { false, 0.02, "Updating Firmware... 2%" }, Case { false, 0.005, "Updating Firmware... 1%" },
                           Case { false, 0.0049, "Updating Firmware... 0%" }, Case { false, 0.994, "Updating Firmware... 99%" },
                           Case { false, 1.0, "Updating Firmware... 100%" }, Case { true, 0.0, "Installing Python... 0%" },
                           Case { true, 0.023, "Installing Python... 2%" }, Case { true, 0.99, "Installing Python... 99%" } })
    {
        ui::FirmwareUpdateProgressView view;
        view.startShowing (c.python ? ui::FirmwareUpdateProgressView::Work::pythonInstallation
                                    : ui::FirmwareUpdateProgressView::Work::firmwareUpdate);
        view.setProgress (c.fraction);
        EXPECT_EQ (label (view, "status").getText(), c.text);
        // Only the text is rounded. The view keeps the exact fraction, for example 0.023 while it
        // writes 2%.
        EXPECT_DOUBLE_EQ (view.progressShown(), c.fraction);
    }
}

TEST (FirmwareUpdateProgressView, StartsAtZeroAndKeepsItsModeBetweenCalls)
{
    ui::FirmwareUpdateProgressView view;
    // Without a call to startShowing the view already uses the firmware wording.
    EXPECT_EQ (label (view, "status").getText(), "Updating Firmware... 0%");
    EXPECT_EQ (label (view, "hint").getText(), "Please do not disconnect USB cable from Orvik GO.");

    view.startShowing (ui::FirmwareUpdateProgressView::Work::pythonInstallation);
    view.setProgress (0.5);
    // The second call shows that setProgress changes the number only and leaves the mode from
    // startShowing alone.
    view.setProgress (0.6);
    EXPECT_EQ (label (view, "status").getText(), "Installing Python... 60%");
}

TEST (FirmwareUpdateProgressView, PlacesStatusBarAndHint)
{
    ui::FirmwareUpdateProgressView view;
    view.setBounds (0, 0, 375, 445);

    // No stage has been set here, yet the stage and timeLeft labels must already have their room.
    expectStackedInside (view, { &label (view, "status"), &label (view, "stage"), &part (view, "bar"), &label (view, "timeLeft"),
                                 &label (view, "hint") });
}

TEST (FirmwareUpdateProgressView, NamesTheStageAndTheTimeLeftInThePlayersWords)
{
    using Stage = update::UpdateProgress::Stage;
    // An empty secondsLeft means no estimate and gives an empty text, while 0.0 is an estimate and
    // reads "Less than a minute left". The wording changes at exactly 60 seconds, 89 still reads
    // as 1 minute, and 125 reads as 2.
    const struct
    {
        Stage stage;
        std::optional<double> secondsLeft;
        const char* stageText;
        const char* timeLeftText;
    } cases[] = {
        { Stage::preparing, std::nullopt, "Getting the amplifier ready", "" },
        { Stage::writingFirmware, 0.0, "Writing the firmware", "Less than a minute left" },
        { Stage::writingFirmware, 59.9, "Writing the firmware", "Less than a minute left" },
        { Stage::writingFirmware, 60.0, "Writing the firmware", "About 1 minute left" },
        { Stage::writingFirmware, 89.0, "Writing the firmware", "About 1 minute left" },
        { Stage::writingFirmware, 125.0, "Writing the firmware", "About 2 minutes left" },
        { Stage::updatingBluetooth, 600.0, "Updating the Bluetooth module", "About 10 minutes left" },
        { Stage::restarting, std::nullopt, "Restarting the amplifier", "" },
        { Stage::checkingFirmware, std::nullopt, "Checking the new firmware", "" },
    };

    for (const auto& c : cases)
    {
        ui::FirmwareUpdateProgressView view;
        // UpdateStageWords turns the stage and the seconds into words; the view just shows the two
        // strings it is given.
        view.setStage (ui::UpdateStageWords::stage (c.stage), ui::UpdateStageWords::timeLeft (c.secondsLeft));
        EXPECT_EQ (label (view, "stage").getText(), c.stageText);
        EXPECT_EQ (label (view, "timeLeft").getText(), c.timeLeftText);

        // A new run starts without either; the status line keeps its words.
        view.startShowing (ui::FirmwareUpdateProgressView::Work::firmwareUpdate);
        EXPECT_EQ (label (view, "stage").getText(), "");
        EXPECT_EQ (label (view, "timeLeft").getText(), "");
        EXPECT_EQ (label (view, "status").getText(), "Updating Firmware... 0%");
    }
}

TEST (FirmwareUpdateProgressView, DrawsTheFillAtThePercentageItWrites)
{
    // The status line and the fill come from the same value in the same frame: right after a
    // jump (no time for any catching up), the stripes end one period past the written
    // percentage of the 295-pixel bar, never behind it.
    ui::FirmwareUpdateProgressView view;
    view.setBounds (0, 0, 375, 445);
    // The bar covers x 40 to 334, and a single pixel row through it is enough to find where the
    // fill ends.
    constexpr int barX = 40, barWidth = 295, barMiddleRow = 122, stripePeriod = 10;

    // The jumps go down as well as up, so a fill that can only grow, or that glides towards its
    // value, would fail.
    for (const double fraction : { 0.6, 0.23, 0.95, 0.05, 0.6 })
    {
        SCOPED_TRACE (fraction);
        view.setProgress (fraction);

        // Takes the number from the label itself: "Updating Firmware... 23%" leaves "23%" after
        // the last space, and getIntValue reads 23. The fill is therefore compared with what the
        // user reads, not with the fraction passed in.
        const auto written = label (view, "status").getText().fromLastOccurrenceOf (" ", false, false).getIntValue();
        const auto image = renderOnDarkBackground (view, "FirmwareUpdateProgressView-jump");

        // Ends as the rightmost red column. Gaps between stripes do not matter, and if nothing is
        // red it stays -1 and fails the first check.
        int lastRed = -1;
        for (int x = barX; x < barX + barWidth; ++x)
            if (image.getPixelAt (x, barMiddleRow) == juce::Colour (0xffe40009))
                lastRed = x;

        // For 23 this is 40 + 295 * 23 / 100 = 40 + 67 = 107 in whole numbers.
        const int end = barX + barWidth * written / 100;
        // The cap is the bar's last column, 334. It matters only near the end: at 100 the formula
        // would give 335, one column past the bar.
        EXPECT_GE (lastRed, juce::jmin (end, barX + barWidth - 1)) << "fill behind the written " << written << "%";
        // Leaves 10 + 5 = 15 pixels above the end, so at 23% the last red column has to lie
        // between 107 and 122.
        EXPECT_LE (lastRed, end + stripePeriod + stripePeriod / 2) << "fill ahead of the written " << written << "%";

        runMessageLoopFor (60); // the bar's own timer runs too; it must not change what is drawn
        const auto later = renderOnDarkBackground (view, "FirmwareUpdateProgressView-later");
        int lastRedLater = -1;
        for (int x = barX; x < barX + barWidth; ++x)
            if (later.getPixelAt (x, barMiddleRow) == juce::Colour (0xffe40009))
                lastRedLater = x;
        // The stripes may have shifted between the two pictures, so the last red column may differ
        // by up to one period, but not by more.
        EXPECT_NEAR (lastRedLater, lastRed, stripePeriod);
    }
}

TEST (PythonInstallInfoView, InvitesToClickProceed)
{
    ui::PythonInstallInfoView view;
    EXPECT_EQ (label (view, "title").getText(), "Additional Software Required");
    // The message is checked in two pieces, its opening and the word Proceed, so the text after
    // the opening can change without breaking the test.
    EXPECT_TRUE (label (view, "message").getText().startsWith (
        "This updater requires Python 2 to be installed on your Mac in order to proceed with the Orvik GO firmware "
        "update. You may install it manually or click "));
    EXPECT_TRUE (label (view, "message").getText().contains ("Proceed"));
    EXPECT_EQ (button (view, "proceedPython").getButtonText(), "Proceed");
    EXPECT_EQ (button (view, "cancelPython").getButtonText(), "Cancel");
}

TEST (PythonInstallInfoView, LaysOutTitleMessageAndButtons)
{
    for (const int height : { 445, 600 })
    {
        SCOPED_TRACE (height);
        ui::PythonInstallInfoView view;
        view.setBounds (0, 0, 375, height);

        expectStackedInside (view, { &label (view, "title"), &label (view, "message"), &button (view, "proceedPython"),
                                     &button (view, "cancelPython") });
    }
}

TEST (TroubleshootingPageView, ListsTheTipsInOrder)
{
    ui::TroubleshootingPageView view;
    const auto tips = view.shownTips();
    // An ASSERT, because tips[4] is read below and the test should stop if the list is shorter.
    ASSERT_EQ (tips.size(), 5);
    EXPECT_EQ (tips[0], "Make sure to install the ASIO driver first then try again (for Windows User).");
    EXPECT_EQ (tips[4],
               "Try to reinstall the firmware. Click on \"Eject\" button at the end of the procedure and unplug the USB cable.");
    EXPECT_EQ (button (view, "goBack").getButtonText(), "Go Back & Retry");
    EXPECT_EQ (button (view, "reinstall").getButtonText(), "Reinstall in Troubleshooting Mode");

    // The reinstall button lies above its red frame.
    EXPECT_GT (view.getIndexOfChildComponent (&button (view, "reinstall")), view.getIndexOfChildComponent (&button (view, "reinstallFrame")));
}

TEST (TroubleshootingPageView, PlacesTipsButtonsHintAndFrame)
{
    ui::TroubleshootingPageView view;
    view.setBounds (0, 0, 275, 627);

    // The reinstall button is left out of the list, since it overlaps its frame on purpose and
    // would fail the stacking rule.
    expectStackedInside (view, { &label (view, "title"), &part (view, "tip0"), &part (view, "tip1"), &part (view, "tip2"),
                                 &part (view, "tip3"), &part (view, "tip4"), &button (view, "goBack"), &label (view, "hint"),
                                 &button (view, "reinstallFrame") });

    // The button lies inside its frame, which shows around it.
    const auto frame = button (view, "reinstallFrame").getBounds();
    const auto reinstall = button (view, "reinstall").getBounds();
    // contains() is also true for equal rectangles, so the second comparison is what makes the
    // frame larger than the button.
    EXPECT_TRUE (frame.contains (reinstall) && frame != reinstall) << reinstall.toString();
}

TEST (TroubleshootingPageView, ShowsTheVersionUnderTheTitleAndTheLogFolderLinkBelowTheFrame)
{
    ui::TroubleshootingPageView view;
    view.showUpdaterVersion ("Orvik GO Firmware Updater 1.2.3");
    EXPECT_EQ (view.shownUpdaterVersion(), "Orvik GO Firmware Updater 1.2.3");
    EXPECT_EQ (label (view, "version").getText(), "Orvik GO Firmware Updater 1.2.3");
    EXPECT_EQ (button (view, "openLogFolder").getButtonText(), "Open Log Folder");

    // In the window (647 pixels high) and at the least height the page is laid out for.
    for (const int height : { 647, 627 })
    {
        SCOPED_TRACE (height);
        view.setBounds (0, 0, 275, height);
        expectStackedInside (view, { &label (view, "title"), &label (view, "version"), &part (view, "tip0"), &button (view, "goBack"),
                                     &label (view, "hint"), &button (view, "reinstallFrame"), &button (view, "openLogFolder") });
    }

    // The link reports its control, as the failure screens' does.
    struct RecordingListener : public ui::ControlListener
    {
        void clicked (ui::Control control) override { heard.push_back (control); }
        std::vector<ui::Control> heard;
    } listener;

    view.setControlListener (&listener);
    // triggerClick only posts the click. Nothing reaches the listener until the message loop runs,
    // so the wait below is needed.
    button (view, "openLogFolder").triggerClick();
    runMessageLoopFor (50);
    EXPECT_EQ (listener.heard, std::vector<ui::Control> { ui::Control::openLogFolder });
}

TEST (TroubleshootingPageView, PaintsBulletsSeparatorAndRedFrame)
{
    ui::TroubleshootingPageView view;
    view.setBounds (0, 0, 275, 627);
    const auto image = renderOnDarkBackground (view, "TroubleshootingPageView");
    const juce::Colour grey (0xff646464);

    // The tips start 55 pixels apart, and each bullet is sampled 15 below its tip's top: rows 135,
    // 190, 245, 300 and 355.
    for (const int tipY : { 120, 175, 230, 285, 340 })
        EXPECT_EQ (image.getPixelAt (5, tipY + 15), grey) << tipY;

    // Separator halfway between the back button's bottom (455) and the hint (495).
    EXPECT_EQ (image.getPixelAt (137, 475).getRed(), image.getPixelAt (137, 475).getBlue());
    EXPECT_GT (image.getPixelAt (137, 475).getRed(), 0x40);

    // One red pixel on the frame, then the dark button.
    EXPECT_EQ (image.getPixelAt (137, 545), juce::Colour (0xffe40009));
    EXPECT_EQ (image.getPixelAt (137, 547), juce::Colour (0xff111111));
}

TEST (ViewRendering, EveryViewDrawsItsOwnParts)
{
    ui::MessageScreenView initial;
    initial.setBounds (0, 0, 375, 445);
    auto image = renderOnDarkBackground (initial, "MessageScreenView");
    EXPECT_EQ (image.getPixelAt (72, 198), juce::Colour (0xffe02020)); // the red capsule's left end

    ui::ConnectedDeviceInfoView connected;
    connected.setBounds (0, 0, 375, 445);
    connected.showAmplifier ("QM2208A00123", "1.0.2.0 -> 1.0.3.0", "0103", false);
    image = renderOnDarkBackground (connected, "ConnectedDeviceInfoView");
    // The two samples expect different colours, so one fill used for both buttons would be
    // noticed.
    EXPECT_EQ (image.getPixelAt (50, 296 + 20), juce::Colour (0xffe40009));
    EXPECT_EQ (image.getPixelAt (50, 341 + 20), juce::Colour (0xff505050));

    ui::FirmwareUpdateProgressView progress;
    progress.setBounds (0, 0, 375, 445);
    progress.setProgress (0.4);
    runMessageLoopFor (800); // the bar catches up with the value in small steps
    image = renderOnDarkBackground (progress, "FirmwareUpdateProgressView");
    // At 40 % the fill ends near 40 + 118 = 158, so x 320 is far beyond it yet still inside the
    // bar, which ends at 334.
    EXPECT_EQ (image.getPixelAt (320, 122), juce::Colour (0xff646464)); // track beyond the stripes

    int redPixels = 0; // stripes over the first 40 % of the 295-pixel bar
    for (int x = 40; x < 40 + 118; ++x)
        redPixels += image.getPixelAt (x, 122) == juce::Colour (0xffe40009) ? 1 : 0;
    // The stripes leave gaps, so not all 118 columns can be red. A count above 40 proves the fill
    // without depending on where the stripes happen to stand.
    EXPECT_GT (redPixels, 40);

    ui::PythonInstallInfoView python;
    python.setBounds (0, 0, 375, 445);
    image = renderOnDarkBackground (python, "PythonInstallInfoView");
    EXPECT_EQ (image.getPixelAt (50, 296 + 20), juce::Colour (0xffe40009));

    ui::MessageToast toast;
    toast.setBounds (0, 0, 311, 60);
    toast.setText ("Can't detect any Orvik Amp. Please check the USB connection and try again.");
    // Made visible directly instead of through show(), which starts transparent: the picture would
    // then mix the toast with the background and the exact colours below would not match.
    toast.setVisible (true);
    image = renderOnDarkBackground (toast, "MessageToast");
    EXPECT_EQ (image.getPixelAt (4, 30), juce::Colour (0xff404040));
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xff262626)); // rounded corner
}

TEST (MessageToast, SetTextDoesNotShowIt)
{
    ui::MessageToast toast;
    toast.setBounds (32, 550, 311, 60);
    EXPECT_FALSE (toast.isVisible());

    toast.setText ("Hello");
    EXPECT_EQ (label (toast, "text").getText(), "Hello");
    EXPECT_FALSE (toast.isVisible());
    // getLocalBounds() starts at 0, 0, so the label must fill the toast's 311 by 60 pixels
    // wherever the toast itself is placed.
    EXPECT_EQ (label (toast, "text").getBounds(), toast.getLocalBounds());
}

TEST (MessageToast, FadesInAndHidesAfterTheDuration)
{
    ui::MessageToast toast;
    toast.setBounds (32, 550, 311, 60);

    toast.show (700);
    EXPECT_TRUE (toast.isVisible());
    EXPECT_LT (toast.getAlpha(), 1.0f); // starts transparent

    // 450 ms lies after the fade-in and before the 700 ms are over, with room on both sides for a
    // slow timer.
    runMessageLoopFor (450);
    EXPECT_TRUE (toast.isVisible());
    EXPECT_FLOAT_EQ (toast.getAlpha(), 1.0f); // faded in after 200 ms

    // Brings the total to 1350 ms, far enough past 700 for the hiding to be finished as well.
    runMessageLoopFor (900);
    EXPECT_FALSE (toast.isVisible());
    // A timer still running on a hidden toast could act on a later show().
    EXPECT_FALSE (toast.isTimerRunning());
}

TEST (MessageToast, HidesWhatItWouldCutIntoWhileItShows)
{
    juce::Component screen;
    screen.setBounds (0, 0, 375, 667);
    ui::MessageToast toast;
    // addChildComponent, unlike addAndMakeVisible, leaves the toast hidden, which the first round
    // of checks depends on.
    screen.addChildComponent (toast);
    toast.setBounds (32, 550, 311, 60);

    // Above, partly under the top edge, wholly under, partly under the bottom edge, below.
    juce::TextButton above, cutAtTop, under, cutAtBottom, below;
    // Given in the screen's coordinates, where the toast covers rows 550 to 609. The last button
    // starts at 610, exactly at the toast's bottom edge, and must count as free.
    const std::pair<juce::TextButton*, Bounds> places[] = {
        { &above, { 0, 480, 375, 50 } }, { &cutAtTop, { 0, 530, 375, 50 } }, { &under, { 40, 560, 100, 30 } },
        { &cutAtBottom, { 0, 580, 375, 50 } }, { &below, { 0, 610, 375, 50 } },
    };

    // The buttons sit in a view of their own, as the links do on the screens.
    juce::Component view;
    screen.addAndMakeVisible (view);
    view.setBounds (0, 222, 375, 445);
    // Inside these loops the name button means the pair's pointer and hides the lookup helper of
    // the same name.
    for (auto& [button, bounds] : places)
    {
        view.addAndMakeVisible (*button);
        // Converts from the screen to the view, which starts at y 222: the first button's 480
        // becomes 258. The toast and the buttons thus have different parents, and covers() has to
        // compare them in a common space.
        button->setBounds (bounds.translated (0, -222));
    }

    // Tells whether a component itself takes clicks; the flag for its children is fetched because
    // the call returns both, and is ignored.
    const auto takesClicks = [] (juce::Component& c)
    {
        bool self = false, children = false;
        c.getInterceptsMouseClicks (self, children);
        return self;
    };

    toast.hideWhileCovered ({ &above, &cutAtTop, &under, &cutAtBottom, &below });
    for (auto& [button, bounds] : places)
        EXPECT_FLOAT_EQ (button->getAlpha(), 1.0f) << bounds.toString(); // hidden toast: nothing changes

    toast.show (300);
    for (auto& [button, bounds] : places)
    {
        // The expected answer is worked out from the table. intersects() is false for rectangles
        // that merely touch, so only the middle three are covered.
        const bool covered = bounds.intersects (toast.getBounds());
        EXPECT_EQ (toast.covers (*button), covered) << bounds.toString();
        // Covered buttons are made fully transparent and stop taking clicks, so both properties
        // are checked: an invisible button that could still be pressed would pass on alpha alone.
        EXPECT_FLOAT_EQ (button->getAlpha(), covered ? 0.0f : 1.0f) << bounds.toString();
        EXPECT_EQ (takesClicks (*button), ! covered) << bounds.toString();
    }

    // A link that moves under the showing toast goes too; one that moves away comes back.
    above.setTopLeftPosition (0, 330);
    cutAtTop.setTopLeftPosition (0, 200);
    EXPECT_FLOAT_EQ (above.getAlpha(), 0.0f);
    EXPECT_FLOAT_EQ (cutAtTop.getAlpha(), 1.0f);

    runMessageLoopFor (700);
    ASSERT_FALSE (toast.isVisible());
    for (auto& [button, bounds] : places)
    {
        // Everything must be restored, including the button that was moved under the toast after
        // it appeared.
        EXPECT_FLOAT_EQ (button->getAlpha(), 1.0f) << bounds.toString();
        EXPECT_TRUE (takesClicks (*button)) << bounds.toString();
    }
}

TEST (MessageToast, ASecondShowRestartsTheTimeWithoutFadingAgain)
{
    ui::MessageToast toast;
    toast.setBounds (32, 550, 311, 60);

    toast.show (700);
    runMessageLoopFor (450);
    ASSERT_FLOAT_EQ (toast.getAlpha(), 1.0f);

    toast.show (700);
    // A restarted fade would begin below full alpha, as a first show() does, and would be seen as
    // a flicker.
    EXPECT_FLOAT_EQ (toast.getAlpha(), 1.0f); // fully visible: no new fade-in

    // Had the second call not restarted the time, the toast would have run out at 700 ms and be
    // hidden by now.
    runMessageLoopFor (450); // 900 ms after the first call, 450 after the second
    EXPECT_TRUE (toast.isVisible());

    // Now 1350 ms after the second call, so the restarted time must have run out too: showing
    // again extends the toast but does not keep it.
    runMessageLoopFor (900);
    EXPECT_FALSE (toast.isVisible());
}
