/*
 * Brackets a session's exchange with the slot it needs: run turns away a null device, takes a
 * slot, hands both to the subclass's execute and returns its result unchanged.
 */
#include "session/DeviceSession.h"

#include "device/AmplifierDevice.h"

namespace session
{
namespace
{
    /** Gives a reserved slot back when the exchange ends, however it ends. */
    class SlotReservation
    {
    public:
        SlotReservation (device::AmplifierDevice& d, int s) : device (d), slot (s) {}
        ~SlotReservation() { device.releaseSlot (slot); }

        // A copy would release the same slot a second time.
        SlotReservation (const SlotReservation&) = delete;
        SlotReservation& operator= (const SlotReservation&) = delete;

    private:
        device::AmplifierDevice& device;
        int slot;
    };
} // namespace

OperationResult DeviceSession::run (device::AmplifierDevice* device)
{
    if (device == nullptr)
        return fail (ResultCode::noDevice);

    const auto slot = device->allocateSlot();

    if (! slot)
        return fail (ResultCode::noSlot, "reserved slot: all " + std::to_string (device::AmplifierDevice::numSlots) + " in use");

    // Built only once a slot is held, so the two early returns above release nothing.
    SlotReservation reservation (*device, *slot);
    return execute (device, *slot);
}
} // namespace session
