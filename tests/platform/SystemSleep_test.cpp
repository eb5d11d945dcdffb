// The machine told to sleep stays asleep, its screens dark, until the person's hand or the desk
// wakes it; the machine's status says when it slept and woke.
#include "platform/DisplayLink.h"
#include "platform/DisplayServices.h"
#include "platform/PowerEvents.h"
#include "platform/RunLoop.h"
#include "platform/Windowing.h"
#include "platform/sim/DeskCommands.h"
#include "platform/sim/EventSystem.h"
#include "platform/sim/Power.h"
#include "platform/sim/Sleep.h"
#include "support/SimTest.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <atomic>
#include <functional>
#include <future>
#include <thread>

namespace {

// Fixture for the sleep tests; its helpers read the simulated machine only through the desk's
// status and find the dark screens by comparing window geometry with each screen's frame.
class SystemSleep : public SimTest {
protected:
    // Asks for sleep through the power management connection, closes it, then blocks until the
    // simulation has handled every pending sleep, so the machine is asleep when this returns; a
    // zero connection fails the assertion and ends only this helper.
    static void sleepNow()
    {
        const uint32_t connection = platform::power::findPowerManagement();
        ASSERT_NE(connection, 0u);
        platform::power::sleepSystem(connection);
        platform::power::serviceClose(connection);
        sim::power::waitForSleeps();
    }
    // Each call is a fresh snapshot, so a status taken before a wake can be compared with one
    // taken after.
    static const QJsonObject machine() { return sim::deskcommands::status(); }
    // The visible windows as large as a screen: the dark displays of the sleeping machine.
    static std::vector<QWidget*> darkScreens()
    {
        // Each screen is matched against every visible top-level widget, so the count equals the
        // number of screens only when each screen has exactly one window of its size.
        std::vector<QWidget*> out;
        for (const platform::screens::Screen& s : platform::screens::screens())
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->geometry() == platform::windowing::eventFrame(s.frame).toRect())
                    out.push_back(w);
        return out;
    }
    // at(0) throws when no screen is dark, so this is only called while the machine sleeps.
    static QWindow* dark() { return darkScreens().at(0)->windowHandle(); }
};

TEST_F(SystemSleep, TheMachineSleepsUntilAKeyAButtonThePointerOrTheDeskWakesIt)
{
    // Keeps only what the desk command prints; its exit status is not checked here.
    const auto desk = [](const QStringList& args) { return sim::deskcommands::run(args).out; };
    // A hand says nothing, so every hand case expects an empty answer.
    const auto hand = [](const std::function<void()>& act) {
        act();
        return QString();
    };
    const QString byThePress = "the Mac was asleep: the press woke it\n";
    // The desk's key and wheel answer byThePress, since a press that reaches a sleeping machine
    // only wakes it; the plain desk wake answers nothing.
    const struct {
        const char* name;
        std::function<QString()> wake; // what the desk says
        QString says;
    } cases[] = {
        {"desk wake", [&] { return desk({"wake"}); }, ""},
        {"desk key", [&] { return desk({"key", "mute"}); }, byThePress},
        {"desk wheel", [&] { return desk({"wheel", "3"}); }, byThePress},
        {"a key", [&] { return hand([] { QTest::keyClick(dark(), Qt::Key_A); }); }, ""},
        {"a click", [&] { return hand([] { QTest::mouseClick(dark(), Qt::LeftButton, {}, QPoint(300, 300)); }); }, ""},
        {"the pointer", [&] { return hand([] { QTest::mouseMove(dark(), QPoint(400, 420)); }); }, ""},
    };
    const int screens = int(platform::screens::screens().size());
    ASSERT_GE(screens, 1);
    int requests = 0;
    // Each case asks for sleep twice, so with six cases requests ends at 12, the count checked
    // after the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QCursor::setPos(200, 200);
        sleepNow();
        ++requests;
        EXPECT_EQ(int(darkScreens().size()), screens) << "every screen dark";
        const QJsonObject asleep = machine();
        EXPECT_TRUE(asleep["asleep"].toBool());
        EXPECT_TRUE(desk({"status"}).contains("machine: asleep since "));
        // The hour advanced here is the 3600 seconds expected between sleptAt and wokeAt, which
        // holds only because the second request below leaves sleptAt as it was.
        advance(3600);
        EXPECT_TRUE(machine()["asleep"].toBool()) << "an hour later, untouched, it sleeps on";
        sleepNow(); // asked again while asleep: counted, nothing more
        ++requests;
        EXPECT_EQ(machine()["sleptAt"], asleep["sleptAt"]);

        // Taken before the wake: the desk's mute key and wheel must neither post an event nor
        // change the mute state.
        const int posted = machine()["postedEvents"].toInt();
        const bool muted = machine()["audio"]["output"]["muted"].toBool();
        EXPECT_EQ(c.wake(), c.says);
        // Lets the hand's Qt events reach the dark window before the status is read.
        processEvents();
        const QJsonObject awake = machine();
        EXPECT_FALSE(awake["asleep"].toBool());
        EXPECT_TRUE(darkScreens().empty());
        EXPECT_EQ(QDateTime::fromString(awake["sleptAt"].toString(), Qt::ISODate)
                      .secsTo(QDateTime::fromString(awake["wokeAt"].toString(), Qt::ISODate)),
                  3600);
        EXPECT_EQ(awake["postedEvents"].toInt(), posted) << "the hand that wakes the machine does nothing else";
        EXPECT_EQ(awake["audio"]["output"]["muted"].toBool(), muted);
        EXPECT_TRUE(desk({"status"}).contains("machine: awake, slept at "));
    }
    EXPECT_EQ(sim::power::sleepRequests(), requests);
    EXPECT_EQ(desk({"wake"}), "the Mac is awake already\n");
}

