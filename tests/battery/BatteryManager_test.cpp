/*
 * Tests BatteryManager against simulated power sources, smart-battery properties, SMC keys, the
 * charge-limit bridge, system settings and the clock. The fixture resets the charge-limit
 * simulator around each test. It models a new process by destroying the manager and building
 * another over the same simulator and Prefs state, so history, top-up and calibration can be
 * followed across runs. Tests change the simulator through control callbacks, then call
 * readPowerSource or readSmartBattery directly or advance simulated time so the manager's own
 * refreshes run. Stored state is also checked for clean-up at start, showcase mode and a settings
 * file at its size bound.
 */
#include "battery/BatteryManager.h"

#include "app/Prefs.h"
#include "bridge/ChargeLimitBridge.h"
#include "platform/Clock.h"
#include "platform/PowerSources.h"
#include "platform/SystemSettings.h"
#include "platform/UserDefaults.h"
#include "showcase/ShowcaseMode.h"
#include "platform/sim/Battery.h"
#include "platform/sim/ChargeLimit.h"
#include "platform/sim/PowerSources.h"
#include "platform/sim/Smc.h"
#include "support/SimTest.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <cstring>

namespace {

using Step = BatteryCalibration::Step;

class BatteryManagerTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // Starts every test with the charge-limit simulator in its default state.
        mcl_reset_for_testing();
    }
    void TearDown() override
    {
        // The manager is destroyed before the simulators are reset and torn down, so it never
        // outlives what it reads.
        manager.reset();
        mcl_reset_for_testing();
        SimTest::TearDown();
    }
    BatteryManager& start()
    {
        manager = std::make_unique<BatteryManager>();
        // Runs queued events so work posted by the constructor has happened before the test reads
        // state.
        processEvents();
        return *manager;
    }
    // A new process: the manager goes away and comes back on the same Mac.
    BatteryManager& restart()
    {
        // Same order as TearDown: old manager gone, charge-limit simulator reset, then a new
        // manager over the unchanged Prefs and files.
        manager.reset();
        mcl_reset_for_testing();
        return start();
    }
    // Replaces only the property-edit callback and keeps the other controls; passing nullptr
    // restores the desk's unedited properties.
    static void editProperties(std::function<void(QVariantMap&)> edit)
    {
        auto c = sim::power::controls();
        c.editProperties = std::move(edit);
        sim::power::setControls(c);
    }
    static void editSources(std::function<void(QVariantList&)> edit)
    {
        auto c = sim::power::controls();
        c.editSources = std::move(edit);
        sim::power::setControls(c);
    }
    static void changeLimitControls(const std::function<void(sim::chargelimit::Controls&)>& edit)
    {
        auto c = sim::chargelimit::controls();
        edit(c);
        sim::chargelimit::setControls(c);
    }
    // The raw four bytes of a float in host byte order, the form a "TB0T" value takes in the SMC
    // simulator.
    static QByteArray floatBytes(float v)
    {
        return QByteArray(reinterpret_cast<const char*>(&v), 4);
    }

    std::unique_ptr<BatteryManager> manager;
};

