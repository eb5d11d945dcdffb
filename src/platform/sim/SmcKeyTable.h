#pragma once
// The SMC's key table: a shared machine document ("smc", every process on the sim root sees the
// same values) that the SMC serves (sim/Smc.h) and the battery's charger reads for the adapter
// keys (sim/Battery.h).
#include "platform/sim/Desk.h"

#include <QJsonObject>

namespace sim::machine {
class Transaction;
}

namespace sim::smc {

// The table as stored, made from the environment's desk when none exists yet.
QJsonObject state(machine::Transaction& tx);
// The stored form of a whole table and of one of its keys.
QJsonObject tableJson(const SmcDesk& desk);
QJsonObject keyJson(const SmcKeyDesk& key);

} // namespace sim::smc
