// The Windows build (build-windows.sh) run under Wine, against the native virtual amplifier over
// the TCP variant of the virtual MIDI ports: what the .exe carries, the embedded pictures, the
// console runs of the shared table and the window. Run by scripts/test-windows.sh under Xvfb.

#include "e2e/ConsoleCaseRunner.h"
#include "e2e/WindowDriver.h"
#include "update/vendor/BluetoothFirmwareFile.h"
#include "wine/PeResources.h"

#include <cctype>
#include <chrono>
#include <thread>

namespace
{
const std::string binDir = ORVIK_WINDOWS_BIN_DIR;
const std::string updaterExe = binDir + "/orvik-go-updater.exe";
const std::string prefix = std::string (ORVIK_BINARY_DIR) + "/wine-prefix";

/** What every Wine run gets: its own prefix, no debug chatter, no prompts for add-ons, and no
    menu entries of the host for the shortcuts an installer makes. */
std::vector<std::string> wineEnvironment()
{
    return { "WINEPREFIX=" + prefix, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d" };
}

std::string shellEnvironment()
{
    std::string text;

    for (const auto& entry : wineEnvironment())
        text += "'" + entry + "' "; // quoted: the overrides hold a ";"

    return text;
}

/** A Linux path as a program under Wine sees it (drive Z: is the root), with a trailing '\'. */
std::string windowsFolder (const std::string& folder)
{
    auto path = "Z:" + folder + "\\";

    for (auto& c : path)
        if (c == '/')
            c = '\\';

    return path;
}

/** Checks for Wine and the build, and creates the prefix if scripts/test-windows.sh has not
    (about 10 s when cold; tests running side by side must not race to create it). */
class WineEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_EQ (std::system ("command -v wine >/dev/null"), 0) << "wine is not installed";
        ASSERT_TRUE (testsupport::pathExists (updaterExe)) << updaterExe << " is missing: run ./build-windows.sh";

        if (! testsupport::pathExists (prefix + "/system.reg"))
        {
            ASSERT_EQ (std::system ((shellEnvironment() + "wine wineboot -i >/dev/null 2>&1").c_str()), 0);
        }
    }
};

const auto* const wine = testing::AddGlobalTestEnvironment (new WineEnvironment);

consolecases::Launcher wineLauncher()
{
    consolecases::Launcher launcher;
    launcher.command = { "wine", updaterExe };
    launcher.environment = wineEnvironment();
    launcher.tcpPorts = true;
    launcher.folderAsSeen = windowsFolder;
    launcher.crlfLineEnds = true;
    launcher.timeoutMs = 180000;
    return launcher;
}

class WineConsoleTest : public testing::TestWithParam<consolecases::Case>
{
};
} // namespace

//==============================================================================
TEST (WineExecutable, CarriesTheAdministratorManifestTheVersionBlockAndTheIconInTwoSizes)
{
    const auto resources = peresources::read (testsupport::readFile (updaterExe));
    ASSERT_FALSE (resources.empty()) << "no resources found in " << updaterExe;

    ASSERT_EQ (resources.count (peresources::typeManifest), 1u);
    ASSERT_EQ (resources.at (peresources::typeManifest).size(), 1u);
    EXPECT_NE (resources.at (peresources::typeManifest)[0].bytes.find ("level=\"requireAdministrator\""), std::string::npos);

    ASSERT_EQ (resources.count (peresources::typeVersion), 1u);
    ASSERT_EQ (resources.at (peresources::typeVersion).size(), 1u) << "more than one version block";
    const auto& version = resources.at (peresources::typeVersion)[0].bytes;
    EXPECT_EQ (peresources::versionString (version, "FileDescription"), "Orvik GO Firmware Updater");
    EXPECT_EQ (peresources::versionString (version, "ProductName"), "Orvik GO Firmware Updater");
    EXPECT_EQ (peresources::versionString (version, "FileVersion"), "1.0.0");
    EXPECT_EQ (peresources::versionString (version, "ProductVersion"), "1.0.0");

    // VS_FIXEDFILEINFO: signature, structure version, then the file version as two 32-bit halves.
    const auto fixed = version.find (std::string ("\xBD\x04\xEF\xFE", 4));
    ASSERT_NE (fixed, std::string::npos);
    EXPECT_EQ (peresources::readU32 (version, fixed + 8), 0x00010000u);  // 1.0
    EXPECT_EQ (peresources::readU32 (version, fixed + 12), 0x00000000u); // .0.0

    // One icon group with two pictures: 256 x 256 (written as 0) and 32 x 32.
    ASSERT_EQ (resources.count (peresources::typeGroupIcon), 1u);
    ASSERT_EQ (resources.at (peresources::typeGroupIcon).size(), 1u);
    const auto& group = resources.at (peresources::typeGroupIcon)[0].bytes;
    ASSERT_EQ (peresources::readU16 (group, 4), 2u);
    EXPECT_EQ (static_cast<uint8_t> (group[6]), 0u);
    EXPECT_EQ (static_cast<uint8_t> (group[6 + 14]), 32u);
    EXPECT_EQ (resources.at (peresources::typeIcon).size(), 2u);
}