// The default desk: a laptop at 80 % on its charger (1 %/min), no limit, "TB0T" 30.5 °C.
TEST_F(BatteryManagerTest, ReadingsReachThePublishedState)
{
    auto& m = start();
    EXPECT_TRUE(m.hasBattery());
    EXPECT_EQ(m.percent(), 80);
    EXPECT_TRUE(m.isCharging());
    EXPECT_TRUE(m.onAC());
    // 20 minutes to go from 80 % to 100 % at 1 %/min.
    EXPECT_EQ(m.minutesRemaining(), 20);
    EXPECT_EQ(m.cycleCount(), 120);
    EXPECT_EQ(m.healthPercent(), 92); // 4600 of 5000 mAh
    EXPECT_EQ(m.temperature(), 30.5);
    const auto& t = m.live().telemetry();
    EXPECT_GT(t.amperage, 0);
    EXPECT_GT(t.adapterPower, 0);
    EXPECT_EQ(t.adapterRated, 96);
    EXPECT_EQ(t.adapterName, QString("96W USB-C Power Adapter"));
    EXPECT_EQ(t.designCapacity, 5000);
    EXPECT_EQ(t.fullCapacity, 4600);
    EXPECT_EQ(t.remainingCapacity, 3680);

    advance(300); // the change notification follows the charge
    EXPECT_EQ(m.percent(), 85);

    sim::battery::setExternalConnected(false);
    advance(sim::power::kNotificationPoll);
    EXPECT_FALSE(m.onAC());
    EXPECT_FALSE(m.isCharging());
    EXPECT_EQ(m.minutesRemaining(), 169); // just under 85 % at 0.5 %/min
    const auto& b = m.live().telemetry();
    EXPECT_LT(b.amperage, 0);
    EXPECT_LT(b.batteryPower, 0);
    EXPECT_GT(b.systemLoad, 0);
    EXPECT_EQ(b.adapterPower, 0);
    // With no adapter, every adapter field is empty rather than zero.
    EXPECT_FALSE(b.adapterRated);
    EXPECT_FALSE(b.adapterVoltage);
    EXPECT_FALSE(b.adapterCurrent);
    EXPECT_FALSE(b.adapterName);
}

TEST_F(BatteryManagerTest, PowerSourceListEdgeCases)
{
    auto& m = start();
    QVariantMap second;
    editSources([&](QVariantList& list) {
        QVariantMap ups{{"Type", "UPS"}, {"Current Capacity", qlonglong(5)}};
        second = list[0].toMap();
        second["Current Capacity"] = qlonglong(42);
        second["Is Charging"] = false;
        second["Time to Empty"] = qlonglong(0);
        // A UPS entry, the original battery, a bare number and a second battery at 42 %:
        // non-battery and non-map entries are skipped, and the last battery read sets the state.
        list = {ups, list[0], QVariant(qlonglong(7)), second};
    });
    m.readPowerSource();
    EXPECT_EQ(m.percent(), 42) << "the last internal battery wins";
    EXPECT_FALSE(m.isCharging());
    EXPECT_FALSE(m.minutesRemaining()) << "a time of 0 is unknown";

    editSources([](QVariantList& list) {
        QVariantMap d = list[0].toMap();
        d.remove("Current Capacity");
        // A string where a bool belongs reads as not charging, a missing capacity reads as 0 %,
        // and "Battery Power" means off AC.
        d["Is Charging"] = QString("yes");
        d["Power Source State"] = QString("Battery Power");
        d["Time to Empty"] = qlonglong(-1);
        list = {d};
    });
    m.readPowerSource();
    EXPECT_EQ(m.percent(), 0);
    EXPECT_FALSE(m.isCharging());
    EXPECT_FALSE(m.onAC());
    EXPECT_FALSE(m.minutesRemaining());

    // No snapshot, a list that is no array or is empty: nothing is touched.
    editSources(nullptr);
    m.readPowerSource();
    // i == 0 has no snapshot, i == 1 a list that is a string, i == 2 an empty list. The simulator
    // is moved to 10 %, so a read that got through would show 10, not 80.
    for (int i = 0; i < 3; ++i) {
        auto c = sim::power::controls();
        c.info = i != 0;
        c.list = i == 1 ? std::optional<QVariant>(QVariant(QString("x"))) : std::optional<QVariant>(QVariantList{});
        sim::power::setControls(c);
        sim::battery::setPercent(10);
        m.readPowerSource();
        EXPECT_EQ(m.percent(), 80) << i;
        EXPECT_TRUE(m.hasBattery());
    }
}

