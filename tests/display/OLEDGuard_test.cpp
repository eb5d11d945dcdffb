/*
 * Drives OLEDGuard through the simulated Mac, session and audio system on the test's virtual
 * clock. The tests cover the idle checks that start the blackout, the cover windows, what
 * activation changes and its end restores, the inputs and screen changes that end it, and the
 * audio it rests while everything is silent. Each test builds the managers with make(), which
 * wires the guard to the fixture's display and audio and to its own application-audio and sleep
 * managers. TearDown drops them in reverse order before the base fixture tears down the rest.
 */
#include "audio/AudioTestSupport.h"

#include "app/Prefs.h"
#include "app/SleepManager.h"
#include "audio/AppAudioManager.h"
#include "display/OLEDGuard.h"
#include "platform/Windowing.h"
#include "platform/sim/Mac.h"
#include "platform/sim/EventSystem.h"
#include "platform/sim/Session.h"
#include "showcase/ShowcaseMode.h"

namespace {

namespace win = platform::windowing;
// The output made default in the audio tests; its monitor answers DDC volume, which the audio
// tests assert before relying on it.
constexpr const char* kHdmi = "HDMI-Monitor-Audio";
constexpr uint32_t kMusic = 110; // Müzik, pid 610, playing on the default desk
// The assertion name given to the session's other processes; the guard's own keep-display-on, set
// through SleepManager, must not count towards it.
const QString kDisplayAssertion = "PreventUserIdleDisplaySleep";

class OLEDTest : public AudioTest {
protected:
    // The guard is constructed from apps and sleep, so it goes before them, and all three go
    // before the base fixture's teardown.
    void TearDown() override
    {
        guard.reset();
        apps.reset();
        sleep.reset();
        AudioTest::TearDown();
    }
    // Builds the audio fixture from audioSection, then the managers the guard needs, the guard
    // last since it is constructed from the others.
    void make(const QByteArray& audioSection = {})
    {
        start(audioSection);
        apps = std::make_unique<AppAudioManager>(*audio);
        sleep = std::make_unique<SleepManager>();
        guard = std::make_unique<OLEDGuard>(*display, *audio, *apps, *sleep);
    }
    // Input from the user after the grace period, to another application.
    void afterGrace() { advance(OLEDGuard::kGrace + 0.1); }
    // Returns whether the simulated session delivered the event, false when the guard swallowed
    // it; events are processed before returning so the guard has already reacted.
    bool input(uint32_t type, bool toThisApp = false, std::optional<QPointF> at = std::nullopt)
    {
        const bool delivered = session.input(type, toThisApp, at);
        processEvents();
        return delivered;
    }
    sim::Displays::Keyboard keyboard() const { return sim::Mac::shared().displays().keyboard(); }

