/*
 * Checks how AutomationManager applies KVM profiles when a monitor is switched to this machine. It
 * covers the delay of about two seconds after the display list reports the monitor, the DDC writes
 * that result, output adoption on a retry schedule, moving sound to the built-in speakers on
 * switching away, profile choice, changes made during the delay, and a monitor already present at
 * startup. The fixture class adds helpers over the simulated monitors' transfer logs, the recorded
 * events and the shared audio simulation. Tests toggle monitors with kvm() and measure time from
 * reportedAt, read after that call. Each case with several passes calls TearDown() and SetUp()
 * between passes to start from a fresh world.
 */
#include "AutomationTest.h"

#include "platform/Audio.h"
#include "platform/sim/Monitor.h"
#include "platform/sim/SimAudio.h"
#include "platform/sim/ChargeLimit.h"

namespace {

namespace pa = platform::audio;

class AutomationApplyTest : public AutomationTest {
protected:
    // The shared simulation the audio manager also talks to, so device and default changes here
    // reach it.
    static sim::AudioSystem& sound() { return sim::AudioSystem::shared(); }
    static QString defaultOutputUID() { return sound().defaultDeviceUID(pa::kHardwareDefaultOutputDevice); }

    struct Write {
        double time;
        int value;
    };
    // Each write with the time it reached the monitor.
    static std::vector<Write> writesOf(uint32_t id, uint8_t code)
    {
        std::vector<Write> out;
        // Only 6-byte write transfers that start with 0x84 and carry the given code in byte 2 are
        // kept. The value is big-endian from bytes 3 and 4; for example 0x00 0x1E gives 30.
        for (const auto& t : world().monitor(id)->transfers())
            if (t.write && t.bytes.size() == 6 && uint8_t(t.bytes[0]) == 0x84 && uint8_t(t.bytes[2]) == code)
                out.push_back({t.time, uint8_t(t.bytes[3]) << 8 | uint8_t(t.bytes[4])});
        // Keeps matching transfers 0, 2, 4 and so on, so each pair counts once.
        std::vector<Write> writes;
        for (size_t i = 0; i < out.size(); i += 2)
            writes.push_back(out[i]);
        return writes;
    }
    // Seconds from the last reported display change to the event, or none.
    std::optional<double> eventAfterReport(const QString& message) const
    {
        // Finds the first event at or after reportedAt whose text ends with " · " and the message.
        for (const auto& [time, text] : events)
            if (time >= reportedAt && text.endsWith(" · " + message))
                return time - reportedAt;
        return std::nullopt;
    }
    void waitUntil(double time)
    {
        // Advances to an absolute clock time. The max keeps a time already passed from giving a
        // negative advance.
        advance(std::max(0.0, time - platform::clock::now()));
        settle();
    }
    static void clearTransfers()
    {
        // Monitors 2 and 3 are the ones these tests write to.
        for (uint32_t id : {2u, 3u})
            world().monitor(id)->clearTransfers();
    }
    QString keyOf(uint32_t id) const
    {
        // Profiles match monitors by key, so the key comes from the live display list. An offline
        // id fails the test and returns an empty key.
        for (const DisplayInfo& d : display->displays())
            if (d.id == id)
                return d.key;
        ADD_FAILURE() << "display " << id << " is offline";
        return {};
    }
    KVMProfile profileFor(uint32_t id, const QString& name = "Masa") const
    {
        KVMProfile p;
        p.id = QUuid::createUuid();
        p.name = name;
        p.displayKey = keyOf(id);
        p.displayName = id == 2 ? "Lumera 27Q" : "Lumera 24F";
        return p;
    }
    static sim::DeskAudioDevice lateSpeaker()
    {
        // A USB output with a single volume element at 0.5, absent from the default desk, so tests
        // can make it appear late.
        sim::DeskAudioDevice d;
        d.id = 70;
        d.uid = "Late-Speaker";
        d.name = "Geç Hoparlör";
        d.transport = "usb ";
        d.output.present = true;
        d.output.buffers = {2};
        d.output.volume = sim::DeskAudioVolume{};
        d.output.volume->elements = {0};
        d.output.volume->value = 0.5;
        return d;
    }
};

TEST_F(AutomationApplyTest, ASwitchToThisMacAppliesTheProfileTwoSecondsLaterInOrder)
{
    start();
    const auto& modes = display->modes();
    // Picks any mode other than the current one, so applying it is visible.
    const auto other = std::find_if(modes.begin(), modes.end(),
                                    [&](const DisplayModeOption& m) { return m.id != display->currentModeID(); });
    ASSERT_NE(other, modes.end());
    const DisplayModeOption target = *other;

    KVMProfile p = profileFor(2);
    p.modeID = target.id;
    p.brightness = 30;
    p.dimming = 80;
    p.inputSource = 0x11;
    p.smoothScroll = false;
    p.reverseScroll = false;
    p.chargeLimit = 80;
    p.inputUID = "USB-Headset";
    p.audioUID = "HDMI-Monitor-Audio";
    p.volume = 40;
    // The monitor is reported away first, so the later connect counts as a switch to this machine.
    kvm({2}, false);
    automation->setProfiles({p});

    // Selecting monitor 3 means the apply has to reselect monitor 2, as checked below.
    display->setSelectedID(3);
    settle();
    clearTransfers();
    kvm({2}, true);
    const double t = reportedAt;
    wait(3.0);

    // Two seconds after the display list reported the monitor; the DDC/CI channel then needs a
    // moment for the selection's readings before the write goes out (its transfers move the
    // shared clock from the DDC queue, so how far it moves meanwhile varies from run to run).
    const auto applied = eventAfterReport("“Masa” uygulandı");
    ASSERT_TRUE(applied);
    EXPECT_GE(*applied, 2.0);
    EXPECT_LT(*applied, 3.0);
    const auto brightness = writesOf(2, 0x10);
    // Exactly one brightness write of 30 reached monitor 2, between 2 and 3 s after the report.
    ASSERT_EQ(brightness.size(), 1u);
    EXPECT_EQ(brightness[0].value, 30);
    EXPECT_GE(brightness[0].time, t + 2.0);
    EXPECT_LT(brightness[0].time, t + 3.0);
    EXPECT_EQ(display->selectedID(), 2u);
    EXPECT_EQ(display->currentModeID(), target.id);
    EXPECT_EQ(DisplayManager::option(platform::displays::currentMode(2)).id, target.id);
    EXPECT_EQ(setsOf(2, 0x10), std::vector<int>{30});
    EXPECT_EQ(world().monitor(2)->vcp(0x60)->value, 0x11);
    EXPECT_EQ(display->softwareBrightness(), 80);
    EXPECT_FALSE(scroll->smoothEnabled());
    EXPECT_FALSE(scroll->reverseEnabled());
    ASSERT_TRUE(battery->limitSupported());
    EXPECT_EQ(sim::chargelimit::limit(), 80);
    EXPECT_EQ(sound().defaultDeviceUID(pa::kHardwareDefaultInputDevice), "USB-Headset");
    EXPECT_EQ(defaultOutputUID(), "HDMI-Monitor-Audio");
    EXPECT_NEAR(audio->level().volume(), 40, 0.01);
    // Monitor 3 received no writes, since the profile belongs to monitor 2.
    EXPECT_TRUE(setsOf(3, 0x10).empty());
    EXPECT_EQ(lastMessage(), "“Masa” uygulandı");
}

TEST_F(AutomationApplyTest, TheOutputIsAdoptedOnTheRetryScheduleAndGivenUpAfterEightTries)
{
    struct Case {
        double appearsAfter;          // seconds after the first try
        std::optional<double> adoptedAt;
    };
    // appearsAfter is when the speaker shows up and adoptedAt is when it becomes the default. A
    // device present at once is adopted on the first try. Appearing at 4.0 or 10.4 waits for the
    // tries at 4.5 and 10.5, and appearing at 10.6 is after the last try.
    const Case cases[] = {{0.0, 0.0}, {4.0, 4.5}, {10.4, 10.5}, {10.6, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appearsAfter);
        start();
        KVMProfile p = profileFor(2);
        p.audioUID = "Late-Speaker";
        p.volume = 25;
        if (c.appearsAfter == 0.0)
            sound().addDevice(lateSpeaker());
        automation->apply(p);
        EXPECT_EQ(lastMessage(), "“Masa” uygulandı");
        double t = 0;
        // Adoption during apply() itself counts as time 0.
        std::optional<double> adopted = defaultOutputUID() == "Late-Speaker" ? std::optional<double>(0) : std::nullopt;
        while (t < 13.0 && !adopted) {
            const double step = 0.1;
            // Adds the speaker in the 0.1 s slice that contains appearsAfter. The 1e-9 absorbs the
            // drift of summing 0.1 repeatedly.
            if (c.appearsAfter > t && c.appearsAfter <= t + step + 1e-9)
                sound().addDevice(lateSpeaker());
            advance(step);
            t += step;
            if (defaultOutputUID() == "Late-Speaker")
                adopted = t;
        }
        if (c.adoptedAt) {
            ASSERT_TRUE(adopted);
            EXPECT_NEAR(*adopted, *c.adoptedAt, 0.05);
            processEvents();
            // Once adopted, the profile's volume of 25 is applied to that output.
            EXPECT_NEAR(audio->level().volume(), 25, 0.01);
        } else {
            EXPECT_FALSE(adopted);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(AutomationApplyTest, VolumeWithoutAnOutputSetsTheCurrentOneAndAnOfflineMonitorChangesNothing)
{
    start();
    KVMProfile p = profileFor(2);
    p.volume = 30;
    // A volume without an audio UID is applied to whatever output is already the default, which
    // stays unchanged.
    const QString before = defaultOutputUID();
    automation->apply(p);
    EXPECT_NEAR(audio->level().volume(), 30, 0.01);
    EXPECT_EQ(defaultOutputUID(), before);

    kvm({2}, false);
    p.brightness = 10;
    p.volume = 70;
    clearTransfers();
    // With the monitor offline the apply only reports it. Neither the volume nor any monitor
    // changes.
    automation->apply(p);
    settle();
    EXPECT_EQ(lastMessage(), "“Masa”: Lumera 27Q bağlı değil");
    EXPECT_NEAR(audio->level().volume(), 30, 0.01);
    EXPECT_TRUE(setsOf(3, 0x10).empty());
}

TEST_F(AutomationApplyTest, SwitchingAwayMovesTheSoundToTheBuiltInSpeakersOnlyWhenAsked)
{
    for (bool restore : {true, false}) {
        SCOPED_TRACE(restore);
        start();
        KVMProfile p = profileFor(2);
        p.restoreBuiltinAudio = restore;
        automation->setProfiles({p});
        wait(2.0);
        ASSERT_TRUE(audio->setDefaultOutput("HDMI-Monitor-Audio"));
        // The alert output is also moved to HDMI so its return to the speakers can be checked.
        sound().setDefaultDevice(pa::kHardwareDefaultSystemOutputDevice, "HDMI-Monitor-Audio");
        const auto event = automation->lastEvent();

        kvm({2}, false);
        if (restore) {
            EXPECT_EQ(defaultOutputUID(), "BuiltInSpeakerDevice");
            EXPECT_EQ(sound().defaultDeviceUID(pa::kHardwareDefaultSystemOutputDevice), "BuiltInSpeakerDevice");
            EXPECT_EQ(audio->defaultOutput()->uid, "BuiltInSpeakerDevice");
            EXPECT_EQ(lastMessage(), "Lumera 27Q ayrıldı, ses dahili hoparlöre alındı");
        } else {
            EXPECT_EQ(defaultOutputUID(), "HDMI-Monitor-Audio");
            EXPECT_EQ(sound().defaultDeviceUID(pa::kHardwareDefaultSystemOutputDevice), "HDMI-Monitor-Audio");
            // Without restoreBuiltinAudio nothing moves and no event is recorded.
            EXPECT_EQ(automation->lastEvent(), event);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(AutomationApplyTest, OnlyTheFirstEnabledProfileOfAMonitorIsApplied)
{
    start();
    KVMProfile off = profileFor(2, "Kapalı");
    off.enabled = false;
    off.brightness = 11;
    KVMProfile first = profileFor(2, "Birinci");
    first.brightness = 22;
    KVMProfile second = profileFor(2, "İkinci");
    second.brightness = 33;
    // The disabled profile comes first in the list, yet the first enabled one is applied and the
    // third is ignored.
    automation->setProfiles({off, first, second});
    kvm({2}, false);
    clearTransfers();
    kvm({2}, true);
    waitUntil(reportedAt + 2.5);
    EXPECT_EQ(setsOf(2, 0x10), std::vector<int>{22});
    EXPECT_EQ(lastMessage(), "“Birinci” uygulandı");
    // The brightness again two seconds later.
    const double t = reportedAt;
    wait(3.0);
    const auto writes = writesOf(2, 0x10);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].value, 22);
    // Not before; how late depends on the simulated bus, whose transfers move the clock on.
    EXPECT_GE(writes[1].time, t + 4.0);
}

TEST_F(AutomationApplyTest, NothingIsAppliedWhileAutomationIsOffOrInShowcase)
{
    for (bool showcase : {false, true}) {
        SCOPED_TRACE(showcase);
        start();
        KVMProfile p = profileFor(2);
        p.brightness = 22;
        automation->setProfiles({p});
        // The first pass turns automation off; the second leaves it on but enables showcase mode.
        automation->setEnabled(showcase);
        ShowcaseMode::setEnabledForTesting(showcase);
        kvm({2}, false);
        clearTransfers();
        kvm({2}, true);
        // Even with nothing applied, the monitor is tracked as connected.
        EXPECT_EQ(automation->connected()->count(keyOf(2)), 1u);
        wait(3.0);
        automation->setEnabled(true); // the monitor is already known as connected
        wait(3.0);
        ShowcaseMode::setEnabledForTesting(std::nullopt);
        // Neither turning automation on later nor waiting brings a late apply, since no new
        // connection is seen.
        EXPECT_TRUE(setsOf(2, 0x10).empty());
        EXPECT_FALSE(automation->lastEvent());
        TearDown();
        SetUp();
    }
}

TEST_F(AutomationApplyTest, ChangesDuringTheDelayAreHonoured)
{
    struct Case {
        const char* what;
        std::function<void(AutomationManager&, const KVMProfile&)> change;
        std::vector<int> sent;
    };
    // Each change is made 1.5 s after the report, before the apply. An edit sends its new value,
    // while deletion or switching off cancels. The pending apply uses the profile as it stands at
    // the end of the delay.
    const Case cases[] = {
        {"edited", [](AutomationManager& m, KVMProfile p) { p.brightness = 44; m.update(p); }, {44}},
        {"deleted", [](AutomationManager& m, const KVMProfile& p) { m.remove(p); }, {}},
        {"profile switched off", [](AutomationManager& m, KVMProfile p) { p.enabled = false; m.update(p); }, {}},
        {"automation switched off", [](AutomationManager& m, const KVMProfile&) { m.setEnabled(false); }, {}},
        {"nothing", [](AutomationManager&, const KVMProfile&) {}, {22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        KVMProfile p = profileFor(2);
        p.brightness = 22;
        automation->setProfiles({p});
        wait(4.0);
        kvm({2}, false);
        clearTransfers();
        kvm({2}, true);
        waitUntil(reportedAt + 1.5);
        ASSERT_TRUE(setsOf(2, 0x10).empty());
        c.change(*automation, p);
        waitUntil(reportedAt + 2.5);
        EXPECT_EQ(setsOf(2, 0x10), c.sent);
        TearDown();
        SetUp();
    }
}

TEST_F(AutomationApplyTest, TwoMonitorsInOneSwitchEachGetTheirOwnValues)
{
    start();
    KVMProfile a = profileFor(2, "Sol");
    a.brightness = 30;
    // Each profile names an input the monitor does not show at the time, so the input change can
    // be seen.
    a.inputSource = 0x12; // each monitor away from the input it shows
    KVMProfile b = profileFor(3, "Sağ");
    b.brightness = 70;
    b.inputSource = 0x0F;
    automation->setProfiles({a, b});
    wait(4.0);
    kvm({2, 3}, false);
    clearTransfers();
    kvm({2, 3}, true);
    waitUntil(reportedAt + 2.5);
    // One switch covering both monitors writes each its own profile's brightness and input.
    EXPECT_EQ(setsOf(2, 0x10), std::vector<int>{30});
    EXPECT_EQ(setsOf(3, 0x10), std::vector<int>{70});
    EXPECT_EQ(world().monitor(2)->vcp(0x60)->value, 0x12);
    EXPECT_EQ(world().monitor(3)->vcp(0x60)->value, 0x0F);
}

} // namespace

namespace {

TEST_F(AutomationApplyTest, AMonitorAlreadyThereAtStartIsAppliedTwoSecondsLater)
{
    // The key as the display list will name monitor 2.
    display = std::make_unique<DisplayManager>();
    settle();
    KVMProfile p = profileFor(2, "Açılış");
    p.brightness = 45;
    // The manager is dropped and the profile stored as a raw JSON array before start(), so it is
    // loaded at startup.
    display.reset();
    storeRaw("kvm.profiles", "[" + QJsonDocument(p.toJson().toObject()).toJson(QJsonDocument::Compact) + "]");
    clearTransfers();

    start();
    const double t = reportedAt;
    wait(3.0);
    const auto applied = eventAfterReport("“Açılış” uygulandı");
    ASSERT_TRUE(applied);
    EXPECT_GE(*applied, 2.0);
    // A monitor already connected at startup is applied between 2.0 and 2.5 s after the first
    // report.
    EXPECT_LT(*applied, 2.5);
    ASSERT_FALSE(writesOf(2, 0x10).empty());
    EXPECT_EQ(writesOf(2, 0x10)[0].value, 45);
    EXPECT_GE(writesOf(2, 0x10)[0].time, t + 2.0);
}

} // namespace
