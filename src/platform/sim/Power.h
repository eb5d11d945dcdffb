#pragma once
// The simulated system power: the system power settings (shared machine state) and the delivery
// of sleep and wake messages to the processes that registered for them. The power sources and
// the smart battery are described in sim/PowerSources.h.
//
// A registered process listens on a local socket "<sim root>/.sim/power/<pid>"; sendMessage
// plays the system: it hands the message to every registered process and, for can-sleep and
// will-sleep, waits (like the system, for a bounded time) until each has allowed the change.
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace sim::power {

struct Allowed {
    qint64 pid;
    quint32 message;
};

// Returns the pids of the processes that allowed the change in time (all that were reached
// for has-powered-on, which needs no answer).
QList<qint64> sendMessage(quint32 message, int timeoutMs = 10000);
QList<Allowed> allowedChanges(); // every allow call, oldest first, across processes

// Sleep on request. A request is recorded; will-sleep reaches every registered process (on a
// thread of the system's own, which waits for their answers), then the machine sleeps until it
// is woken: its screens are dark, its display links get no frames. A key, a
// button or a move of the pointer over the application's windows wakes it, as wake() does.
int sleepRequests();
// Makes opening the power-management connection fail (for this sim root).
void setPowerManagementAvailable(bool available);
int openConnections(); // power-management connections not closed yet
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
// registered process. False when it was awake. On the main thread.
bool wake();

QVariant systemSetting(const QString& key);
int settingWrites(const QString& key); // how often the setting was written, across processes

// Whether the run-time lookup finds the system power setting call (this process only).
void setSettingCallAvailable(bool available);

} // namespace sim::power
