/*
 * Drives ScrollManager through a simulated event system: InputTap hands each delivered scroll
 * event to ScrollManager::handle, which either returns it (passed on, perhaps reversed) or
 * swallows a wheel notch and posts its own continuous gesture from a display link the test steps
 * frame by frame. Posted events are recorded per target process, so tests compare their deltas and
 * fields with a glide worked out by hand in expectedGlide. The glide thread picks up new work
 * asynchronously, which is why gliding() waits before any frame is stepped. The last tests cover
 * settings migration, showcase mode and the store's size bound.
 */
#include "app/InputTap.h"
#include "app/ScrollManager.h"
#include "app/SyntheticEvents.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/sim/EventSystem.h"
#include "showcase/ShowcaseMode.h"
#include "support/SimTest.h"

#include <chrono>
#include <cmath>
#include <thread>

using namespace platform::events;

namespace {

// Process IDs of the two simulated applications; the pointer targets kSafari unless a test moves
// it.
constexpr pid_t kSafari = 700;
constexpr pid_t kChrome = 800;

class ScrollTest : public SimTest {
protected:
    sim::EventSystem& system = sim::EventSystem::shared();
    std::unique_ptr<InputTap> tap;
    std::unique_ptr<ScrollManager> scroll;

    void SetUp() override
    {
        SimTest::SetUp();
        system.setTrusted(true);
        system.setApplication(kSafari, "com.apple.Safari");
        system.setApplication(kChrome, "com.google.Chrome");
        system.setPointerTarget(kSafari);
    }
    void TearDown() override
    {
        // The tap goes first because its callback holds a raw pointer to the manager.
        tap.reset();
        scroll.reset();
        SimTest::TearDown();
    }

    void startEngine()
    {
        // The manager must exist before the tap so the pointer captured below is valid once the
        // tap delivers.
        scroll = std::make_unique<ScrollManager>();
        tap = std::make_unique<InputTap>();
        tap->onScroll = [s = scroll.get()](Event* e) { return s->handle(e); };
        tap->start(false);
        ASSERT_TRUE(tap->isRunning());
    }

    // The glide thread picks up a new glide on its own time: waits for the hand-over (a few
    // microseconds; the bound only keeps a broken build from hanging). Only a glide runs a
    // link; the one made at launch is paused before it joins the glide thread's run loop.
    bool gliding(uint32_t screen = 1)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (system.runningLinks(screen) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        return system.runningLinks(screen) > 0;
    }

    // Frames until the link of the screen pauses (or a limit).
    int glide(uint32_t screen = 1, int limit = 2000)
    {
        EXPECT_TRUE(gliding(screen));
        int frames = 0;
        // The loop counts one frame per stepFrames call; the limit ends a glide that never pauses.
        while (system.runningLinks(screen) > 0 && frames < limit) {
            system.stepFrames(screen);
            ++frames;
        }
        return frames;
    }

