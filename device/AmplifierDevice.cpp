#include "device/AmplifierDevice.h"

#include "protocol/Definitions.h"

namespace device
{
AmplifierDevice::AmplifierDevice()
{
    // The first slot of an empty table: rotation then hands out the others from slot 1 on.
    slots[static_cast<size_t> (defaultSlotNumber)] = std::make_shared<ReplyQueue>();
}

AmplifierDevice::~AmplifierDevice()
{
    std::lock_guard<std::mutex> lock (slotsMutex);

    for (auto& slot : slots)
        slot.reset();
}

bool AmplifierDevice::send (const uint8_t* data, int length)
{
    if (data == nullptr || length <= 0)
        return false;

    return writeRaw (data, length);
}

std::shared_ptr<ReplyQueue> AmplifierDevice::queueForSlot (int slot)
{
    if (slot < 0 || slot >= numSlots)
        return nullptr;

    std::lock_guard<std::mutex> lock (slotsMutex);
    return slots[static_cast<size_t> (slot)];
}

std::optional<int> AmplifierDevice::read (int slot, uint8_t* buffer, int bufferSize, int timeoutMs)
{
    // The queue is waited on after the slot table's lock has been let go.
    auto queue = queueForSlot (slot);

    if (queue == nullptr)
        return std::nullopt;

    return queue->pop (buffer, bufferSize, timeoutMs);
}

std::optional<int> AmplifierDevice::read (int slot, uint8_t* buffer, int bufferSize, int timeoutMs, protocol::ReplyName& reply)
{
    auto queue = queueForSlot (slot);

    if (queue == nullptr)
        return std::nullopt;

    uint8_t tag = 0;
    const auto length = queue->pop (buffer, bufferSize, timeoutMs, &tag);
    reply = static_cast<protocol::ReplyName> (tag);
    return length;
}

std::optional<int> AmplifierDevice::allocateSlot()
{
    std::lock_guard<std::mutex> lock (slotsMutex);

    for (int step = 1; step <= numSlots; ++step)
    {
        const auto candidate = (lastSlot + step) % numSlots;
        auto& slot = slots[static_cast<size_t> (candidate)];

        if (slot == nullptr)
        {
            slot = std::make_shared<ReplyQueue>();
            lastSlot = candidate;
            return candidate;
        }
    }

    return std::nullopt;
}

void AmplifierDevice::releaseSlot (int slot)
{
    if (slot < 0 || slot >= numSlots)
        return;

    std::lock_guard<std::mutex> lock (slotsMutex);
    slots[static_cast<size_t> (slot)].reset();
}

void AmplifierDevice::dropQueuedReplies()
{
    // The queues are emptied after the slot table's lock has been let go, as every reader does.
    std::array<std::shared_ptr<ReplyQueue>, numSlots> queues;

    {
        std::lock_guard<std::mutex> lock (slotsMutex);
        queues = slots;
    }

    for (auto& queue : queues)
        if (queue != nullptr)
            queue->clear();

    framer.discardPending();
}

//==============================================================================
void AmplifierDevice::onBytesReceived (const uint8_t* data, int length)
{
    if (length > 0)
        framer.add (data, static_cast<size_t> (length), [this] (const uint8_t* message, size_t size)
                    { dispatchMessage (message, static_cast<int> (size)); });
}

void AmplifierDevice::dispatchMessage (const uint8_t* data, int length)
{
    if (data == nullptr || length <= 0)
        return;

    // The one look at what the message is; a reply's name travels with it in its queue.
    const auto what = protocol::classifyMessage (data, length);

    if (what.kind == protocol::MessageClass::Kind::bootloaderReply)
    {
        if (auto queue = queueForSlot (defaultSlotNumber))
            queue->push (data, length, static_cast<uint8_t> (what.reply));

        return;
    }

    if (what.kind == protocol::MessageClass::Kind::numberedFrame && what.slot < numSlots)
    {
        // A reply for a slot nobody holds any more is a late answer: drop it.
        if (auto queue = queueForSlot (what.slot))
            queue->push (data, length);

        return;
    }

    if (eventDelegate != nullptr)
    {
        if (data[0] == protocol::sysex::start && data[length - 1] != 0)
            eventDelegate->handleDeviceSysEx (data, length);

        eventDelegate->handleDeviceMessage (data, length);
    }
}
} // namespace device