TEST_F(BatteryManagerTest, SmartBatteryFallbacks)
{
    auto& m = start();
    struct Case {
        const char* name;
        std::function<void(QVariantMap&)> edit;
        // When set, this replaces "TB0T" before the second read; unset expectations mean the
        // earlier 30.5 °C or 92 % must stay.
        std::optional<QByteArray> tb0t;
        std::optional<double> temperature;
        std::optional<int> health;
    };
    // Temperature is in hundredths of a degree (3050 gives 30.5). "TB0T" is used when Temperature
    // is missing or not an integer, and readings of 0 or 100 are rejected. Health is full over
    // design capacity, rounded and capped at 100: 4025 of 5000 gives 81, 5600 of 5000 gives 100,
    // and a design of 0 gives nothing.
    const Case cases[] = {
        {"Temperature in hundredths", [](QVariantMap& p) { p["Temperature"] = qlonglong(3050); }, {}, 30.5, 92},
        {"TB0T when Temperature is missing", [](QVariantMap& p) { p.remove("Temperature"); }, floatBytes(25.25f),
         25.25, 92},
        {"Temperature of another kind", [](QVariantMap& p) { p["Temperature"] = QString("31"); }, floatBytes(26.0f),
         26.0, 92},
        {"a 2-byte TB0T gives nothing", [](QVariantMap& p) { p.remove("Temperature"); }, QByteArray(2, 0x10),
         std::nullopt, 92},
        {"TB0T at 0", [](QVariantMap& p) { p.remove("Temperature"); }, floatBytes(0.0f), std::nullopt, 92},
        {"TB0T at 100", [](QVariantMap& p) { p.remove("Temperature"); }, floatBytes(100.0f), std::nullopt, 92},
        {"raw max capacity inside BatteryData",
         [](QVariantMap& p) {
             p.remove("NominalChargeCapacity");
             p.remove("AppleRawMaxCapacity");
             p.remove("DesignCapacity");
             QVariantMap data = p["BatteryData"].toMap();
             data["AppleRawMaxCapacity"] = qlonglong(4025); // 80.5 % rounds up
             p["BatteryData"] = data;
         },
         {}, 30.5, 81},
        {"full above design is capped", [](QVariantMap& p) { p["NominalChargeCapacity"] = qlonglong(5600); }, {},
         30.5, 100},
        {"design 0 keeps the health", [](QVariantMap& p) { p["DesignCapacity"] = qlonglong(0); p.remove("BatteryData"); },
         {}, 30.5, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears earlier edits and restores "TB0T", so each case starts from the same reading.
        editProperties(nullptr);
        sim::smc::setValue("TB0T", floatBytes(30.5f));
        m.readSmartBattery(); // back to 30.5 °C and 92 %
        if (c.tb0t)
            sim::smc::setValue("TB0T", *c.tb0t);
        editProperties(c.edit);
        m.readSmartBattery();
        EXPECT_EQ(m.temperature(), c.temperature.value_or(30.5)) << "unknown keeps the last value";
        EXPECT_EQ(m.healthPercent(), c.health.value_or(92));
    }

    editProperties([](QVariantMap& p) { p.remove("CycleCount"); });
    m.readSmartBattery();
    // With CycleCount gone the count is unknown; BatteryData is not consulted for it.
    EXPECT_FALSE(m.cycleCount()) << "no BatteryData fallback for the cycle count";
}

TEST_F(BatteryManagerTest, TelemetryFallbacksAndPublishingOnlyChanges)
{
    auto& m = start();
    editProperties([](QVariantMap& p) {
        p.remove("PowerTelemetryData");
        p["Amperage"] = qlonglong(-1500);
        p["Voltage"] = qlonglong(12000);
        // No telemetry block, so battery power comes from Amperage and Voltage: -1500 mA at 12000
        // mV gives -18 W. Adapter voltage and current are converted from milli-units: 28.0 V and
        // 5.0 A.
        p["AdapterDetails"] = QVariantMap{{"Watts", qlonglong(140)}, {"AdapterVoltage", qlonglong(28000)},
                                          {"Current", qlonglong(5000)}, {"Description", QString("140W")}};
    });
    m.readSmartBattery();
    auto t = m.live().telemetry();
    EXPECT_DOUBLE_EQ(t.batteryPower, -18.0);
    EXPECT_EQ(t.systemLoad, 0);
    EXPECT_EQ(t.adapterPower, 0);
    EXPECT_EQ(t.adapterRated, 140);
    EXPECT_EQ(t.adapterVoltage, 28.0);
    EXPECT_EQ(t.adapterCurrent, 5.0);

    editProperties([](QVariantMap& p) {
        p.remove("AppleRawCurrentCapacity");
        p["FullChargeCapacity"] = QString("4500"); // not an integer: the health's value is used
        p["BatteryData"] = QVariantMap{{"RemainingCapacity", qlonglong(1234)}};
    });
    m.readSmartBattery();
    t = m.live().telemetry();
    // FullChargeCapacity is a string, so the full capacity is the 4600 mAh the health calculation
    // used.
    EXPECT_EQ(t.fullCapacity, 4600);
    // Without AppleRawCurrentCapacity, the remaining capacity comes from BatteryData.
    EXPECT_EQ(t.remainingCapacity, 1234);

    QSignalSpy live(&m.live(), &BatteryLive::changed);
    QSignalSpy manager(&m, &BatteryManager::changed);
    // Two reads of unchanged data emit neither signal: only a change is published.
    m.readSmartBattery();
    m.readSmartBattery();
    EXPECT_EQ(live.count(), 0);
    EXPECT_EQ(manager.count(), 0);
}

TEST_F(BatteryManagerTest, ChargeLimitFromThePlatform)
{
    changeLimitControls([](auto& c) { c.offered = QVariantList{100, 80, 90}; });
    auto& m = start();
    EXPECT_TRUE(m.limitSupported());
    // The offered values are sorted ascending whatever order the platform gives.
    EXPECT_EQ(m.availableLimits(), (std::vector<int>{80, 90, 100}));
    EXPECT_EQ(m.limit(), 100);

    EXPECT_TRUE(m.setLimit(80));
    EXPECT_EQ(m.limit(), 80);
    EXPECT_EQ(sim::chargelimit::limit(), 80);
    sim::chargelimit::setLimit(90); // macOS settles on another value
    // Just before the 1.0 s read-back, the manager still reports the value it set.
    advance(0.9);
    EXPECT_EQ(m.limit(), 80);
    advance(0.1);
    EXPECT_EQ(m.limit(), 90) << "read back 1.0 s later";

    const int calls = sim::chargelimit::setCalls();
    // Values outside the offered range are refused without calling the bridge.
    EXPECT_FALSE(m.setLimit(101));
    EXPECT_FALSE(m.setLimit(-5));
    EXPECT_EQ(sim::chargelimit::setCalls(), calls);
    EXPECT_EQ(m.limit(), 90);

    changeLimitControls([](auto& c) { c.failing << "getMCLLimitWithError:"; });
    sim::chargelimit::setLimit(80);
    m.refresh();
    EXPECT_EQ(m.limit(), 90) << "an unreadable limit keeps the last one";

    QVariantList twenty;
    // Offers 100 down to 5 in steps of 5. Only the 16 values from 25 to 100 are kept, so anything
    // under 25 is dropped.
    for (int i = 20; i >= 1; --i)
        twenty << i * 5;
    changeLimitControls([&](auto& c) { c.offered = twenty; });
    m.refresh();
    EXPECT_EQ(m.availableLimits().size(), 16u);
    EXPECT_EQ(m.availableLimits().front(), 25);
    EXPECT_EQ(m.availableLimits().back(), 100);

    changeLimitControls([](auto& c) { c.supported = false; });
    m.refresh();
    EXPECT_FALSE(m.limitSupported());
    // The last list survives a refresh that reports no support, but setLimit is refused.
    EXPECT_EQ(m.availableLimits().size(), 16u) << "kept while unsupported";
    EXPECT_FALSE(m.setLimit(80));
}

TEST_F(BatteryManagerTest, ChargingStopsAtTheLimit)
{
    auto& m = start();
    ASSERT_TRUE(m.setLimit(85));
    // From 80 % at 1 %/min the battery reaches 85 % within 600 s and then stops charging while
    // staying on AC.
    advance(600);
    EXPECT_EQ(m.percent(), 85);
    EXPECT_FALSE(m.isCharging());
    EXPECT_TRUE(m.onAC());
    EXPECT_EQ(m.explanation(), "Pil %85 sınırında tutuluyor. Mac doğrudan adaptörden çalışıyor, pil dinleniyor.");
}

TEST_F(BatteryManagerTest, HistoryIsSampledEveryMinuteAndSurvivesARestart)
{
    auto& m = start();
    // One sample at start and one a minute after: 8 minutes give 9 samples, and only the tenth
    // writes the file.
    ASSERT_EQ(m.history().size(), 1u) << "one sample at start";
    const QString file = BatteryHistory::defaultPath();
    advance(8 * 60);
    EXPECT_EQ(m.history().size(), 9u);
    EXPECT_FALSE(QFileInfo::exists(file));
    advance(60);
    ASSERT_EQ(m.history().size(), 10u);
    EXPECT_TRUE(QFileInfo::exists(file)) << "written at the tenth sample";
    EXPECT_EQ(m.history().front().percent, 80);
    // 80 % plus 9 minutes at 1 %/min; the dates are 540 s apart.
    EXPECT_EQ(m.history().back().percent, 89);
    EXPECT_EQ(m.history().back().temperature, 30.5);
    EXPECT_DOUBLE_EQ(m.history().back().date - m.history().front().date, 540);

    auto& again = restart();
    // The ten samples from the file, then the new start's sample; index 9 is the file's last.
    ASSERT_EQ(again.history().size(), 11u) << "the ten from the file and the new one";
    EXPECT_EQ(again.history()[9].percent, 89);


    // Started a day later, only the samples of the last 24 hours come back.
    manager.reset();
    // The clock moves with no manager running. Now is 540 + 86100 s after the first sample, so the
    // cut-off is 240 s after it and only the file's samples at 300–540 s survive.
    platform::clock::testing::advance(86400 - 300);
    auto& later = restart();
    ASSERT_EQ(later.history().size(), 6u) << "the newest five of the file and the new one";
    EXPECT_GT(later.history().front().date, platform::clock::wallNow() - 86400);
}

TEST_F(BatteryManagerTest, CorruptHistoryIsKeptAsideAndTheAppStartsEmpty)
{
    const QString file = BatteryHistory::defaultPath();
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A date given as a string makes the file unreadable. It is moved to asidePath and history
        // starts with just the new sample.
        f.write("[{\"date\": \"yesterday\"}]");
    }
    auto& m = start();
    EXPECT_EQ(m.history().size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(BatteryHistory(file).asidePath()));
}

