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

        SlotReservation (const SlotReservation&) = delete;
        SlotReservation& operator= (const SlotReservation&) = delete;

    private:
        qmhw::QmDevice& device;
        int slot;
    };
} // namespace

bool QmDeviceSession::run (qmhw::QmDevice* device)
{
    if (device == nullptr)
        return fail (ResultCode::noDevice);

    const auto slot = device->allocateSlot();

    if (slot == -1)
        return fail (ResultCode::noSlot, "reserved slot: all " + std::to_string (qmhw::QmDevice::numSlots) + " in use");

    SlotReservation reservation (*device, slot);
    return execute (device, slot);
}

int QmDeviceSession::defaultSlotOf (qmhw::QmDevice* device)
{
    if (device == nullptr)
    {
        fail (ResultCode::noDevice);
        return -1;
    }

    const auto slot = device->defaultSlot();

    if (slot == -1)
        fail (ResultCode::noSlot, "default slot: the device has none");

    return slot;
}

bool QmDeviceSession::fail (ResultCode code, std::string where)
{
    errorCode = codeNumber (code);
    failureContext = std::move (where);
    return false;
}

bool QmDeviceSession::execute (qmhw::QmDevice*, int)
{
    return true;
}
} // namespace qm