    // Adds one field over the recorded events from index from on, e.g. the total points a gesture
    // travelled.
    static double sum(const std::vector<Event>& events, Field field, size_t from = 0)
    {
        double total = 0;
        for (size_t i = from; i < events.size(); ++i)
            total += events[i].doubleField(field);
        return total;
    }
};

// The glide of one notch worked out by hand: target `target` points, `rate` frames per second,
// wheel idle from the first frame on. Returns the point deltas posted, start and end events
// included as zeros.
std::vector<double> expectedGlide(double target, double rate, double smoothness = 0.915)
{
    // k is the share of the remaining distance taken each frame, 0.085 at the default smoothness.
    const double k = 1 - smoothness;
    const double start = platform::clock::now();
    double t = start, current = 0, filtered = 0;
    bool ended = false;
    std::optional<double> stopAt;
    std::vector<double> posted{0}; // the gesture's first event
    for (int frame = 0; frame < 5000; ++frame) {
        t += 1.0 / rate;
        const double inc = (target - current) * k;
        current += inc;
        const double prev = filtered;
        // Each frame moves current by k of what is left and filtered follows that increment
        // through a 0.23 low-pass; the posted delta is the previous frame's filtered value, so for
        // 90.72 points the first frame posts nothing (prev is 0) and the second posts 0.23 × 7.71
        // ≈ 1.77.
        filtered = prev + (inc - prev) * 0.23;
        // At 120 Hz the wheel counts as idle from frame 22 on (22/120 ≈ 0.183 s > 0.18); a zero
        // event marks the wheel's end, and the glide may stop no earlier than 0.04 s later.
        if (!ended && t - start > 0.18) {
            ended = true;
            stopAt = t + 0.04;
            posted.push_back(0);
        }
        // Deltas of one point or less are not posted.
        if (std::fabs(prev) > 1)
            posted.push_back(prev);
        // Stopping needs all four: a small last delta, the wheel ended, within a point of the
        // target and the stop time reached.
        if (std::fabs(prev) <= 1 && ended && std::fabs(target - current) <= 1 && *stopAt <= t)
            break;
    }
    return posted;
}

TEST_F(ScrollTest, EventsThatAreNotSmoothedPassWithOnlyReversalApplied)
{
    startEngine();
    const struct {
        const char* name;
        bool smooth;
        bool reverse;
        Event event;
        bool negated;
    } cases[] = {
        {"trackpad, both on", true, true, sim::trackpadEvent(14.5, -3), false},
        {"trackpad, reverse only", false, true, sim::trackpadEvent(14.5, -3), false},
        {"zero deltas, both on", true, true, sim::wheelEvent(0, 0), false},
        {"both off", false, false, sim::wheelEvent(2, -1), false},
        {"reverse only", false, true, sim::wheelEvent(2, -1), true},
    };
    // Trackpad events and zero deltas are never reversed or smoothed; only a wheel event with
    // reverse on is negated, and no case posts anything or starts a link.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->setSmoothEnabled(c.smooth);
        scroll->setReverseEnabled(c.reverse);
        const auto delivered = system.deliver(c.event);
        ASSERT_TRUE(delivered);
        const double sign = c.negated ? -1 : 1;
        for (Field f : {Field::lineDeltaY, Field::lineDeltaX, Field::fixedDeltaY, Field::fixedDeltaX,
                        Field::pointDeltaY, Field::pointDeltaX})
            EXPECT_EQ(delivered->doubleField(f), sign * c.event.doubleField(f)) << "field " << uint32_t(f);
        EXPECT_EQ(system.postedTotal(), 0);
        EXPECT_EQ(system.runningLinks(1), 0);
    }
}

TEST_F(ScrollTest, NotchBecomesMarkedContinuousGlideToTheTargetProcessEndingOnItsOwn)
{
    startEngine();
    // Uses the default step of 90.72 points at the simulated screen's 120 frames per second.
    const std::vector<double> expected = expectedGlide(-90.72, 120); // reversed notch up
    EXPECT_FALSE(system.deliver(sim::wheelEvent(1))) << "the notch itself is swallowed";
    ASSERT_EQ(system.posted(kSafari).size(), 1u) << "a new gesture starts with an empty event";

    const int frames = glide();
    const auto posted = system.posted(kSafari);
    ASSERT_EQ(posted.size(), expected.size());
    for (size_t i = 0; i < posted.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(posted[i].doubleField(Field::pointDeltaY), expected[i], 1e-9);
        EXPECT_EQ(posted[i].doubleField(Field::pointDeltaX), 0);
        EXPECT_EQ(posted[i].integerField(Field::sourceUserData), kSyntheticMark);
        EXPECT_EQ(posted[i].integerField(Field::isContinuous), 1);
        EXPECT_EQ(posted[i].integerField(Field::targetPid), kSafari);
        EXPECT_EQ(posted[i].integerField(Field::lineDeltaY), -1) << "cloned from the reversed notch";
        EXPECT_NE(posted[i].integerField(Field::scrollPhase), kScrollPhaseEnded) << "only one bundle gets an end";
    }
    // The total falls short of the target because deltas of a point or less are dropped, yet it
    // must pass 75 points.
    const double total = sum(posted, Field::pointDeltaY);
    EXPECT_LT(total, -75);
    EXPECT_GT(total, -90.72);
    EXPECT_LT(frames, 2000) << "the glide stops";
    EXPECT_EQ(system.links(1), 1) << "the link stays, paused";

    // Stepping past the stop must post nothing more.
    system.stepFrames(1, 30);
    EXPECT_EQ(system.posted(kSafari).size(), posted.size()) << "nothing after the stop";
}

