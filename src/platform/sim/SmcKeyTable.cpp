/*
 * Turns desk key tables into the stored JSON form and creates the shared "smc" document on first
 * use.
 */
#include "platform/sim/SmcKeyTable.h"

#include "platform/sim/Machine.h"

namespace sim::smc {

QJsonObject keyJson(const SmcKeyDesk& k)
{
    // JSON numbers are doubles, so the 32-bit type is stored as one; a double holds every such
    // value exactly.
    return QJsonObject{{"type", double(k.type)},
                       {"attributes", int(k.attributes)},
                       {"bytes", QString::fromLatin1(k.bytes.toHex())},
                       {"failWrites", k.failWrites}};
}

QJsonObject tableJson(const SmcDesk& desk)
{
    QJsonObject keys;
    for (const SmcKeyDesk& k : desk.keys)
        keys[k.name] = keyJson(k);
    return QJsonObject{{"present", desk.present}, {"keys", keys}};
}

QJsonObject state(machine::Transaction& tx)
{
    // On first use the table comes from the environment's desk, or is empty when the desk cannot
    // be read.
    if (!tx.exists("smc")) {
        const DeskResult desk = Desk::fromEnvironment();
        tx.write("smc", tableJson(desk ? desk.value().smc : SmcDesk{}));
    }
    return tx.read("smc");
}

} // namespace sim::smc
