#pragma once

namespace platform
{
/** Keeps the computer from going to sleep while it lives: an update that the system's sleep
    broke off would leave the amplifier with half an image. On Windows it sets the thread's
    execution state (the system stays on); elsewhere it does nothing. Made and destroyed on one
    thread, one at a time per thread. The window also keeps its screen saver off meanwhile. */
class SystemAwake
{
public:
    SystemAwake();
    ~SystemAwake();

    SystemAwake (const SystemAwake&) = delete;
    SystemAwake& operator= (const SystemAwake&) = delete;
};
} // namespace platform