TEST_F(ScrollTest, GlideInChromeEndsWithAPhaseEndedEvent)
{
    system.setPointerTarget(kChrome);
    startEngine();
    // A notch down, reversed, scrolls up, so the total is positive; this target is the one that
    // ends its glide with a phase-ended event.
    system.deliver(sim::wheelEvent(-1));
    glide();
    const auto posted = system.posted(kChrome);
    ASSERT_GE(posted.size(), 3u);
    EXPECT_GT(sum(posted, Field::pointDeltaY), 75) << "reversed notch down scrolls up";
    const Event& end = posted.back();
    EXPECT_EQ(end.integerField(Field::scrollPhase), kScrollPhaseEnded);
    EXPECT_EQ(end.integerField(Field::momentumPhase), 0);
    EXPECT_EQ(end.doubleField(Field::pointDeltaY), 0);
    EXPECT_EQ(end.doubleField(Field::pointDeltaX), 0);
    EXPECT_EQ(end.integerField(Field::sourceUserData), kSyntheticMark);
    EXPECT_EQ(end.integerField(Field::isContinuous), 1);
    // Only the final event carries the ended phase.
    for (size_t i = 0; i + 1 < posted.size(); ++i)
        EXPECT_NE(posted[i].integerField(Field::scrollPhase), kScrollPhaseEnded);
}

TEST_F(ScrollTest, SecondNotchMidGlideAddsOrRestartsItsAxis)
{
    startEngine();
    scroll->setReverseEnabled(false);
    const struct {
        const char* name;
        int linesY, linesX;
        // Points posted for the whole gesture. The first notch has travelled 37.5 points
        // (1 - 0.915^6 of 90.72) when the second one comes.
        double minY, maxY;
        double minX, maxX;
    } cases[] = {
        {"same direction adds", 1, 0, 170, 181.44, 0, 0},
        {"opposite direction restarts", -1, 0, -53.3, -35, 0, 0},
        {"other axis cancels this one", 0, 1, 30, 37.6, 75, 90.72},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Records are cleared so each case's sums cover its own gesture only.
        system.clearRecords();
        system.deliver(sim::wheelEvent(1));
        ASSERT_TRUE(gliding(1));
        system.stepFrames(1, 6); // 50 ms into the glide
        const size_t before = system.posted(kSafari).size();
        const double firstY = sum(system.posted(kSafari), Field::pointDeltaY);
        EXPECT_GT(firstY, 5);
        // The second notch arrives while the first still glides; for the opposite direction about
        // 37.5 points already moved and then 90.72 back gives roughly −53.
        system.deliver(sim::wheelEvent(c.linesY, c.linesX));
        EXPECT_EQ(system.posted(kSafari).size(), before) << "no new gesture within 0.45 s";
        glide();
        const auto posted = system.posted(kSafari);
        const double y = sum(posted, Field::pointDeltaY);
        const double x = sum(posted, Field::pointDeltaX);
        EXPECT_GE(y, c.minY);
        EXPECT_LE(y, c.maxY);
        EXPECT_GE(x, c.minX);
        EXPECT_LE(x, c.maxX);
    }
}