TEST_F(BatteryManagerTest, NoBatteryRecordsNothing)
{
    // A desk with no SMC keys has no battery: no history, temperature or telemetry, and no file
    // even after 10 minutes.
    installDesk(R"({"smc": {"keys": []}})");
    auto& m = start();
    EXPECT_FALSE(m.hasBattery());
    EXPECT_TRUE(m.history().empty());
    EXPECT_FALSE(m.temperature());
    EXPECT_EQ(m.live().telemetry(), BatteryTelemetry());
    EXPECT_EQ(m.explanation(), "Bu Mac'te pil yok.");
    advance(600);
    EXPECT_TRUE(m.history().empty());
    EXPECT_FALSE(QFileInfo::exists(BatteryHistory::defaultPath()));
    EXPECT_TRUE(m.limitSupported()) << "the charge-limit step still runs";
}

TEST_F(BatteryManagerTest, StoredStateIsCheckedAtStart)
{
    // A top-up stored as a string and a calibration with an unknown step are both discarded at
    // start and removed from the store.
    Prefs::d().set("battery.topUp", QString("80"));
    Prefs::d().set("battery.calibration", QByteArray(R"({"step":"dance","savedLimit":80})"));
    auto& m = start();
    EXPECT_FALSE(m.topUpRestoreLimit());
    EXPECT_FALSE(m.calibration());
    EXPECT_FALSE(Prefs::d().object("battery.topUp").isValid());
    EXPECT_FALSE(Prefs::d().object("battery.calibration").isValid());

    // A hold without an end time is due at once: the first refresh ends it.
    manager.reset();
    // The simulator's limit is 100, so reaching 80 can only come from ending the stored hold.
    sim::chargelimit::setLimit(100);
    Prefs::d().set("battery.calibration", QByteArray(R"({"step":"hold","savedLimit":80})"));
    auto& again = restart();
    EXPECT_FALSE(again.calibration());
    EXPECT_FALSE(Prefs::d().object("battery.calibration").isValid());
    EXPECT_EQ(again.limit(), 80);
}

