#pragma once
// The simulated SMC behind platform/Smc.h. It serves the shared key table (sim/SmcKeyTable.h),
// and lets the battery settle its charge before an adapter key changes; the requests a process
// sent are kept per process, so a test can look at the exact records.
#include "platform/sim/Desk.h"

#include <QByteArray>
#include <QList>
#include <optional>

namespace sim::smc {

// Result bytes the simulated SMC answers with.
constexpr quint8 kResultKeyNotFound = 0x84;
constexpr quint8 kResultBadCommand = 0x82;
constexpr quint8 kResultBadSize = 0x85;
constexpr quint8 kResultWriteRefused = 0x86;

// Replaces the key table (the desk's "smc" section).
void install(const SmcDesk& desk);
std::optional<QByteArray> value(const QString& key);
void setValue(const QString& key, const QByteArray& bytes); // adds the key when it is missing
void setWriteFailure(const QString& key, bool fails);

// The 80-byte requests this process sent, oldest first.
QList<QByteArray> requests();
void clearRequests();

} // namespace sim::smc
