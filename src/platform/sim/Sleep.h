#pragma once
// Sleep on request. A request is recorded; will-sleep reaches every registered process (on a
// thread of the system's own, which waits for their answers), then the machine sleeps until it
// is woken: its screens are dark, its display links get no frames. A key, a button or a move of
// the pointer over the application's windows wakes it, as wake() does; has-powered-on then
// reaches every registered process. On the main thread.
#include <optional>

namespace sim::power {

int sleepRequests(); // across processes
// Waits until every sleep asked for so far has put the machine to sleep, serving this thread's
// events.
void waitForSleeps();

// Whether the machine sleeps, and when it last fell asleep and woke (wall-clock seconds since
// 1970; none before the first time). The state is the machine's, seen by every process.
struct SleepState {
    bool asleep = false;
    std::optional<double> sleptAt;
    std::optional<double> wokeAt;
};
SleepState sleepState();
// Wakes the sleeping machine: its screens come back, then has-powered-on reaches every
// registered process. False when it was awake.
bool wake();

// A fresh machine is awake: what this process showed of a sleep goes, and a sleep still on its
// way is dropped. Tells no process.
void resetSleep();
// A fresh machine has never slept: the record of the last one's sleep goes, for every process.
void forgetSleep();

} // namespace sim::power
