#pragma once

#include "e2e/ConsoleCases.h"
#include "e2e/UpdaterRun.h"
#include "update/vendor/BluetoothFirmwareFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

namespace consolecases
{
/** How one build of the updater is started, and how it names the folders it is given. */
struct Launcher
{
    std::vector<std::string> command;           ///< the program (and whatever runs it)
    std::vector<std::string> environment;       ///< added to the environment of every run
    bool tcpPorts = false;                      ///< use the TCP variant of the virtual ports
    std::function<std::string (const std::string&)> folderAsSeen; ///< a folder as the updater writes it, with its trailing separator
    int timeoutMs = 120000;
    bool crlfLineEnds = false;                  ///< lines end in CR LF, as Windows text output does
};

inline void writeBytes (const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file (path, std::ios::binary | std::ios::trunc);
    file.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
}

/** Runs one case: the amplifier (if present) on fresh virtual ports, the updater in a working
    folder with "ble_firmware.fw" and the case's image, then checks the output and the flash. */
inline void runCase (const Case& testCase, const Launcher& launcher)
{
    testsupport::TemporaryFolder ports, work;
    const auto tcpFolder = ports / "tcp";
    const auto portFolder = launcher.tcpPorts ? tcpFolder : ports.path;

    writeBytes (work / "ble_firmware.fw", bluetoothfw::buildFirmwareFile ("1.09", bluetoothfw::samplePayload (51200, 3)));

    std::string imageName = "image.bin";
    const std::string embeddedImage = e2e::embeddedImagePath();

    if (testCase.image == Image::embedded)
    {
        const auto bytes = testsupport::readFile (embeddedImage);
        ASSERT_EQ (bytes.size(), 750941u);
        std::ofstream (work / imageName, std::ios::binary) << bytes;
    }

    if (testCase.image == Image::nonAscii || testCase.image == Image::small)
    {
        if (testCase.image == Image::nonAscii)
            imageName = nonAsciiImageName;

        const auto command = std::string (ORVIK_BINARY_DIR) + "/bin/orvik-image-tool --write '" + (work / imageName)
                             + "' --size 3000 --version 1.13.0.189 >/dev/null";
        ASSERT_EQ (std::system (command.c_str()), 0);
    }

    std::unique_ptr<testsupport::VirtualAmplifier> amplifier;

    if (testCase.amplifierPresent)
    {
        auto options = testCase.amplifierOptions;
        options.insert (options.end(), { "--tcp", tcpFolder });

        if (testCase.image != Image::none)
            options.insert (options.end(), { "--save-flash", ports / "flash.bin" });

        amplifier = std::make_unique<testsupport::VirtualAmplifier> (ORVIK_EMULATOR_PATH, ports.path, options);
        ASSERT_TRUE (amplifier->waitUntilPlugged());
        ASSERT_TRUE (testsupport::waitUntil ([&] { return testsupport::pathExists (tcpFolder + "/in/Orvik GO"); }, 5000));
    }

    auto arguments = launcher.command;

    for (const auto& option : testCase.updaterOptions)
        arguments.push_back (substitute (option, "{image}", imageName));

    auto environment = launcher.environment;
    const auto portFolderAsSeen = launcher.folderAsSeen (portFolder);
    environment.push_back ("ORVIK_VIRTUAL_MIDI=" + portFolderAsSeen.substr (0, portFolderAsSeen.size() - 1));

    if (launcher.tcpPorts)
        environment.push_back ("ORVIK_VIRTUAL_MIDI_TRANSPORT=tcp");

    const auto outputFile = ports / "updater.log";
    const auto errorFile = ports / "updater-errors.log";
    testsupport::ChildProcess updater (arguments, environment, outputFile, work.path, errorFile);
    ASSERT_TRUE (updater.wait (launcher.timeoutMs)) << testsupport::readFile (outputFile) << testsupport::readFile (errorFile);
    auto output = testsupport::readFile (outputFile);
    auto errors = testsupport::readFile (errorFile);
    EXPECT_EQ (updater.exitStatus, 0) << output << errors;

    if (launcher.crlfLineEnds)
    {
        // The same lines, ended the Windows way; compared without the CR. Standard error may
        // carry the lines of whatever runs the updater too, so only its own are looked for.
        EXPECT_EQ (testsupport::countOf (output, "\n"), testsupport::countOf (output, "\r\n")) << "a line not ended with CR LF";
        output = substitute (output, "\r\n", "\n");
        errors = substitute (errors, "\r\n", "\n");
    }

    EXPECT_TRUE (e2e::containsLinesInOrder (errors, testCase.expectedErrorLines)) << "standard error:\n" << errors;

    for (const auto& line : testCase.expectedErrorLines)
        EXPECT_EQ (output.find (line), std::string::npos) << "on standard output: " << line;

    for (const auto& line : testCase.absentLines)
        EXPECT_EQ (output.find (line + "\n"), std::string::npos) << "on standard output: " << line;

    std::vector<std::string> expected;

    for (const auto& line : testCase.expectedLines)
        expected.push_back (substitute (line, "{work}", launcher.folderAsSeen (work.path)));

    if (testCase.wholeOutput)
    {
        std::string whole;

        for (const auto& line : expected)
            whole += line + "\n";

        EXPECT_EQ (output, whole);
    }
    else
    {
        const auto trace = amplifier != nullptr ? amplifier->trace() : std::string();
        EXPECT_TRUE (e2e::containsLinesInOrder (output, expected))
            << output.substr (0, 4000) << "\namplifier:\n" << trace.substr (trace.size() > 3000 ? trace.size() - 3000 : 0);
    }

    for (const auto& received : testCase.absentFromTrace)
    {
        ASSERT_NE (amplifier, nullptr);
        EXPECT_EQ (amplifier->trace().find (received), std::string::npos) << "the amplifier received " << received;
    }

    if (amplifier != nullptr && testCase.image != Image::none && testCase.flashHoldsImage)
    {
        amplifier->stop(); // saves the flash on exit too
        const auto flash = testsupport::readFile (ports / "flash.bin");
        const auto image = testsupport::readFile (work / imageName);
        EXPECT_FALSE (image.empty());
        EXPECT_TRUE (flash == image) << "the amplifier's flash differs from the image (" << flash.size() << " bytes)";
    }
}
} // namespace consolecases
