#include "platform/sim/Hardware.h"

namespace sim {

Hardware& Hardware::shared()
{
    static Hardware* hardware = new Hardware(); // outlives every thread that may still talk to it
    return *hardware;
}

void Hardware::install(const Desk& desk, const std::vector<DeskDisplay>& displays)
{
    {
        std::lock_guard lock(mutex_);
        desk_ = desk;
    }
    displays_.install(displays);
}

Desk Hardware::desk() const
{
    std::lock_guard lock(mutex_);
    return desk_;
}

} // namespace sim