TEST (WineExecutable, EveryEmbeddedPictureDecodesToItsSize)
{
    testsupport::TemporaryFolder folder;
    testsupport::ChildProcess check ({ "wine", binDir + "/orvik-picture-check.exe" }, wineEnvironment(), folder / "check.log");
    ASSERT_TRUE (check.wait (60000));
    const auto output = testsupport::readFile (folder / "check.log");
    EXPECT_EQ (check.exitStatus, 0) << output;

    for (const auto* line : { "connectTheAmplifier_png 590x591", "amplifier_png 456x341", "badgeUpd_png 48x48", "badgeOk_png 48x48",
                              "badgeErr_png 48x48" })
        EXPECT_NE (output.find (line), std::string::npos) << line << "\n" << output;

    EXPECT_EQ (output.find ("FAILED"), std::string::npos) << output;
    EXPECT_EQ (testsupport::countOf (output, " ok\r\n"), 5) << output;
    EXPECT_EQ (testsupport::countOf (output, " centre FF"), 5) << "every picture's centre is opaque: " << output;
}

//==============================================================================
TEST (WineConsole, StartedFromATerminalItsLinesReachTheTerminal)
{
    // A window program started from a console window has no standard output of its own; the
    // updater then attaches to that console. Here the console is Wine's, on a pseudo-terminal.
    testsupport::TemporaryFolder folder;
    const auto command = "script -qec \"env " + shellEnvironment() + "wine '" + updaterExe + "' --python\" /dev/null > '"
                         + (folder / "terminal.log") + "' 2>&1";
    ASSERT_EQ (std::system (command.c_str()), 0);

    // Wine draws the text with cursor movements between words: keep only the printed letters.
    const auto screen = testsupport::readFile (folder / "terminal.log");
    std::string letters;

    for (size_t i = 0; i < screen.size(); ++i)
    {
        if (screen[i] == '\x1b')
        {
            while (i + 1 < screen.size() && ! std::isalpha (static_cast<unsigned char> (screen[i + 1])))
                ++i;

            ++i; // the command letter
        }
        else if (std::isgraph (static_cast<unsigned char> (screen[i])))
        {
            letters += screen[i];
        }
    }

    EXPECT_NE (letters.find ("Don'tneedtoinstallPythoninWindows"), std::string::npos) << screen;
}

TEST_P (WineConsoleTest, PrintsTheSameLinesAsTheLinuxBuild)
{
    consolecases::runCase (GetParam(), wineLauncher());
}

INSTANTIATE_TEST_SUITE_P (Wine, WineConsoleTest, testing::ValuesIn (consolecases::cases()),
                          [] (const auto& test) { return std::string (test.param.name); });

