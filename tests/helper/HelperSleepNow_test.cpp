// Sleep on request reaches the running helper during a discharge: told the system will sleep, it
// switches the adapter on and allows it; the machine then sleeps until it is woken, and after the
// wake the helper switches the adapter back off to go on discharging.
#include "HelperFixture.h"
#include "HelperProcess.h"

#include "panel/PanelHeader.h"
#include "platform/PowerEvents.h"
#include "platform/sim/DeskCommands.h"
#include "platform/sim/Power.h"
#include "platform/sim/Sleep.h"

#include <QDateTime>

namespace {

class HelperSleepNow : public HelperTest {
protected:
    static QJsonObject machine() { return sim::deskcommands::status(); }
    static bool asleep() { return machine()["asleep"].toBool(); }
};

TEST_F(HelperSleepNow, ADischargeSleepsWithTheAdapterOnAndGoesOnAfterTheWake)
{
    ASSERT_TRUE(QFile::exists(builtHelperPath()));
    HelperProcess process;
    ASSERT_TRUE(process.start());
    TestClient client;
    ASSERT_TRUE(client.start(30)->first);
    ASSERT_EQ(chie(), 0x08) << "draining";

    sleepNow();
    ASSERT_TRUE(waitUntil(asleep));
    EXPECT_EQ(sim::power::sleepRequests(), 1);
    EXPECT_EQ(sim::power::openConnections(), 0);
    const QList<sim::power::Allowed> allowed = sim::power::allowedChanges();
    ASSERT_EQ(allowed.size(), 1);
    EXPECT_EQ(allowed[0].message, platform::power::kMessageSystemWillSleep);
    EXPECT_EQ(allowed[0].pid, process.pid());
    EXPECT_EQ(chie(), 0) << "the adapter is on before the machine sleeps";

    // The sleep lasts, whatever time passes, and the asleep watchdog leaves the adapter on.
    ASSERT_TRUE(process.advance(60));
    EXPECT_TRUE(asleep());
    EXPECT_EQ(chie(), 0);
    const QJsonObject sleeping = machine();
    ASSERT_TRUE(sleeping.contains("sleptAt"));
    EXPECT_FALSE(sleeping.contains("wokeAt"));
    EXPECT_TRUE(sim::deskcommands::run({"status"}).out.contains("machine: asleep since "));

    const sim::deskcommands::Outcome woken = sim::deskcommands::run({"wake"});
    EXPECT_EQ(woken.status, 0) << woken.err.toStdString();
    const QJsonObject awake = machine();
    EXPECT_FALSE(awake["asleep"].toBool());
    EXPECT_EQ(awake["sleptAt"], sleeping["sleptAt"]);
    const auto at = [&](const char* key) { return QDateTime::fromString(awake[key].toString(), Qt::ISODate); };
    EXPECT_EQ(at("sleptAt").secsTo(at("wokeAt")), 60) << "the machine's own clock, which the test moves";
    EXPECT_TRUE(waitUntil([] { return chie() == 0x08; })) << "the discharge goes on after the wake";
    EXPECT_EQ(client.status()->target, 30);
    EXPECT_EQ(sim::deskcommands::run({"wake"}).out, "the Mac is awake already\n");
    EXPECT_EQ(sim::power::allowedChanges().size(), 1) << "a wake needs no answer";
}

} // namespace
