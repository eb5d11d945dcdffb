#pragma once
// The machine's side of system sleep (the part a test or the desk reaches is in sim/Power.h).
// On the main thread.
namespace sim::power {

// The sleep-now request: counted, then the sleep follows once will-sleep was answered. Nothing
// more while the machine sleeps or is on its way to sleep.
void requestSleep();
// A fresh machine is awake: what this process showed of a sleep goes, and a sleep still on its
// way is dropped. Tells no process.
void resetSleep();

} // namespace sim::power
