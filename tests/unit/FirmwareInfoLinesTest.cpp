/*
 * Checks the lines that app::reportFirmwareInformation writes for a firmware information record.
 * ReportedLines makes itself the line sink, the report passes through that sink into its vector,
 * and its destructor installs the console sink again. It therefore has to exist before the report
 * is made.
 */
#include "app/ConsoleLineSink.h"
#include "app/FirmwareInfoLines.h"
#include "platform/LineSink.h"
#include "support/SampleFirmwareInformation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/** The report lines handed up while it lives; the console's sink again afterwards. */
struct ReportedLines
{
    ReportedLines()
    {
        // The sink keeps a pointer to this object, so the object must stay where it is: a copy
        // would leave the lines going to the first one. The stream is ignored, so lines of
        // different streams end up in one list in the order they arrive.
        platform::setLineSink ([this] (platform::LineStream, const std::string& line) { lines.push_back (line); });
    }

    ~ReportedLines() { app::installConsoleLineSink(); }

    std::vector<std::string> lines;
};
} // namespace

TEST (FirmwareInfoLines, TheRecordIsPrintedFieldByFieldWithSevenOfItsEightSectors)
{
    const auto info = testsupport::sampleFirmwareInformation();

    ReportedLines reported;
    app::reportFirmwareInformation (info);

    // Sector lengths rise from 100 while checksums fall from 0, so a swapped or skipped sector
    // shows up. The negative values show that checksums are printed as signed numbers.
    EXPECT_EQ (reported.lines, std::vector<std::string> ({ "Got FW Info:",
                                                           "Device Name: OGO1",
                                                           "Device Type Code: 10",
                                                           "Bootloader Version: 1.2.0.0",
                                                           "BT Version: 0217",
                                                           "FW Version: 1.13.0.189",
                                                           "FW Length: 187735",
                                                           "Checksum: -5",
                                                           "Sector len: 100 & checksum: 0",
                                                           "Sector len: 101 & checksum: -1",
                                                           "Sector len: 102 & checksum: -2",
                                                           "Sector len: 103 & checksum: -3",
                                                           "Sector len: 104 & checksum: -4",
                                                           "Sector len: 105 & checksum: -5",
                                                           "Sector len: 106 & checksum: -6" }));
}

TEST (FirmwareInfoLines, ZeroBytesOfTheNameAndBluetoothVersionStayInTheirLines)
{
    ReportedLines reported;
    app::reportFirmwareInformation ({});

    // One heading, seven fields and seven sectors make 15 lines. ASSERT ends the test on another
    // count, before the indexing below could run past the end.
    ASSERT_EQ (reported.lines.size(), 15u);
    // The string is built from a count because a literal would end at its first zero byte.
    EXPECT_EQ (reported.lines[1], "Device Name: " + std::string (4, '\0'));
    EXPECT_EQ (reported.lines[4], "BT Version: " + std::string (4, '\0'));
}