TEST_F(ScrollTest, KeepsGlidingWhileTheWheelTurnsAndAGapStartsANewGesture)
{
    startEngine();
    for (int i = 0; i < 10; ++i) { // a notch every 0.1 s for a second
        system.deliver(sim::wheelEvent(1));
        ASSERT_TRUE(gliding(1));
        // 12 frames at 120 Hz put 0.1 s between notches.
        system.stepFrames(1, 12);
        ASSERT_EQ(system.runningLinks(1), 1) << "still gliding after notch " << i;
    }
    // Counts events with zero vertical delta: each gesture's start and each wheel-end event.
    const auto starts = [&] {
        int n = 0;
        for (const auto& e : system.posted(kSafari))
            n += e.doubleField(Field::pointDeltaY) == 0;
        return n;
    };
    EXPECT_EQ(starts(), 1) << "one gesture";
    glide();
    system.stepFrames(1, 1);
    // Half a second of quiet passes the 0.45 s within which a notch joins the running gesture.
    platform::clock::testing::advance(0.5);
    system.deliver(sim::wheelEvent(1));
    // The first gesture's start and wheel-end events, and the second gesture's start.
    EXPECT_EQ(starts(), 3);
}

TEST_F(ScrollTest, WheelEventWithoutTargetBeforeAnyTemplatePassesInsteadOfBeingLost)
{
    // No pointer target and nothing to clone yet: the manager passes the notch on instead of
    // swallowing it.
    system.setPointerTarget(0);
    startEngine();
    const auto delivered = system.deliver(sim::wheelEvent(1));
    ASSERT_TRUE(delivered) << "nothing could be posted in its place";
    EXPECT_EQ(delivered->integerField(Field::lineDeltaY), -1) << "reversed, as the user asked";
    // The passed notch keeps its point delta, only negated by the reversal.
    EXPECT_EQ(delivered->doubleField(Field::pointDeltaY), -10);
    EXPECT_EQ(system.postedTotal(), 0);
    EXPECT_EQ(system.runningLinks(1), 0);

    // Once a target exists, the glide takes over as usual.
    system.setPointerTarget(kSafari);
    EXPECT_FALSE(system.deliver(sim::wheelEvent(1)));
    glide();
    EXPECT_LT(sum(system.posted(kSafari), Field::pointDeltaY), -75) << "only the second notch glides";
}

TEST_F(ScrollTest, LinkFollowsTheScreenUnderThePointerAndAdvancesPerFrame)
{
    // Screen 2 spans x from 1512 to 4072, so the pointer at 2000 lies on it, at 144 Hz.
    system.setScreens({{1u, QRectF(0, 0, 1512, 982), 60.0}, {2u, QRectF(1512, 0, 2560, 1440), 144.0}});
    system.setMouseLocation({2000, 500});
    startEngine();
    system.deliver(sim::wheelEvent(1));
    EXPECT_TRUE(gliding(2));
    EXPECT_EQ(system.runningLinks(1), 0);
    const int on144 = glide(2);
    const size_t posted144 = system.posted(kSafari).size();

    system.clearRecords();
    system.setMouseLocation({100, 100});
    system.deliver(sim::wheelEvent(1));
    const int on60 = glide(1);
    EXPECT_EQ(system.links(2), 0) << "the old screen's link is invalidated";
    EXPECT_EQ(on60, on144) << "the glide converges per frame, not per second";
    // The same frame count means the same number of posted events on both screens.
    EXPECT_EQ(system.posted(kSafari).size(), posted144);

    // Pointer outside every screen: the first one.
    system.setMouseLocation({-5000, -5000});
    // Advancing one second makes this notch a new gesture instead of part of the last one.
    platform::clock::testing::advance(1);
    system.deliver(sim::wheelEvent(1));
    EXPECT_TRUE(gliding(1));
    glide(1);
}