TEST_F(BatteryManagerTest, ShowcaseModeStoresNothing)
{
    ShowcaseMode::setEnabledForTesting(true);
    Prefs::d().set("battery.topUp", QString("stale"));
    auto& m = start();
    // In showcase mode even removing invalid stored state is skipped.
    EXPECT_TRUE(Prefs::d().object("battery.topUp").isValid()) << "not even the clean-up is written";
    ASSERT_TRUE(m.setLimit(80));
    m.startTopUp();
    m.startCalibration();
    EXPECT_EQ(Prefs::d().object("battery.topUp"), QVariant(QString("stale")));
    EXPECT_FALSE(Prefs::d().object("battery.calibration").isValid());
    // Calibration runs in memory though nothing was stored.
    EXPECT_TRUE(m.calibration());
}

TEST_F(BatteryManagerTest, TopUpLiftsTheLimitOnceAndPutsItBack)
{
    auto& m = start();
    m.startTopUp(); // limit 100: nothing to do
    EXPECT_FALSE(m.topUpRestoreLimit());

    ASSERT_TRUE(m.setLimit(80));
    // Lets the 1.0 s read-back after setLimit pass before the top-up reads the limit it will
    // restore.
    advance(1);
    m.startTopUp();
    EXPECT_EQ(m.topUpRestoreLimit(), 80);
    // The limit to restore is stored so a restart can finish the top-up.
    EXPECT_EQ(Prefs::d().object("battery.topUp"), QVariant(qlonglong(80)));
    EXPECT_EQ(m.limit(), 100);
    EXPECT_EQ(m.explanation(), "Pil bir seferliğine %100'e dolduruluyor; dolunca şarj sınırı %80'e geri döner.");

    // It survives a restart, and macOS refusing the limit at the end keeps the user's limit.
    auto& again = restart();
    EXPECT_EQ(again.topUpRestoreLimit(), 80);
    changeLimitControls([](auto& c) { c.failing << "setMCLLimit:error:"; });
    // 20 minutes charge 80 % to 100 %, but the refused set keeps the top-up pending with 80 as the
    // limit to restore.
    advance(20 * 60);
    EXPECT_EQ(again.percent(), 100);
    EXPECT_EQ(again.topUpRestoreLimit(), 80);
    changeLimitControls([](auto& c) { c.failing.clear(); });
    // Once the bridge accepts again, a later refresh within 30 s restores 80 and removes the
    // stored top-up.
    advance(30);
    EXPECT_FALSE(again.topUpRestoreLimit());
    EXPECT_FALSE(Prefs::d().object("battery.topUp").isValid());
    EXPECT_EQ(again.limit(), 80);
    EXPECT_EQ(sim::chargelimit::limit(), 80);
}

