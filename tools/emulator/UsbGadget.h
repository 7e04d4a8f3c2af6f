#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace emulator
{
/** How the amplifier describes itself on USB. The IDs are test values, never a shipped product's. */
struct UsbIdentity
{
    std::string controller;                   ///< the device controller to bind to, e.g. "dummy_udc.0"
    std::string product = "Orvik GO";         ///< product string: the host's driver names the card after it
    std::string serialNumber;                 ///< serial-number string; empty for none
    uint16_t vendorId = 0x1209;
    uint16_t productId = 0x0001;
    std::optional<uint16_t> updateModeProductId; ///< another product ID while in update mode, as some bootloaders show
};

/** A USB-MIDI gadget made in the kernel's configfs (libcomposite with one usb_f_midi function)
    and bound to one device controller, so the machine's own USB host side enumerates it as a
    USB-MIDI device (snd-usb-audio) exactly as it enumerates a real amplifier.

    Binding is plugging the cable in, unbinding is pulling it out. The gadget's device side is an
    ALSA sound card of its own with one raw MIDI device: what is written there reaches the host
    as USB-MIDI event packets, what the host sends can be read there.

    Needs configfs mounted at /sys/kernel/config with libcomposite and usb_f_midi loaded. A
    gadget of the same name left behind by an emulator that was killed is taken down first.
*/
class UsbGadget
{
public:
    explicit UsbGadget (UsbIdentity identity);

    /** Unbinds and removes the gadget from configfs. */
    ~UsbGadget();

    UsbGadget (const UsbGadget&) = delete;
    UsbGadget& operator= (const UsbGadget&) = delete;

    /** Makes the gadget (once) with the product ID for the mode and binds it to the controller.
        On failure sets error and leaves the gadget unbound. */
    bool bind (bool updateMode, std::string& error);

    /** Unbinds: the host sees the device leave the bus. Close the raw MIDI device first, or its
        card outlives the unbind. */
    void unbind();

    bool isBound() const noexcept { return bound; }

    /** The device side's raw MIDI device (/dev/snd/midiCnD0) while bound; empty when not found. */
    std::string rawMidiDevicePath() const;

    /** Where the host side found the device while bound: its sound card number and its USB
        device below the host controller ("usb1/1-1"). Known only where the controller's host
        side is in this machine (dummy_hcd); otherwise card is -1. */
    struct HostSide
    {
        int card = -1;
        std::string usbDevice;
    };

    HostSide hostSide() const;

    /** True when the controller's host side is in this machine (dummy_hcd), so hostSide() can tell. */
    bool hostSideInThisMachine() const { return ! hostControllerPath().empty(); }

    const UsbIdentity& identity() const noexcept { return usb; }

    /** True when this machine can make gadgets: configfs mounted with the gadget interface. */
    static bool gadgetsAvailable();

private:
    bool make (std::string& error);
    void remove();
    std::string hostControllerPath() const;

    UsbIdentity usb;
    std::string gadgetPath;
    bool made = false;
    bool bound = false;
};
} // namespace emulator