//==============================================================================
namespace
{
constexpr const char* farewell = "RX F0 53 65 74 46 77 53 74 61 74 75 73 01 F7";

class WineWindowTest : public windowtest::WindowTest
{
protected:
    /** Starts the updater's window: by default the built .exe in the build folder; else
        exe (as Wine takes it) in workingDirectory, with extraEnvironment. */
    void startUpdater (const std::string& exe = updaterExe, const std::string& workingDirectory = ORVIK_BINARY_DIR,
                       const std::vector<std::string>& extraEnvironment = {})
    {
        // The close helper keeps the close-request atoms alive for the updater to look up.
        atomKeeper = std::make_unique<testsupport::ChildProcess> (std::vector<std::string> { ORVIK_X11_CLOSE_PATH, "--prepare" },
                                                                  std::vector<std::string> {}, ports / "atoms.log");
        ASSERT_TRUE (testsupport::waitUntil ([this] { return atomKeeper->output().find ("ready") != std::string::npos; }, 5000));

        auto environment = wineEnvironment();
        const auto tcpFolder = windowsFolder (ports / "tcp");
        environment.push_back ("ORVIK_VIRTUAL_MIDI=" + tcpFolder.substr (0, tcpFolder.size() - 1));
        environment.insert (environment.end(), extraEnvironment.begin(), extraEnvironment.end());

        updater = std::make_unique<testsupport::ChildProcess> (std::vector<std::string> { "wine", exe }, environment,
                                                               ports / "updater.log", workingDirectory);
        ASSERT_TRUE (testsupport::waitUntil ([this] { return ! (window = windowtest::findWindow()).empty(); }, 30000))
            << "no window appeared\n" << updater->output();

        // JUCE may still replace the native window while it sets it up, which takes longer on
        // a loaded machine: after settling, take the window that is viewable then.
        std::this_thread::sleep_for (std::chrono::milliseconds (1500));
        ASSERT_TRUE (testsupport::waitUntil ([this] { return ! (window = windowtest::findWindow()).empty(); }, 30000))
            << "the window went away\n" << updater->output();
    }

    void closeAndExpectExit()
    {
        ASSERT_EQ (std::system ((std::string ("'") + ORVIK_X11_CLOSE_PATH + "' '" + windowtest::windowName + "'").c_str()), 0);
        ASSERT_TRUE (updater->wait (20000)) << "the updater did not exit";
        EXPECT_EQ (updater->exitStatus, 0);
    }

    std::unique_ptr<testsupport::ChildProcess> atomKeeper;
    std::string window;
};

/** Pixels of two pictures' regions that differ by more than fuzz, as a share of the region. */
double differingShare (const std::string& a, const std::string& b, const std::string& region, int pixels)
{
    const auto text = windowtest::runCommand ("compare -metric AE -fuzz 12% '" + a + "[" + region + "]' '" + b + "[" + region
                                              + "]' null: 2>&1");
    return std::atof (text.c_str()) / pixels;
}
} // namespace

TEST_F (WineWindowTest, OpensAt375By667WithThePictureOfTheInitialScreenAndClosesCleanly)
{
    startUpdater();

    const auto geometry = windowtest::runCommand ("xwininfo -id " + window);
    EXPECT_NE (geometry.find ("Width: 375"), std::string::npos) << geometry;
    EXPECT_NE (geometry.find ("Height: 667"), std::string::npos) << geometry;

    const auto picture = windowtest::screenshot (window, "windows-initial");

    // The picture region of the initial screen matches the Linux build's screenshot.
    const auto linux = std::string (ORVIK_SOURCE_DIR) + "/docs/screenshots/initial.png";
    const auto share = differingShare (picture, linux, "375x222+0+0", 375 * 222);
    EXPECT_LT (share, 0.02) << "picture region differs from the Linux screenshot in " << share * 100 << "% of its pixels";

    closeAndExpectExit();
}

TEST_F (WineWindowTest, ConnectsToThePluggedInAmplifierAndSaysGoodbyeOnClose)
{
    testsupport::VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, ports.path, { "--tcp", ports / "tcp" });
    ASSERT_TRUE (amplifier.waitUntilPlugged());
    startUpdater();

    ASSERT_TRUE (testsupport::waitUntil ([this] { return updater->output().find ("Connected device sn:") != std::string::npos; }, 30000))
        << updater->output();

    // The connected screen shows the amplifier's front, like the Linux build's, once the
    // identification has run and the window has painted.
    const auto linux = std::string (ORVIK_SOURCE_DIR) + "/docs/screenshots/connected.png";
    double share = 1.0;
    EXPECT_TRUE (testsupport::waitUntil ([&]
                                         {
                                             share = differingShare (windowtest::screenshot (window, "windows-connected"), linux,
                                                                     "375x222+0+0", 375 * 222);
                                             return share < 0.02;
                                         },
                                         15000))
        << "picture region differs from the Linux screenshot in " << share * 100 << "% of its pixels";
    EXPECT_EQ (amplifier.trace().find (farewell), std::string::npos);

    closeAndExpectExit();
    EXPECT_TRUE (testsupport::waitUntil ([&] { return testsupport::countOf (amplifier.trace(), farewell) == 1; }, 3000))
        << amplifier.trace();
}

