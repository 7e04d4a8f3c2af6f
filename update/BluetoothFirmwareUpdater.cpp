#include "update/BluetoothFirmwareUpdater.h"

#include "platform/FolderRemoval.h"
#include "platform/Platform.h"

#include <chrono>
#include <thread>
#include <vector>

namespace update
{
juce::File chooseBluetoothFirmwareFile (const juce::File& workingDirectory, const juce::File& executableFolder)
{
    const auto inWorkingDirectory = workingDirectory.getChildFile ("ble_firmware.fw");

    if (inWorkingDirectory.existsAsFile())
        return inWorkingDirectory;

    const auto besideExecutable = executableFolder.getChildFile ("ble_firmware.fw");
    return besideExecutable.existsAsFile() ? besideExecutable : inWorkingDirectory;
}

std::string bluetoothFirmwarePath()
{
    return chooseBluetoothFirmwareFile (platform::currentWorkingDirectory(), platform::executableFolder())
        .getFullPathName()
        .toStdString();
}

CProductionHolder newLibraryHolder()
{
    return std::make_unique<std::unique_ptr<CProduction>> (std::make_unique<CProduction>());
}

//==============================================================================
BluetoothFirmwareUpdater::BluetoothFirmwareUpdater (CProductionHolder& callersHolder, SleepFunction sleepFunction)
    : holder (std::move (callersHolder)), sleep (std::move (sleepFunction))
{
    if (! sleep)
        sleep = [] (int milliseconds) { std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds)); };

    if (holder != nullptr && *holder != nullptr)
        (*holder)->Initialize (1, onControllerEvent);

    // The library leaves its unpacked helpers in <temp>/lib/lib; remove them. Links are
    // removed as links, never followed, and nothing is deleted through a linked "lib". Where
    // the walk through folder descriptors exists, a folder swapped for a link while the
    // deletion runs cannot redirect it either.
    const auto temporary = platform::temporaryDirectory();

    if (! platform::removeFolderWithoutFollowingLinks (temporary.getFullPathName().toStdString(), "lib", "lib"))
    {
        const auto outer = temporary.getChildFile ("lib");
        const auto inner = outer.getChildFile ("lib");

        if (! outer.isSymbolicLink() && outer.isDirectory() && (inner.isSymbolicLink() || inner.exists()))
            inner.deleteRecursively (false);
    }
}

BluetoothFirmwareUpdater::~BluetoothFirmwareUpdater()
{
    if (holder != nullptr)
        holder->reset();

    holder.reset();
}

std::optional<std::string> BluetoothFirmwareUpdater::setFirmwareFile (const std::string& path)
{
    if (holder == nullptr || *holder == nullptr)
        return std::string();

    const auto wide = platform::utf8ToUtf16 (path);
    std::vector<unsigned short> units (wide.begin(), wide.end());
    units.push_back (0);

    DS_FIRMWARE_INFO info {};

    if ((*holder)->SetFirmwareFile (units.data(), &info) < 0)
        return std::nullopt;

    std::string version;

    for (size_t i = 0; i < sizeof (info.version) / sizeof (info.version[0]) && info.version[i] != 0; ++i)
        version += static_cast<char> (info.version[i] & 0xFF);

    return version;
}

bool BluetoothFirmwareUpdater::waitForModule (CProduction& library)
{
    constexpr unsigned int searchMask = 0x101;
    const auto ready = [this] { return state.deviceState == 1; };
    const auto stopRequested = [this] { return stopCheck && stopCheck(); };

    library.RefreshDevice (searchMask);
    int sinceSearch = 0;

    for (int waited = 0; ! ready() && waited < moduleWaitMs && ! stopRequested(); waited += modulePollMs)
    {
        sleep (modulePollMs);
        sinceSearch += modulePollMs;

        // A search ends on its own when it finds nothing; the module may have come since.
        if (sinceSearch >= searchRestartMs && ! ready() && waited + modulePollMs < moduleWaitMs)
        {
            library.RefreshDevice (searchMask);
            sinceSearch = 0;
        }
    }

    return ready();
}

int32_t BluetoothFirmwareUpdater::download()
{
    if (holder == nullptr || *holder == nullptr)
        return session::codeNumber (session::ResultCode::bluetoothNoLibrary);

    auto& library = **holder;
    auto text = [] (const char16_t* value)
    {
        std::vector<unsigned short> units;

        for (; *value != 0; ++value)
            units.push_back (static_cast<unsigned short> (*value));

        units.push_back (0);
        return units;
    };

    const auto one = text (u"1");
    library.SetConfiguration (text (u"PRODUCTION").data(), one.data(), 0);
    library.SetConfiguration (text (u"FLASH_ERASE").data(), one.data(), 0);
    library.SetConfiguration (text (u"RESTART").data(), one.data(), 0);

    if (! waitForModule (library))
        return session::codeNumber (session::ResultCode::bluetoothModuleSilent);

    const auto stopRequested = [this] { return stopCheck && stopCheck(); };

    if (stopRequested())
        return state.result;

    state.busy = 1;
    library.Download();

    for (int waited = 0; state.busy == 1 && waited < endWaitMs && ! stopRequested(); waited += pollMs)
        sleep (pollMs);

    // Still busy: nothing says the module has its new firmware, so this is no success. The
    // code is recorded like an end result, so a late end event changes nothing; an end that
    // came in at the last moment keeps its own result.
    if (state.busy == 1)
    {
        int32_t recorded = 0;

        if (state.result.compare_exchange_strong (recorded, stillBusyResult))
            return stillBusyResult;

        return recorded;
    }

    return state.result;
}
} // namespace update
