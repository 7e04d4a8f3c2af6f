/*
 * Runs one exchange with a device on a slot borrowed from it. run refuses a null device, reserves
 * a slot, passes both to the virtual execute and returns its result. The slot is held by a scope
 * object, so an override of execute leaves the release to run.
 */
#include "session/QmDeviceSession.h"

#include "device/QmDevice.h"

namespace qm
{
namespace
{
    /** Gives a reserved slot back when the exchange ends, however it ends. */
    class SlotReservation
    {
    public:
        SlotReservation (qmhw::QmDevice& d, int s) : device (d), slot (s) {}
        ~SlotReservation() { device.releaseSlot (slot); }

        // A copy would release the same slot a second time.
        SlotReservation (const SlotReservation&) = delete;
        SlotReservation& operator= (const SlotReservation&) = delete;

    private:
        qmhw::QmDevice& device;
        int slot;
    };
} // namespace

OperationResult QmDeviceSession::run (qmhw::QmDevice* device)
{
    if (device == nullptr)
        return fail (ResultCode::noDevice);

    const auto slot = device->allocateSlot();

    if (slot == -1)
        return fail (ResultCode::noSlot, "reserved slot: all " + std::to_string (qmhw::QmDevice::numSlots) + " in use");

    // Built only after the -1 check, so the destructor gets a slot that was really allocated; it
    // runs after execute has returned or thrown.
    SlotReservation reservation (*device, slot);
    return execute (device, slot);
}

Result<int> QmDeviceSession::defaultSlotOf (qmhw::QmDevice* device)
{
    if (device == nullptr)
        return fail (ResultCode::noDevice);

    const auto slot = device->defaultSlot();

    if (slot == -1)
        return fail (ResultCode::noSlot, "default slot: the device has none");

    return slot;
}

OperationResult QmDeviceSession::execute (qmhw::QmDevice*, int)
{
    return OperationResult::success();
}
} // namespace qm