//==============================================================================
// What a player downloads (build-windows.sh, CPack): the zip and the installer.
namespace
{
const std::string packageBase = ORVIK_WINDOWS_PACKAGE_BASE;
const std::string buildsBluetoothFile = binDir + "/../ble_firmware.fw";
const std::string productFolder = "Orvik GO Firmware Updater";
const std::string installedFolder = prefix + "/drive_c/Program Files/" + productFolder;
const std::string installedFolderAsSeen = "C:\\Program Files\\" + productFolder;
const std::string startMenuEntry = prefix + "/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/" + productFolder + "/"
                                   + productFolder + ".lnk";

/** The working folder a Windows shortcut (.lnk) names; empty when it names none. */
std::string shortcutWorkingFolder (const std::string& link)
{
    constexpr uint32_t hasIdList = 0x01, hasLinkInfo = 0x02, isUnicode = 0x80;
    constexpr uint32_t hasWorkingFolder = 0x10;

    if (link.size() < 76 || peresources::readU32 (link, 0) != 76)
        return {};

    const auto flags = peresources::readU32 (link, 20);
    size_t at = 76;

    if ((flags & hasIdList) != 0)
        at += 2 + peresources::readU16 (link, at);

    if ((flags & hasLinkInfo) != 0)
        at += peresources::readU32 (link, at);

    // The texts follow in this order, each with its length in characters first: name, relative
    // path, working folder.
    const size_t width = (flags & isUnicode) != 0 ? 2 : 1;

    for (const uint32_t text : { 0x04u, 0x08u, hasWorkingFolder })
    {
        if ((flags & text) == 0)
            continue;

        const size_t length = peresources::readU16 (link, at);
        at += 2;

        if (at + length * width > link.size())
            return {};

        if (text == hasWorkingFolder)
        {
            std::string folder;

            // Some writers count a terminating zero too.
            for (size_t i = 0; i < length && link[at + i * width] != '\0'; ++i)
                folder += link[at + i * width];

            return folder;
        }

        at += length * width;
    }

    return {};
}

/** Runs a console option of the installed updater in workingDirectory against the amplifier
    behind ports; what it printed. */
std::string runInstalled (const std::string& option, const testsupport::TemporaryFolder& ports, const std::string& workingDirectory)
{
    auto environment = wineEnvironment();
    const auto tcpFolder = windowsFolder (ports / "tcp");
    environment.push_back ("ORVIK_VIRTUAL_MIDI=" + tcpFolder.substr (0, tcpFolder.size() - 1));
    const auto output = ports / ("installed" + option + ".log");
    testsupport::ChildProcess run ({ "wine", installedFolderAsSeen + "\\orvik-go-updater.exe", option }, environment, output,
                                   workingDirectory);
    EXPECT_TRUE (run.wait (120000)) << option << " did not end";
    EXPECT_EQ (run.exitStatus, 0) << option;
    return testsupport::readFile (output);
}
} // namespace

TEST (WinePackages, TheZipHoldsTheUpdaterWithItsBluetoothFileAndTheTextsInOneFolder)
{
    testsupport::TemporaryFolder folder;
    ASSERT_EQ (std::system (("unzip -q '" + packageBase + ".zip' -d '" + folder.path + "'").c_str()), 0);

    const auto top = folder / "orvik-go-updater-" ORVIK_PROJECT_VERSION "-windows";
    const auto listing = windowtest::runCommand ("cd '" + folder.path + "' && find . -type f | sort");
    EXPECT_EQ (listing, "./orvik-go-updater-" ORVIK_PROJECT_VERSION "-windows/LICENSE.txt\n"
                        "./orvik-go-updater-" ORVIK_PROJECT_VERSION "-windows/README.txt\n"
                        "./orvik-go-updater-" ORVIK_PROJECT_VERSION "-windows/ble_firmware.fw\n"
                        "./orvik-go-updater-" ORVIK_PROJECT_VERSION "-windows/orvik-go-updater.exe\n");

    EXPECT_TRUE (testsupport::readFile (top + "/orvik-go-updater.exe") == testsupport::readFile (updaterExe)) << "not the built .exe";

    const auto bluetooth = testsupport::readFile (top + "/ble_firmware.fw");
    EXPECT_TRUE (bluetooth == testsupport::readFile (buildsBluetoothFile)) << "not the build's Bluetooth file";
    bluetoothfw::FirmwareFile parsed;
    ASSERT_EQ (bluetoothfw::parseFirmwareFile (reinterpret_cast<const uint8_t*> (bluetooth.data()), bluetooth.size(), parsed),
               bluetoothfw::FileResult::ok);
    EXPECT_EQ (parsed.version, "1.07");

    // A text for players, with Windows' line ends.
    const auto readme = testsupport::readFile (top + "/README.txt");
    EXPECT_NE (readme.find ("Keep the amplifier connected"), std::string::npos) << readme;
    EXPECT_NE (readme.find ("\r\n"), std::string::npos);
    EXPECT_EQ (testsupport::countOf (readme, "\n"), testsupport::countOf (readme, "\r\n"));
}

