#pragma once
// The simulated system power: the system power settings (shared machine state) and the delivery
// of sleep and wake messages to the processes that registered for them. Sleep on request is in
// sim/Sleep.h, the power sources and the smart battery in sim/PowerSources.h.
//
// A registered process listens on a local socket "<sim root>/.sim/power/<pid>"; sendMessage
// plays the system: it hands the message to every registered process and, for can-sleep and
// will-sleep, waits (like the system, for a bounded time) until each has allowed the change.
#include <QList>
#include <QString>
#include <QVariant>

namespace sim::power {

struct Allowed {
    qint64 pid;
    quint32 message;
};

// Returns the pids of the processes that allowed the change in time (all that were reached
// for has-powered-on, which needs no answer).
QList<qint64> sendMessage(quint32 message, int timeoutMs = 10000);
QList<Allowed> allowedChanges(); // every allow call, oldest first, across processes

// Makes opening the power-management connection fail (for this sim root).
void setPowerManagementAvailable(bool available);
int openConnections(); // power-management connections not closed yet
// The one power-management connection the system hands out.
constexpr uint32_t kManagementConnection = 0x7001;

QVariant systemSetting(const QString& key);
int settingWrites(const QString& key); // how often the setting was written, across processes

// Whether the run-time lookup finds the system power setting call (this process only).
void setSettingCallAvailable(bool available);

} // namespace sim::power