TEST_F(SystemSleep, TheHandThatAskedForTheSleepDoesNotUndoIt)
{
    // Straight after falling asleep, a key and a move are ignored; after 1.5 s a move a point or
    // two from where the pointer rested counts as drift, and only the larger move wakes the
    // machine.
    QCursor::setPos(200, 200);
    sleepNow();
    QTest::keyClick(dark(), Qt::Key_A);
    QTest::mouseMove(dark(), QPoint(300, 300));
    processEvents();
    EXPECT_TRUE(machine()["asleep"].toBool()) << "within a second of falling asleep";
    advance(1.5);
    QTest::mouseMove(dark(), QPoint(202, 201));
    processEvents();
    EXPECT_TRUE(machine()["asleep"].toBool()) << "a drift of the pointer";
    QTest::mouseMove(dark(), QPoint(260, 230));
    processEvents();
    EXPECT_FALSE(machine()["asleep"].toBool());
}

// The sleeping machine's screens are dark: its display links get no frames until it wakes.
TEST_F(SystemSleep, TheScreensRefreshNoMoreUntilTheWake)
{
    // Atomic because the display link calls back on the worker thread while this thread reads the
    // count.
    std::atomic<int> frames{0};
    // The promise hands the worker's own run loop back; get() blocks until the thread has created
    // it.
    std::promise<platform::RunLoop*> made;
    std::thread thread([&] {
        made.set_value(&platform::RunLoop::current());
        platform::RunLoop::current().run();
    });
    platform::RunLoop* loop = made.get_future().get();
    auto link = platform::displaylink::create(1, [&](platform::displaylink::DisplayLink&) { ++frames; });
    ASSERT_TRUE(link);
    link->addToRunLoop(*loop);
    sim::EventSystem::shared().runDisplayClock();
    // Waits up to 10 s for the count to grow; true means at least one new frame arrived.
    const auto framesCome = [&] {
        const int before = frames;
        QElapsedTimer t;
        t.start();
        while (frames == before && t.elapsed() < 10000)
            QThread::msleep(5);
        return frames > before;
    };
    EXPECT_TRUE(framesCome());

    sleepNow();
    // A frame under way when the screens went dark ends before this does; a later one is held.
    loop->performAndWait([] {});
    const int asleep = frames;
    QThread::msleep(300);
    EXPECT_EQ(frames, asleep) << "about 36 frames at 120 Hz, had the screen been on";
    EXPECT_EQ(sim::deskcommands::run({"wake"}).status, 0);
    EXPECT_TRUE(framesCome());

    // The link is invalidated before the loop stops and the thread is joined, so no callback
    // touches frames after this test returns.
    link->invalidate();
    loop->stop();
    thread.join();
}

// A test's new machine shows nothing of the last one's sleep, nor of a sleep still on its way.
TEST_F(SystemSleep, ANewMachineShowsNoSleepOfTheLast)
{
    // The first half sleeps fully, then installs a new desk: the sleep state clears at once and
    // the dark windows go once events are processed.
    sleepNow();
    ASSERT_FALSE(darkScreens().empty());
    installDesk(sim::Desk::defaultJson());
    EXPECT_FALSE(sim::power::sleepState().asleep);
    processEvents();
    EXPECT_TRUE(darkScreens().empty());

    // The second half requests a sleep without waiting for it and installs a new desk before it is
    // handled, so the pending sleep must be dropped.
    platform::power::sleepSystem(platform::power::findPowerManagement());
    installDesk(sim::Desk::defaultJson());
    EXPECT_FALSE(sim::power::sleepState().asleep);
    sim::power::waitForSleeps();
    EXPECT_TRUE(darkScreens().empty());
    EXPECT_FALSE(sim::power::sleepState().asleep) << "the sleep on its way was dropped";
}

} // namespace