TEST_F(BatteryManagerTest, CalibrationRunsAcrossRefreshesAndRestarts)
{
    ASSERT_TRUE(start().setLimit(80));
    manager->startTopUp();
    // The cycle takes over the pending top-up: it saves 80 as the user's limit and the top-up,
    // stored key included, is cleared.
    manager->startCalibration(); // absorbs the top-up
    auto c = manager->calibration();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->step, Step::chargeFull);
    EXPECT_EQ(c->savedLimit, 80);
    EXPECT_FALSE(manager->topUpRestoreLimit());
    EXPECT_FALSE(Prefs::d().object("battery.topUp").isValid());
    EXPECT_EQ(manager->calibrationText(), "Kalibrasyon 1/4: %100'e şarj ediliyor");

    restart();
    // Charging 80 % to 100 % at 1 %/min ends step 1 within these 20 minutes.
    advance(20 * 60);
    EXPECT_EQ(manager->calibration()->step, Step::discharge);
    // No helper on this Mac yet: the request fails and the cycle waits in the discharge step.
    EXPECT_EQ(manager->actionError(), "Yardımcıya bağlanılamadı");
    EXPECT_EQ(manager->calibrationText(), "Kalibrasyon 2/4: %15'e deşarj ediliyor");

    restart();
    EXPECT_EQ(manager->calibration()->step, Step::discharge);
    // Discharge ends at 16 % but not at 17 %.
    sim::battery::setPercent(17);
    advance(30);
    EXPECT_EQ(manager->calibration()->step, Step::discharge);
    sim::battery::setPercent(16);
    advance(30);
    EXPECT_EQ(manager->calibration()->step, Step::rechargeFull);

    restart();
    // 84 minutes of recharge from 16 % reach 100 %; the hold step then gets an end time while the
    // limit stays at 100.
    advance(84 * 60);
    ASSERT_EQ(manager->percent(), 100);
    c = manager->calibration();
    ASSERT_EQ(c->step, Step::hold);
    ASSERT_TRUE(c->holdUntil);
    EXPECT_EQ(manager->limit(), 100);

    restart();
    // The hold ends between 3500 s and 3600 s after the restart; the cycle is then removed from
    // the store and 80 is back on both sides.
    advance(3500);
    EXPECT_TRUE(manager->calibration());
    advance(100);
    EXPECT_FALSE(manager->calibration());
    EXPECT_FALSE(Prefs::d().object("battery.calibration").isValid());
    EXPECT_EQ(manager->limit(), 80);
    EXPECT_EQ(sim::chargelimit::limit(), 80);
}

