#pragma once
// The simulated Mac's hardware as its desk describes it: the desk the machine is built from and
// its displays with their monitors. The parts that act on the machine (the session, the event
// system, the platform's display and registry calls, the desk's commands) build on this; the
// whole machine (sim/Mac.h) installs it and boots the rest on top.
#include "platform/sim/Desk.h"
#include "platform/sim/Displays.h"

#include <mutex>
#include <vector>

namespace sim {

class Hardware {
public:
    static Hardware& shared();

    // The machine is now the one `desk` describes, with `displays` in the state they start in.
    void install(const Desk& desk, const std::vector<DeskDisplay>& displays);
    Desk desk() const;
    Displays& displays() { return displays_; }

private:
    Hardware() = default;
    mutable std::mutex mutex_;
    Desk desk_;
    Displays displays_;
};

} // namespace sim