TEST_F(ScrollTest, WithoutScreensTheGlideResetsAtOnce)
{
    // With no screen there is no link to run on, so only the gesture's start event is posted.
    system.setScreens({});
    startEngine();
    EXPECT_FALSE(system.deliver(sim::wheelEvent(1)));
    system.stepFrames(1, 60);
    EXPECT_EQ(system.posted(kSafari).size(), 1u) << "only the gesture's start";
    EXPECT_EQ(system.links(1), 0);
}

TEST_F(ScrollTest, SettingsMigrateOnceAndShowcaseStoresNothing)
{
    auto& store = platform::UserDefaults::standard();
    // Each row gives the store before construction, the step and smoothness the manager then
    // reports, and the whole store afterwards: values without scroll.engine4 are replaced by 90.72
    // and 0.915 and the flag is added, values with it are kept, and showcase mode stores nothing.
    const struct {
        const char* name;
        bool showcase;
        QVariantMap stored;
        double step, smoothness;
        QVariantMap after;
    } cases[] = {
        {"fresh", false, {}, 90.72, 0.915,
         {{"scroll.step", 90.72}, {"scroll.smoothness", 0.915}, {"scroll.engine4", true}}},
        {"older values", false, {{"scroll.step", 40.0}, {"scroll.smoothness", 0.6}, {"scroll.reverse", false}},
         90.72, 0.915,
         {{"scroll.step", 90.72}, {"scroll.smoothness", 0.915}, {"scroll.engine4", true}, {"scroll.reverse", false}}},
        {"migrated", false, {{"scroll.step", 40.0}, {"scroll.smoothness", 0.6}, {"scroll.engine4", true}}, 40, 0.6,
         {{"scroll.step", 40.0}, {"scroll.smoothness", 0.6}, {"scroll.engine4", true}}},
        {"showcase", true, {}, 90.72, 0.915, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the store so each row starts only from its own values.
        for (const auto& key : store.persistentDomain().keys())
            store.remove(key);
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it)
            store.set(it.key(), it.value());
        ShowcaseMode::setEnabledForTesting(c.showcase);
        ScrollManager m;
        EXPECT_EQ(m.step(), c.step);
        EXPECT_EQ(m.smoothness(), c.smoothness);
        EXPECT_EQ(m.reverseEnabled(), c.stored.value("scroll.reverse", true).toBool());
        EXPECT_EQ(store.persistentDomain(), c.after);

        // In showcase mode the switch changes the running manager but is not stored.
        m.setSmoothEnabled(false);
        EXPECT_EQ(store.object("scroll.smooth").isValid(), !c.showcase);
        EXPECT_FALSE(m.smoothEnabled()) << "works for the run either way";
        ShowcaseMode::setEnabledForTesting(false);
    }
}

// The person changed nothing: a migration the full store refuses keeps the older values
// without an error to show, and the next launch tries again.
TEST_F(ScrollTest, AMigrationTheFullStoreRefusesKeepsTheOlderValuesQuietly)
{
    auto& store = platform::UserDefaults::standard();
    store.set("scroll.step", 40.0);
    store.set("scroll.smoothness", 0.6);
    // Setting the filler empty first lets storedBytes count its key, so the long string then
    // brings the store up to kMaxFileBytes.
    store.set("filler", QString());
    store.set("filler", QString(platform::UserDefaults::kMaxFileBytes - store.storedBytes(), u'x'));
    {
        ScrollManager m;
        EXPECT_EQ(m.step(), 40);
        EXPECT_EQ(m.smoothness(), 0.6);
        EXPECT_FALSE(store.object("scroll.engine4").isValid());
        // A refused migration reports no settings error.
        EXPECT_FALSE(m.settingsError());
    }
    // With room again, the next construction migrates.
    store.remove("filler");
    ScrollManager m;
    EXPECT_EQ(m.step(), 90.72);
    EXPECT_EQ(store.object("scroll.engine4"), true);
}

} // namespace