TEST_F(BatteryManagerTest, StoppingMidWayRestoresTheUsersLimit)
{
    auto& m = start();
    ASSERT_TRUE(m.setLimit(85));
    m.startCalibration();
    // A running cycle raises the limit to 100; stopping it puts 85 back at once without creating a
    // top-up.
    EXPECT_EQ(m.limit(), 100);
    m.stopCalibration();
    EXPECT_FALSE(m.calibration());
    EXPECT_EQ(m.limit(), 85);
    EXPECT_FALSE(m.topUpRestoreLimit());

    // macOS refusing the limit at that moment: it is put back when the battery is full instead.
    m.startCalibration();
    changeLimitControls([](auto& c) { c.failing << "setMCLLimit:error:"; });
    m.stopCalibration();
    EXPECT_FALSE(m.calibration());
    // The refused restore becomes a top-up whose limit to restore is 85, and it finishes once the
    // battery is full.
    EXPECT_EQ(m.topUpRestoreLimit(), 85);
    changeLimitControls([](auto& c) { c.failing.clear(); });
    advance(20 * 60);
    EXPECT_EQ(m.limit(), 85);
    EXPECT_FALSE(m.topUpRestoreLimit());
}

// Stopping a cycle while macOS refuses the limit, with a store found over its bound that takes
// no growth: the top-up that would put the limit back is not stored, so the stored cycle, which
// holds the limit, stays until the limit is back.
TEST_F(BatteryManagerTest, StoppingACycleKeepsItStoredUntilTheLimitIsBack)
{
    auto& m = start();
    ASSERT_TRUE(m.setLimit(85));
    m.startCalibration();
    ASSERT_TRUE(m.calibration());

    // The store as another writer left it, past the bound: it may shrink but not grow.
    auto& store = Prefs::d();
    // Flushes so the file holds the current store before bytes are inserted after the dictionary's
    // opening.
    store.flush();
    QFile file(store.storePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    const QByteArray head = "{\"type\":\"dictionary\",\"value\":{";
    ASSERT_TRUE(bytes.startsWith(head));
    // Adds a string of kMaxFileBytes, so the reloaded store is over its bound and can only shrink.
    bytes.insert(head.size(), "\"filler\":{\"type\":\"string\",\"value\":\""
                                  + QByteArray(platform::UserDefaults::kMaxFileBytes, 'x') + "\"},");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    store.reload();
    ASSERT_TRUE(store.object("battery.calibration").isValid());

    changeLimitControls([](auto& c) { c.failing << "setMCLLimit:error:"; });
    m.stopCalibration();
    EXPECT_FALSE(m.calibration());
    EXPECT_EQ(m.topUpRestoreLimit(), 85) << "put back when full, by this run";
    // The top-up could not be stored, since it would grow the store, so it lives only in this run.
    EXPECT_FALSE(store.object("battery.topUp").isValid());
    EXPECT_TRUE(store.object("battery.calibration").isValid()) << "the limit's only stored copy went";

    // A restart resumes the cycle kept, which ends with the limit.
    restart();
    ASSERT_TRUE(manager->calibration());
    EXPECT_EQ(manager->calibration()->savedLimit, 85);

    // Stopped again, and the limit back once the battery is full: the cycle kept goes with it.
    manager->stopCalibration();
    EXPECT_EQ(manager->topUpRestoreLimit(), 85);
    changeLimitControls([](auto& c) { c.failing.clear(); });
    // 30 minutes reach full charge: 85 is restored and the stored cycle goes too, which makes the
    // next restart start with no cycle.
    advance(30 * 60);
    EXPECT_EQ(manager->limit(), 85);
    EXPECT_FALSE(manager->topUpRestoreLimit());
    EXPECT_FALSE(store.object("battery.calibration").isValid());
    restart();
    EXPECT_FALSE(manager->calibration());
    EXPECT_EQ(manager->limit(), 85);
}

// A step the full settings store refuses still moves the cycle on, and says it was not saved;
// the stored cycle keeps the person's limit, so a restart resumes it and ends with that limit.
TEST_F(BatteryManagerTest, ACycleStepTheFullStoreRefusesGoesOnAndTheUsersLimitIsKept)
{
    ASSERT_TRUE(start().setLimit(80));
    manager->startCalibration();
    advance(20 * 60);
    ASSERT_EQ(manager->calibration()->step, Step::discharge);

    auto& store = Prefs::d();
    // Creating the key first makes storedBytes include its own overhead, so the padding brings the
    // store to exactly kMaxFileBytes.
    store.set("filler", QString());
    store.set("filler", QString(platform::UserDefaults::kMaxFileBytes - store.storedBytes(), u'x'));
    const QVariant stored = store.object("battery.calibration");
    sim::battery::setPercent(16);
    // The step moves on in memory, but storing it fails and is reported through settingsError.
    advance(30);
    EXPECT_EQ(manager->calibration()->step, Step::rechargeFull);
    EXPECT_EQ(manager->settingsError(), "Ayar kaydedilemedi: ayarlar dosyası en büyük boyutunda.");
    EXPECT_EQ(store.object("battery.calibration"), stored) << "the step before stays stored, with the limit 80";

    // A restart resumes the cycle stored.
    sim::battery::setPercent(16);
    restart();
    ASSERT_TRUE(manager->calibration());
    EXPECT_EQ(manager->calibration()->savedLimit, 80);
    // Frees space so the later steps can be stored again.
    store.remove("filler");
    advance(84 * 60);
    EXPECT_EQ(manager->calibration()->step, Step::hold);
    EXPECT_FALSE(manager->settingsError()) << "a later step stored clears it";
    // The hour of hold plus a minute to spare; the cycle ends with the user's 80.
    advance(3600 + 60);
    EXPECT_FALSE(manager->calibration());
    EXPECT_EQ(manager->limit(), 80);
    EXPECT_EQ(sim::chargelimit::limit(), 80);
}

TEST_F(BatteryManagerTest, OpensTheSystemBatterySettings)
{
    // Clears what was recorded, so only this call's URL is checked.
    sim::systemsettings::clear();
    BatteryManager::openSystemBatterySettings();
    EXPECT_EQ(sim::systemsettings::opened(),
              QStringList{"x-apple.systempreferences:com.apple.Battery-Settings.extension"});
}

} // namespace