    sim::Session& session = sim::Session::shared();
    std::unique_ptr<AppAudioManager> apps;
    std::unique_ptr<SleepManager> sleep;
    std::unique_ptr<OLEDGuard> guard;
};

TEST_F(OLEDTest, StartsAfterTheIdleMinutesUnlessAnotherProcessKeepsTheDisplayOn)
{
    struct Case {
        const char* what;
        bool ownDisplayAssertion;
        int others;
        sim::Session::StatusQuery query;
        bool starts;
    };
    using Q = sim::Session::StatusQuery;
    const Case cases[] = {
        {"nobody keeps the display on", false, 0, Q::ok, true},
        {"our own keep-display-on does not count", true, 0, Q::ok, true},
        {"a video player does", false, 1, Q::ok, false},
        {"ours and one more", true, 1, Q::ok, false},
        {"a failed query counts as nobody", false, 1, Q::fails, true},
        {"a malformed answer counts as nobody", false, 1, Q::malformed, true},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh desk and guard, so a blackout or assertion from one case
        // cannot carry into the next.
        installDesk(sim::Desk::defaultJson());
        // Dropped before make() replaces the objects it was constructed from.
        guard.reset();
        make();
        sleep->setKeepDisplayOn(c.ownDisplayAssertion);
        session.setOtherAssertions(kDisplayAssertion, c.others);
        session.setStatusQuery(c.query);
        guard->setIdleMinutes(2);
        advance(105); // seven checks, 105 s idle
        EXPECT_FALSE(guard->isActive()) << c.what;
        advance(15); // the check that sees the two minutes
        EXPECT_EQ(guard->isActive(), c.starts) << c.what;
        guard->deactivate();
    }
}

TEST_F(OLEDTest, IdleMinutesArmPersistAndRestartTheCycle)
{
    make();
    EXPECT_FALSE(guard->isChecking()) << "off by default";
    guard->setIdleMinutes(1);
    EXPECT_TRUE(guard->isChecking());
    EXPECT_EQ(Prefs::d().object("oled.idleMinutes").toInt(), 1);

    advance(50);
    session.input(win::kKeyDown); // the user is back before the minute is up
    advance(59);
    guard->setIdleMinutes(1); // restarts the 15 s cycle: next check at +15 s
    // Worked timing: the key at 50 s leaves 59 s of idle at the restart; the check is not due at
    // +14 s, and the one at +15 s sees 74 s, past the minute.
    advance(14);
    EXPECT_FALSE(guard->isActive());
    advance(1);
    EXPECT_TRUE(guard->isActive());
    guard->deactivate();

    guard->setIdleMinutes(0);
    EXPECT_FALSE(guard->isChecking());
    // Even an enormous idle time starts nothing once the minutes are zero.
    session.setSecondsSinceInput(1e9);
    advance(60);
    EXPECT_FALSE(guard->isActive());
    guard->setIdleMinutes(std::numeric_limits<int>::max());
    advance(30);
    EXPECT_FALSE(guard->isActive()) << "too large a value never triggers";

    // In the showcase mode the value still arms the running guard but is kept out of Prefs.
    ShowcaseMode::setEnabledForTesting(true);
    guard->setIdleMinutes(5);
    EXPECT_NE(Prefs::d().object("oled.idleMinutes").toInt(), 5) << "not persisted in the showcase mode";
    EXPECT_TRUE(guard->isChecking());

    // A new guard reads the stored value.
    ShowcaseMode::setEnabledForTesting(false);
    guard->setIdleMinutes(3);
    guard = std::make_unique<OLEDGuard>(*display, *audio, *apps, *sleep);
    EXPECT_EQ(guard->idleMinutes(), 3);
}

TEST_F(OLEDTest, BlackoutCoversEveryScreenAndTheFirstRealInputRestoresEverything)
{
    make();
    // Values the blackout overrides and its end must bring back.
    sim::Mac::shared().displays().setKeyboard({.level = 0.6, .autoBrightness = true});
    session.setFrontmost(610);
    sim::Mac::shared().displays().setPointer({700, 400});

    guard->activate();
    ASSERT_TRUE(guard->isActive());
    const auto screens = platform::screens::screens();
    ASSERT_EQ(guard->windows().size(), screens.size());
    // Expected frames of the default desk's screens, in the order platform::screens::screens()
    // returns them.
    const QList<QRect> frames{{0, 0, 1512, 982}, {1512, -98, 1920, 1080}, {3432, 0, 2560, 1440}};
    for (size_t i = 0; i < screens.size(); ++i) {
        EXPECT_EQ(guard->windows()[i]->geometry(), frames[int(i)]);
        EXPECT_TRUE(guard->windows()[i]->isVisible());
    }
    // The covers sit at the shielding level on every space, out of the window cycle, and the
    // pointer may be hidden while another application is active.
    int covers = 0;
    for (const win::AppWindow& w : win::appWindows()) {
        if (w.className != "BlackoutWindow")
            continue;
        ++covers;
        EXPECT_EQ(w.level, win::shieldingWindowLevel());
        EXPECT_EQ(w.collectionBehavior, 0x151u);
    }
    EXPECT_EQ(covers, int(screens.size()));
    EXPECT_EQ(session.connectionProperties(), (std::map<QString, bool>{{"SetsCursorInBackground", true}}));
    EXPECT_EQ(guard->windows()[0]->windowOpacity(), 0.0);
    // The covers fade in from fully transparent over kFadeIn.
    advance(OLEDGuard::kFadeIn + 0.05);
    EXPECT_EQ(guard->windows()[0]->windowOpacity(), 1.0);
    EXPECT_EQ(session.cursorHideCount(), 1);
    EXPECT_EQ(keyboard().level, 0.0);
    EXPECT_FALSE(keyboard().autoBrightness);
    EXPECT_EQ(session.frontmost(), platform::apps::currentProcessID());
    EXPECT_EQ(session.monitorCount(), 2);

    // A second activate neither hides the pointer again nor adds windows.
    guard->activate(); // changes nothing
    EXPECT_EQ(session.cursorHideCount(), 1);
    EXPECT_EQ(guard->windows().size(), screens.size());

    QPointer<BlackoutWindow> first = guard->windows()[0].data();
    afterGrace();
    // Drift is measured from the pointer's place at activation, (700, 400). Four points each way
    // is about 5.7, below the threshold, so the move is swallowed; five each way is about 7.1 and
    // ends the blackout.
    EXPECT_FALSE(input(win::kMouseMoved, false, QPointF(704, 404))) << "5.7 points of drift";
    EXPECT_TRUE(guard->isActive());
    input(win::kMouseMoved, false, QPointF(705, 405)); // 7.1 points
    EXPECT_FALSE(guard->isActive());
    EXPECT_TRUE(guard->windows().empty());
    // The window may already be deleted, which the QPointer shows as null; otherwise it must at
    // least be hidden.
    EXPECT_TRUE(!first || !first->isVisible());
    EXPECT_EQ(session.cursorHideCount(), 0);
    EXPECT_FLOAT_EQ(keyboard().level, 0.6);
    EXPECT_TRUE(keyboard().autoBrightness);
    EXPECT_EQ(session.frontmost(), 610);
    EXPECT_EQ(session.monitorCount(), 0);

    guard->deactivate(); // the pointer is never shown twice
    EXPECT_EQ(session.cursorHideCount(), 0);
}

TEST_F(OLEDTest, WatchedInputEndsItAfterTheGraceAndIsSwallowedMeanwhile)
{
    struct Case {
        uint32_t type;
        bool toThisApp;
        bool ends;
    };
    // Every watched kind ends the blackout whichever application it was headed for; a key release
    // never does.
    const Case cases[] = {
        {win::kLeftMouseDown, false, true}, {win::kRightMouseDown, true, true},  {win::kOtherMouseDown, false, true},
        {win::kKeyDown, true, true},        {win::kFlagsChanged, false, true},   {win::kSystemDefined, false, true},
        {win::kScrollWheel, true, true},    {win::kLeftMouseDragged, false, true}, {win::kKeyUp, false, false},
        {win::kKeyUp, true, false},
    };
    make();
    for (const Case& c : cases) {
        guard->activate();
        EXPECT_FALSE(input(win::kLeftMouseDown, true)) << "swallowed during the grace";
        input(c.type, c.toThisApp);
        EXPECT_TRUE(guard->isActive()) << "ignored during the grace, type " << c.type;
        afterGrace();
        input(c.type, c.toThisApp); // a drag moves no pointer: no drift threshold
        EXPECT_EQ(guard->isActive(), !c.ends) << "type " << c.type;
        guard->deactivate();
    }
    EXPECT_TRUE(input(win::kLeftMouseDown, true)) << "after the blackout the application gets its clicks";
}

TEST_F(OLEDTest, ARefusedMonitorIsLeftOutAndTheOtherStillEndsIt)
{
    make();
    session.refuseNextMonitors(1); // the global one
    guard->activate();
    EXPECT_EQ(session.monitorCount(), 1);
    afterGrace();
    // The key goes to this application, and the one monitor that was installed still sees it.
    input(win::kKeyDown, true);
    EXPECT_FALSE(guard->isActive());
}

TEST_F(OLEDTest, AHardwareEventFromTheEventServerEndsItAndResetsTheIdleTime)
{
    make();
    session.setSecondsSinceInput(600);
    guard->activate();
    afterGrace();
    // A scroll arriving through the event-server path rather than the session's input, with 600 s
    // of idle beforehand.
    sim::EventSystem::shared().deliver(platform::events::Event(platform::events::kTypeScrollWheel));
    processEvents();
    EXPECT_FALSE(guard->isActive());
    EXPECT_LT(session.secondsSinceInput(), 1.0);
}

TEST_F(OLEDTest, ScreenChangesEndIt)
{
    make();
    guard->activate();
    // Taking the desk's last display offline reconfigures the screens.
    sim::Mac::shared().displays().setOnline(sim::Mac::shared().desk().displays.back().id, false);
    processEvents();
    EXPECT_FALSE(guard->isActive());

    // Screen parameters change with no display reconfigured (the Dock moved, say).
    guard->activate();
    sim::postScreenParametersChanged();
    processEvents();
    EXPECT_FALSE(guard->isActive());
}

// --- audio while blacked out ---

TEST_F(OLEDTest, SilentTapsRestAndTheMonitorTakesTheAttenuation)
{
    make();
    ASSERT_TRUE(audio->setDefaultOutput(kHdmi));
    audio->setVolume(40);
    ASSERT_TRUE(audio->softEngine() && audio->softEngine()->isRunning());
    ASSERT_TRUE(display->ddcVolumeAvailable());
    // Kept so the checks below can see it restored once attenuation moves back to the taps.
    const double monitorBefore = display->volume();

    guard->activate();
    sys.render(512);
    advance(2.0);
    sys.render(512);
    EXPECT_FALSE(guard->audioSuspended()) << "still sounding";
    sys.setPlaying(kMusic, false);
    sys.render(512);
    // Three seconds of silence must pass before the audio rests: 2.9 s is short of it and 3.15 s
    // in total is past it.
    advance(2.9);
    EXPECT_FALSE(guard->audioSuspended()) << "not yet three seconds of silence";
    advance(0.25);
    ASSERT_TRUE(guard->audioSuspended());
    settleDdc();
    EXPECT_TRUE(audio->tapsSuspended());
    EXPECT_TRUE(apps->tapsSuspended());
    stopsDone();
    EXPECT_TRUE(nothingLeft()) << "the master engine rests";
    EXPECT_DOUBLE_EQ(display->volume(), 40) << "the monitor plays at the master level";

    sys.setPlaying(kMusic, true); // a process that was silent at suspension starts
    // The wake is noticed within 0.25 s; the engine runs again and the monitor returns to its
    // earlier volume.
    advance(0.25);
    settleDdc();
    EXPECT_FALSE(guard->audioSuspended());
    EXPECT_FALSE(audio->tapsSuspended());
    EXPECT_FALSE(apps->tapsSuspended());
    EXPECT_TRUE(audio->softEngine() && audio->softEngine()->isRunning());
    EXPECT_DOUBLE_EQ(display->volume(), monitorBefore);

    // Silent again, then the blackout ends: the taps come back and so does the monitor's volume.
    sys.setPlaying(kMusic, false);
    sys.render(512);
    advance(3.25);
    ASSERT_TRUE(guard->audioSuspended());
    // Muting first shows that the monitor's volume comes back on deactivation whatever the master
    // state.
    audio->setMuted(true);
    guard->deactivate();
    settleDdc();
    EXPECT_FALSE(audio->tapsSuspended());
    EXPECT_DOUBLE_EQ(display->volume(), monitorBefore);
}

TEST_F(OLEDTest, AProcessAlreadyOutputtingAtSuspensionDoesNotWakeTheTaps)
{
    make();
    ASSERT_TRUE(audio->setDefaultOutput(kHdmi));
    audio->setVolume(40);
    sys.setPlaying(kMusic, false);
    // This added process, pid 640, is already outputting silence when the audio rests. It is
    // recorded in outputProcesses, and its output does not end the rest; only the music starting
    // does.
    sys.addProcess({160, 640, 0, true, 0.0}); // outputs silence
    guard->activate();
    sys.render(512);
    advance(3.25);
    ASSERT_TRUE(guard->audioSuspended());
    EXPECT_EQ(guard->outputProcesses(), (std::set<int32_t>{640}));
    advance(5.0);
    EXPECT_TRUE(guard->audioSuspended());
    sys.setPlaying(kMusic, true);
    advance(0.25);
    EXPECT_FALSE(guard->audioSuspended());
}

TEST_F(OLEDTest, TapsKeepAttenuatingWithoutAMonitorVolumeAndNothingRestsWithoutAnEngine)
{
    // A desk with only an HDMI output and no monitor answering: no screens, no DDC volume.
    make(R"({"defaultOutput": "HDMI", "devices": [{"id": 50, "uid": "HDMI", "name": "Monitor", "transport": "hdmi", "output": {"channels": 2}}],
             "processes": [{"object": 100, "pid": 500}, {"object": 110, "pid": 610}]})");
    // With software volume and no DDC, the taps are the only attenuation, so they cannot rest
    // while the level is below unity.
    ASSERT_EQ(audio->volumeSource(), AudioManager::VolumeSource::software);
    ASSERT_FALSE(display->ddcVolumeAvailable());
    guard->activate();
    EXPECT_TRUE(guard->windows().empty()) << "no screens, no windows";
    EXPECT_EQ(session.cursorHideCount(), 1) << "the rest of the blackout still happens";
    advance(10);
    EXPECT_FALSE(guard->audioSuspended()) << "no engine runs at unity gain";

    // Below unity the software engine has to run to attenuate, and it stays running through the
    // blackout.
    audio->setVolume(30);
    sys.render(512);
    advance(10);
    EXPECT_FALSE(guard->audioSuspended()) << "below unity with no monitor to take over";
    EXPECT_TRUE(audio->softEngine() && audio->softEngine()->isRunning());

    afterGrace();
    input(win::kKeyDown);
    EXPECT_FALSE(guard->isActive()) << "input still ends it";
}

} // namespace
