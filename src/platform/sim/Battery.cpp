/*
 * Keeps the simulated battery as a JSON document under "battery" in the machine's state and works
 * out its charge only when asked. Each read advances the stored percent from its updatedAt stamp
 * to the wall clock, at the charge or discharge rate. Each setter settles the charge to now and
 * applies its edit in one transaction. install replaces the document outright.
 */
#include "platform/sim/Battery.h"

#include "platform/Clock.h"
#include "platform/sim/Machine.h"
#include "platform/sim/SmcKeyTable.h"

#include <QJsonObject>
#include <algorithm>

namespace sim::battery {
namespace {

QJsonObject document(const BatteryDesk& d)
{
    return QJsonObject{{"present", d.present},
                       {"percent", d.percent},
                       {"externalConnected", d.externalConnected},
                       {"chargeLimit", d.chargeLimit},
                       {"chargePerMinute", d.chargePerMinute},
                       {"dischargePerMinute", d.dischargePerMinute},
                       {"reportsCapacity", d.reportsCapacity},
                       {"updatedAt", platform::clock::wallNow()}};
}

QJsonObject stored(machine::Transaction& tx)
{
    if (!tx.exists("battery")) {
        const DeskResult desk = Desk::fromEnvironment();
        // The document is seeded once: from the environment's desk when it parses, otherwise from
        // a default BatteryDesk.
        tx.write("battery", document(desk ? desk.value().battery : BatteryDesk{}));
    }
    return tx.read("battery");
}

bool adapterEnabled(machine::Transaction& tx)
{
    const QJsonObject keys = smc::state(tx)["keys"].toObject();
    auto holds = [&](const char* name, char disabled) {
        const QByteArray b = QByteArray::fromHex(keys[name].toObject()["bytes"].toString().toLatin1());
        // A key that is absent, or not exactly one byte long, leaves the adapter enabled; only the
        // single disabling byte turns it off.
        return b.size() == 1 && b[0] == disabled;
    };
    return !holds("CHIE", 0x08) && !holds("CH0I", 0x01);
}

State stateOf(const QJsonObject& d, bool adapter)
{
    State s;
    s.present = d["present"].toBool();
    s.percent = d["percent"].toDouble();
    s.externalConnected = d["externalConnected"].toBool();
    s.chargeLimit = d["chargeLimit"].toInt(100);
    s.chargePerMinute = d["chargePerMinute"].toDouble();
    s.dischargePerMinute = d["dischargePerMinute"].toDouble();
    s.reportsCapacity = d["reportsCapacity"].toBool(true);
    s.adapterEnabled = adapter;
    // At exactly the limit the battery no longer counts as charging.
    s.charging = s.present && s.externalConnected && adapter && s.percent < s.chargeLimit;
    return s;
}

// A read writes the charge it worked out back only when it moved and this long has passed
// since it was stored: then a process whose clock lags sees what one ahead of it saw, while an
// idle machine polling every few seconds writes at most once a minute while charging, and not
// at all when the charge holds.
constexpr double kReadSettleInterval = 60.0;

// The document with its charge brought up to now.
QJsonObject settledAtNow(machine::Transaction& tx)
{
    QJsonObject d = stored(tx);
    const double now = platform::clock::wallNow();
    const double elapsed = now - d["updatedAt"].toDouble();
    // A stamp ahead of this process's clock leaves the document as stored, so the charge never
    // runs backwards.
    if (elapsed <= 0)
        return d;
    const State s = stateOf(d, adapterEnabled(tx));
    double p = s.percent;
    if (s.present) {
        if (s.externalConnected && s.adapterEnabled) {
            // Charging only raises the charge, capped at the limit: 50% at 2 per minute after 90 s
            // gives 53%. A charge already above a lowered limit stays where it is.
            if (p < s.chargeLimit)
                p = std::min<double>(s.chargeLimit, p + s.chargePerMinute * elapsed / 60.0);
        } else {
            // Unplugged, or with the adapter disabled, the battery drains down to zero at most:
            // 10% at 1 per minute after 900 s gives 0.
            p = std::max(0.0, p - s.dischargePerMinute * elapsed / 60.0);
        }
    }
    d["percent"] = p;
    d["updatedAt"] = now;
    return d;
}

QJsonObject settled(machine::Transaction& tx)
{
    QJsonObject d = settledAtNow(tx);
    tx.write("battery", d);
    return d;
}

template <class F>
void change(F&& edit)
{
    machine::Transaction tx;
    // Settling first counts the time before the edit at the old rate, so unplugged time drains
    // before connecting takes effect.
    QJsonObject d = settled(tx);
    edit(d);
    tx.write("battery", d);
}

} // namespace

void install(const BatteryDesk& desk)
{
    machine::Transaction tx;
    tx.write("battery", document(desk));
}

State read()
{
    machine::Transaction tx;
    const QJsonObject before = stored(tx);
    const QJsonObject d = settledAtNow(tx);
    // Stored at t=0 and read at t=30, a moved charge is returned but not written; read at t=70, it
    // is written.
    if (d["percent"] != before["percent"]
        && d["updatedAt"].toDouble() - before["updatedAt"].toDouble() >= kReadSettleInterval)
        tx.write("battery", d);
    return stateOf(d, adapterEnabled(tx));
}

void setExternalConnected(bool connected)
{
    change([&](QJsonObject& d) { d["externalConnected"] = connected; });
}

void setPercent(double percent)
{
    change([&](QJsonObject& d) { d["percent"] = std::clamp(percent, 0.0, 100.0); });
}

void setChargeLimit(int percent)
{
    change([&](QJsonObject& d) { d["chargeLimit"] = std::clamp(percent, 0, 100); });
}

void settle(machine::Transaction& tx) { settled(tx); }

} // namespace sim::battery
