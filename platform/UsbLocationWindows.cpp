/*
 * Finds the USB port behind a MIDI port by giving the shared search in
 * usbLocationFromInterfacePath a view of the live device tree. The search asks for the interface's
 * node, then by turns for a node's location paths and its parent. Nodes travel between these calls
 * as UTF-8 instance identifiers, and each call looks its node up afresh, so no device handle is
 * kept. A failed system call becomes an empty result, which the search takes as nothing found.
 */
#include "platform/UsbLocation.h"

#include <windows.h>
#include <cfgmgr32.h>
#include <setupapi.h>

#include <cwchar>
#include <memory>
#include <vector>

namespace platform
{
namespace
{
    std::wstring wideFromUtf8 (const std::string& text)
    {
        const auto length = static_cast<int> (text.size());
        const auto needed = MultiByteToWideChar (CP_UTF8, 0, text.data(), length, nullptr, 0);
        // Empty text and a failed conversion both end up as an empty string.
        std::wstring wide (static_cast<size_t> (needed > 0 ? needed : 0), L'\0');

        if (needed > 0)
            MultiByteToWideChar (CP_UTF8, 0, text.data(), length, wide.data(), needed);

        return wide;
    }

    std::string utf8FromWide (const wchar_t* text)
    {
        // The length -1 means zero-terminated, and the count then includes that zero: "USB" needs
        // 4 bytes, empty text 1, and a failure gives 0.
        const auto needed = WideCharToMultiByte (CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);

        if (needed <= 1)
            return {};

        std::string narrow (static_cast<size_t> (needed), '\0');
        WideCharToMultiByte (CP_UTF8, 0, text, -1, narrow.data(), needed, nullptr, nullptr);
        narrow.pop_back(); // the terminating zero
        return narrow;
    }

    std::optional<std::string> instanceIdOf (DEVINST node)
    {
        // One element longer than the length passed on and zeroed, so the text is terminated even
        // at full length.
        wchar_t id[MAX_DEVICE_ID_LEN + 1] = {};

        if (CM_Get_Device_IDW (node, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS)
            return std::nullopt;

        return utf8FromWide (id);
    }

    std::optional<DEVINST> locate (const std::string& instanceId)
    {
        auto wide = wideFromUtf8 (instanceId);
        DEVINST node = 0;

        // Finds only nodes present in the running system; a device unplugged since its identifier
        // was read gives nothing.
        if (CM_Locate_DevNodeW (&node, wide.data(), CM_LOCATE_DEVNODE_NORMAL) != CR_SUCCESS)
            return std::nullopt;

        return node;
    }

    /** The system's device tree, through the setup and configuration manager functions. */
    class ConfigurationManagerTree final : public DeviceTree
    {
    public:
        std::optional<std::string> nodeOfInterface (const std::string& interfacePath) const override
        {
            // Owns the device information set, which interfaceData refers to, and releases it on
            // every later return.
            const std::unique_ptr<void, BOOL (WINAPI*) (HDEVINFO)> set (SetupDiCreateDeviceInfoList (nullptr, nullptr),
                                                                       SetupDiDestroyDeviceInfoList);

            if (set.get() == INVALID_HANDLE_VALUE)
                return std::nullopt;

            SP_DEVICE_INTERFACE_DATA interfaceData {};
            // The setup functions check cbSize to tell the structure's version, and refuse one
            // where it is not set.
            interfaceData.cbSize = sizeof (interfaceData);

            if (! SetupDiOpenDeviceInterfaceW (set.get(), wideFromUtf8 (interfacePath).c_str(), 0, &interfaceData))
                return std::nullopt;

            DWORD required = 0;
            // This call is expected to fail for want of a buffer; it is made for the size it
            // leaves in required.
            SetupDiGetDeviceInterfaceDetailW (set.get(), &interfaceData, nullptr, 0, &required, nullptr);

            if (required < sizeof (SP_DEVICE_INTERFACE_DETAIL_DATA_W))
                return std::nullopt;

            std::vector<unsigned char> buffer (required);
            auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*> (buffer.data());
            // The size of the fixed structure, not of the buffer, though the path runs on past the
            // structure's end.
            detail->cbSize = sizeof (SP_DEVICE_INTERFACE_DETAIL_DATA_W);
            // Filled in along with the path, which is not used; the device node in it is what the
            // lookup is for.
            SP_DEVINFO_DATA deviceData {};
            deviceData.cbSize = sizeof (deviceData);

            if (! SetupDiGetDeviceInterfaceDetailW (set.get(), &interfaceData, detail, required, nullptr, &deviceData))
                return std::nullopt;

            return instanceIdOf (deviceData.DevInst);
        }

        std::optional<std::string> parentOf (const std::string& instanceId) const override
        {
            const auto node = locate (instanceId);
            DEVINST parent = 0;

            // The root has no parent, so the call fails there and the empty result ends the climb.
            if (! node || CM_Get_Parent (&parent, *node, 0) != CR_SUCCESS)
                return std::nullopt;

            return instanceIdOf (parent);
        }

        std::vector<std::string> locationPathsOf (const std::string& instanceId) const override
        {
            const auto node = locate (instanceId);

            if (! node)
                return {};

            ULONG type = 0, length = 0;

            // Without a buffer, a node that has the property answers CR_BUFFER_SMALL and sets
            // length in bytes; any other answer means there are no paths to read.
            if (CM_Get_DevNode_Registry_PropertyW (*node, CM_DRP_LOCATION_PATHS, &type, nullptr, &length, 0) != CR_BUFFER_SMALL
                || length == 0)
                return {};

            // A list of zero-terminated texts, ended by an empty one.
            std::vector<wchar_t> paths (length / sizeof (wchar_t) + 2, L'\0');

            if (CM_Get_DevNode_Registry_PropertyW (*node, CM_DRP_LOCATION_PATHS, &type, paths.data(), &length, 0) != CR_SUCCESS
                || type != REG_MULTI_SZ)
                return {};

            std::vector<std::string> found;

            // Each step skips a text and its zero: for "A", "B" and the closing empty text, path
            // stands at elements 0, 2 and 4, and stops there. The two spare zeroed elements end
            // the walk even when the stored list lacks its terminators.
            for (const wchar_t* path = paths.data(); *path != L'\0'; path += wcslen (path) + 1)
                found.push_back (utf8FromWide (path));

            return found;
        }
    };
} // namespace

std::string usbLocationOfMidiPort (const std::string& systemIdentifier)
{
    // The tree is a temporary that lives until the call returns. An identifier that does not begin
    // with "\\?\" is turned down before the tree is asked anything.
    return usbLocationFromInterfacePath (systemIdentifier, ConfigurationManagerTree());
}
} // namespace platform
