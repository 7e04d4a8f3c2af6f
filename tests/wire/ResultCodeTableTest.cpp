#include "session/ResultCode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::string readWholeFile (const std::string& path)
{
    std::ifstream file (path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

/** The page with every result code, as its source says it. */
std::string resultCodesPage()
{
    return readWholeFile (std::string (ORVIK_SOURCE_DIR) + "/docs/result-codes.md");
}

/** A text as the page quotes it: line breaks as \n, and every run of spaces and line breaks one
    space, since the page wraps its sentences wherever it likes. */
std::string asQuoted (const std::string& text)
{
    std::string quoted;

    for (const char c : text)
        quoted += c == '\n' ? std::string ("\\n") : std::string (1, c);

    return quoted;
}

std::string withOneSpaceEach (const std::string& text)
{
    std::string squeezed;

    for (const char c : text)
    {
        const bool space = c == ' ' || c == '\n';

        if (! space)
            squeezed += c;
        else if (! squeezed.empty() && squeezed.back() != ' ')
            squeezed += ' ';
    }

    return squeezed;
}

std::vector<std::string> cellsOf (const std::string& row)
{
    std::vector<std::string> cells;
    std::string cell;

    for (size_t at = 1; at < row.size(); ++at)
    {
        if (row[at] == '|')
        {
            cells.push_back (withOneSpaceEach (cell));
            cell.clear();
        }
        else
        {
            cell += row[at];
        }
    }

    for (auto& each : cells)
        if (! each.empty() && each.front() == ' ')
            each.erase (0, 1);

    for (auto& each : cells)
        if (! each.empty() && each.back() == ' ')
            each.pop_back();

    return cells;
}

/** The rows of the page's table of codes, by the code in their first cell. */
std::map<std::string, std::vector<std::string>> codeRowsOfPage()
{
    std::map<std::string, std::vector<std::string>> rows;
    std::istringstream page (resultCodesPage());

    for (std::string line; std::getline (page, line);)
    {
        if (line.rfind ("| ", 0) != 0 || line.size() < 3 || (line[2] != '-' && (line[2] < '0' || line[2] > '9')))
            continue;

        auto cells = cellsOf (line);
        const auto code = cells.front();
        EXPECT_EQ (rows.count (code), 0u) << "code " << code << " has two rows on the page";
        rows[code] = std::move (cells);
    }

    return rows;
}
} // namespace

TEST (ResultCodeTable, GivesEveryCodeOneRowWithItsOwnNumberAndName)
{
    std::set<int32_t> numbers;
    std::set<std::string> names;

    for (const auto& row : session::resultCodeTable)
    {
        SCOPED_TRACE (row.name);
        EXPECT_TRUE (numbers.insert (row.number()).second) << "the number is in the table twice";
        EXPECT_TRUE (names.insert (row.name).second) << "the name is in the table twice";
        EXPECT_EQ (session::findResultCode (row.number()), &row);
        EXPECT_EQ (&session::factsOf (row.code), &row);
        EXPECT_NE (row.meaning, nullptr);
        EXPECT_FALSE (row.windowTitle != nullptr && row.windowAdvice == nullptr) << "a title of its own comes with advice of its own";
    }

    // A number that is none of ours (the Bluetooth module's own, say) has no row.
    EXPECT_EQ (session::findResultCode (42), nullptr);
    EXPECT_EQ (session::findResultCode (-5), nullptr);
}

TEST (ResultCodeTable, IsWhatTheResultCodesPageSays)
{
    const auto page = withOneSpaceEach (resultCodesPage());
    auto rows = codeRowsOfPage();

    for (const auto& row : session::resultCodeTable)
    {
        const auto number = std::to_string (row.number());
        SCOPED_TRACE (number);
        const auto found = rows.find (number);
        ASSERT_NE (found, rows.end()) << "code " << number << " is not on the page";
        const auto cells = found->second;
        rows.erase (found);
        ASSERT_EQ (cells.size(), 5u);

        EXPECT_EQ (cells[1], "`" + std::string (row.name) + "`");
        EXPECT_EQ (cells[2], row.mayLeaveUpdateMode ? "yes" : "no");

        if (row.consoleText != nullptr)
        {
            EXPECT_NE (cells[3].find (row.consoleText), std::string::npos) << "the console's words are not quoted";
        }

        // The window's advice: "generic", its own text (after its title, where it has one), or a
        // dash for a code the window never shows.
        const auto& shown = cells[4];
        const auto advice = "\"" + withOneSpaceEach (asQuoted (row.windowAdvice != nullptr ? row.windowAdvice : "")) + "\"";

        if (row.windowTitle != nullptr)
            EXPECT_EQ (shown, "title \"" + asQuoted (row.windowTitle) + "\", " + advice);
        else if (row.windowAdvice != nullptr)
            EXPECT_EQ (shown.rfind (advice, 0), 0u) << shown; // a note on when it shows may follow
        else
            EXPECT_TRUE (shown == "generic" || shown.rfind ("—", 0) == 0) << shown;
    }

    for (const auto& [number, cells] : rows)
        ADD_FAILURE() << "code " << number << " is on the page but not in the table";

    // The two texts every code without its own advice, and every module code, gets.
    EXPECT_NE (page.find ("\"generic\" is \"" + withOneSpaceEach (asQuoted (session::genericWindowAdvice)) + "\""), std::string::npos);
    EXPECT_NE (page.find ("\"" + withOneSpaceEach (asQuoted (session::moduleWindowAdvice)) + "\""), std::string::npos);
}

TEST (ResultCodeTable, ThePageQuotesEveryAdviceByCauseAndChange)
{
    const auto page = withOneSpaceEach (resultCodesPage());
    std::vector<const char*> texts { session::notChangedAdvice, session::runAgainAdvice };

    for (const auto& row : session::causeAdviceTable)
    {
        texts.push_back (row.notChanged);
        texts.push_back (row.changed);
    }

    for (const auto* text : texts)
        EXPECT_NE (page.find ("\"" + withOneSpaceEach (asQuoted (text)) + "\""), std::string::npos) << text;
}

namespace
{
struct AdviceCase
{
    session::ResultCode code;
    session::FailureCause cause;
    bool changed;
    const char* advice;
};

const AdviceCase adviceCases[] = {
    // Before the switch nothing was changed; after it the next run completes the update.
    { session::ResultCode::noDevice, session::FailureCause::none, false, session::notChangedAdvice },
    { session::ResultCode::noSlot, session::FailureCause::none, false, session::notChangedAdvice },
    { session::ResultCode::statusNotRead, session::FailureCause::none, false, session::notChangedAdvice },
    { session::ResultCode::statusNotRead, session::FailureCause::none, true, session::runAgainAdvice },
    { session::ResultCode::statusNotWritten, session::FailureCause::none, false, session::notChangedAdvice },
    { session::ResultCode::statusNotWritten, session::FailureCause::none, true, session::runAgainAdvice },
    { session::ResultCode::infoNotRead, session::FailureCause::none, false, session::notChangedAdvice },
    { session::ResultCode::infoNotRead, session::FailureCause::none, true, session::runAgainAdvice },
    // Codes with advice of their own keep it.
    { session::ResultCode::flashWriteFailed, session::FailureCause::none, true, session::factsOf (session::ResultCode::flashWriteFailed).windowAdvice },
    { session::ResultCode::deviceNotBack, session::FailureCause::none, true, session::factsOf (session::ResultCode::deviceNotBack).windowAdvice },
    { session::ResultCode::identificationFailed, session::FailureCause::none, false, session::factsOf (session::ResultCode::identificationFailed).windowAdvice },
    // 18 by its cause.
    { session::ResultCode::wrongAmplifier, session::FailureCause::anotherAmplifier, false, session::anotherAmplifierAdvice },
    { session::ResultCode::wrongAmplifier, session::FailureCause::anotherAmplifier, true, session::anotherAmplifierChangedAdvice },
    { session::ResultCode::wrongAmplifier, session::FailureCause::imageDoesNotFit, false, session::imageDoesNotFitAdvice },
    { session::ResultCode::wrongAmplifier, session::FailureCause::imageDoesNotFit, true, session::imageDoesNotFitAdvice },
    { session::ResultCode::wrongAmplifier, session::FailureCause::none, false, session::factsOf (session::ResultCode::wrongAmplifier).windowAdvice },
    // -21 by its cause.
    { session::ResultCode::versionsNotComparable, session::FailureCause::bluetoothFileUnreadable, false, session::bluetoothFileAdvice },
    { session::ResultCode::versionsNotComparable, session::FailureCause::amplifierVersionUnreadable, false, session::amplifierVersionAdvice },
    // A cause another code does not know changes nothing; the generic advice stays the generic advice.
    { session::ResultCode::flashWriteFailed, session::FailureCause::anotherAmplifier, false, session::factsOf (session::ResultCode::flashWriteFailed).windowAdvice },
    { session::ResultCode::bluetoothStillBusy, session::FailureCause::none, true, session::genericWindowAdvice },
    { session::ResultCode::updateRunFailed, session::FailureCause::none, false, session::genericWindowAdvice },
};
} // namespace

TEST (ResultCodeTable, GivesTheAdviceThatFitsTheCodeItsCauseAndWhetherTheAmplifierWasChanged)
{
    for (const auto& each : adviceCases)
    {
        SCOPED_TRACE (std::string (session::factsOf (each.code).name) + " cause " + std::to_string (static_cast<int> (each.cause))
                      + (each.changed ? " changed" : " not changed"));
        EXPECT_STREQ (session::windowAdviceFor (session::codeNumber (each.code), each.cause, each.changed), each.advice);
    }

    EXPECT_STREQ (session::windowAdviceFor (42, session::FailureCause::none, false), session::genericWindowAdvice);

    // Every text that says nothing was changed is never shown once the amplifier was changed.
    for (const auto& row : session::resultCodeTable)
    {
        if (row.windowAdvice == session::notChangedAdvice)
        {
            EXPECT_STREQ (session::windowAdviceFor (row.number(), session::FailureCause::none, true), session::runAgainAdvice) << row.name;
        }
    }
}
