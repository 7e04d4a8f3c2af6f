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
            EXPECT_EQ (shown, advice);
        else
            EXPECT_TRUE (shown == "generic" || shown.rfind ("—", 0) == 0) << shown;
    }

    for (const auto& [number, cells] : rows)
        ADD_FAILURE() << "code " << number << " is on the page but not in the table";

    // The two texts every code without its own advice, and every module code, gets.
    EXPECT_NE (page.find ("\"generic\" is \"" + withOneSpaceEach (asQuoted (session::genericWindowAdvice)) + "\""), std::string::npos);
    EXPECT_NE (page.find ("\"" + withOneSpaceEach (asQuoted (session::moduleWindowAdvice)) + "\""), std::string::npos);
}