TEST_F (WineWindowTest, TheInstalledUpdaterFindsItsBluetoothFileFromAnyFolderAndTheUninstallerRemovesIt)
{
    // Silently, as a deployment tool installs it.
    {
        testsupport::ChildProcess setup ({ "wine", packageBase + "-setup.exe", "/S" }, wineEnvironment(), ports / "setup.log");
        ASSERT_TRUE (setup.wait (120000)) << "the installer did not end";
        ASSERT_EQ (setup.exitStatus, 0) << setup.output();
    }

    EXPECT_TRUE (testsupport::readFile (installedFolder + "/orvik-go-updater.exe") == testsupport::readFile (updaterExe));
    EXPECT_TRUE (testsupport::readFile (installedFolder + "/ble_firmware.fw") == testsupport::readFile (buildsBluetoothFile));
    EXPECT_TRUE (testsupport::pathExists (installedFolder + "/README.txt"));
    ASSERT_TRUE (testsupport::pathExists (installedFolder + "/Uninstall.exe"));

    // The Start menu entry starts the updater in its own folder.
    const auto link = testsupport::readFile (startMenuEntry);
    ASSERT_FALSE (link.empty()) << "no Start menu entry " << startMenuEntry;
    EXPECT_EQ (shortcutWorkingFolder (link), installedFolderAsSeen);
    EXPECT_NE (link.find (peresources::utf16 ("orvik-go-updater.exe")), std::string::npos);

    // Started from a folder without a Bluetooth file, it takes the one beside it.
    testsupport::TemporaryFolder elsewhere;
    testsupport::VirtualAmplifier amplifier (ORVIK_EMULATOR_PATH, ports.path, { "--tcp", ports / "tcp" });
    ASSERT_TRUE (amplifier.waitUntilPlugged());

    const auto version = runInstalled ("--version", ports, elsewhere.path);
    EXPECT_NE (version.find ("Serial Number: OG26A0000001\r\n"), std::string::npos) << version;
    EXPECT_NE (version.find ("Bluetooth Firmware Version: 1.06\r\n"), std::string::npos) << version;

    // The window compares the amplifier's Bluetooth version with that file's.
    startUpdater (installedFolderAsSeen + "\\orvik-go-updater.exe", elsewhere.path, { "ORVIK_TRACE_SCREENS=1" });
    ASSERT_TRUE (testsupport::waitUntil ([this] { return updater->output().find ("Screen: Connected | ") != std::string::npos; }, 30000))
        << updater->output();
    EXPECT_NE (updater->output().find ("Screen: Connected | OG26A0000001 | 1.12.0.0 -> 1.13.0.189 | 1.06 -> 1.07"), std::string::npos)
        << updater->output();
    closeAndExpectExit();

    // The console's Bluetooth update names the file it found and downloads it.
    const auto bluetooth = runInstalled ("--bt", ports, elsewhere.path);
    EXPECT_NE (bluetooth.find ("Set fw path in " + installedFolderAsSeen + "\\ble_firmware.fw\r\nGot fw version: 1.07\r\n"),
               std::string::npos)
        << bluetooth;
    EXPECT_NE (bluetooth.find ("BT update firmware completed!\r\n"), std::string::npos) << bluetooth;

    // The uninstaller runs from a copy of itself, so its end is seen in the folder.
    testsupport::ChildProcess uninstall ({ "wine", installedFolderAsSeen + "\\Uninstall.exe", "/S" }, wineEnvironment(),
                                         ports / "uninstall.log");
    EXPECT_TRUE (uninstall.wait (60000));
    EXPECT_TRUE (testsupport::waitUntil ([] { return ! testsupport::pathExists (installedFolder); }, 60000))
        << installedFolder << " is still there";
    EXPECT_FALSE (testsupport::pathExists (startMenuEntry));
}
