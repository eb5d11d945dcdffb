#include "platform/sim/Sleep.h"

#include "platform/Clock.h"
#include "platform/DisplayServices.h"
#include "platform/PowerEvents.h"
#include "platform/Windowing.h"
#include "platform/sim/EventSystem.h"
#include "platform/sim/Machine.h"
#include "platform/sim/Power.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <cmath>
#include <thread>
#include <unistd.h>
#include <vector>

namespace sim::power {
namespace {

// The pointer may still drift from the click that asked for the sleep: input this soon after
// the screens went dark, or a move this small, does not wake the machine.
constexpr double kSettleSeconds = 1.0;
constexpr double kDrift = 3.0;

std::atomic<int> gSleepsRunning{0};

// A display of the sleeping machine: dark, above every other window.
class DarkScreen : public QWidget {
public:
    explicit DarkScreen(const QRect& frame)
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::BlankCursor);
        setWindowTitle("Sleep");
        setGeometry(frame);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); } // the display is off
};

// The person's hands on the sleeping machine: a key, a button, the wheel or a move of the
// pointer over this process's windows wakes it. The event itself is the wake's, not the
// application's.
class WakeOnInput : public QObject {
public:
    QPointF pointer;
    double since = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (!e->spontaneous() || !qobject_cast<QWindow*>(watched))
            return false;
        switch (e->type()) {
        case QEvent::MouseMove: {
            const QPointF d = static_cast<QMouseEvent*>(e)->globalPosition() - pointer;
            if (std::hypot(d.x(), d.y()) <= kDrift)
                return true;
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
            return true;
        default:
            return false;
        }
        if (platform::clock::now() - since >= kSettleSeconds)
            // Later: the windows and this filter go with the wake.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] { wake(); }, Qt::QueuedConnection);
        return true;
    }
};

// What this process shows of the sleep; the main thread's.
struct Sleeper {
    int generation = 0; // a new machine drops a sleep still on its way
    bool falling = false;
    std::vector<QPointer<DarkScreen>> screens;
    QPointer<WakeOnInput> filter;
    QPointer<QWidget> active; // the window that had the keyboard
};

Sleeper& sleeper()
{
    static Sleeper s;
    return s;
}

void darken()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    Sleeper& s = sleeper();
    s.active = QApplication::activeWindow();
    s.filter = new WakeOnInput;
    s.filter->setParent(app);
    s.filter->pointer = QCursor::pos();
    s.filter->since = platform::clock::now();
    app->installEventFilter(s.filter);
    for (const platform::screens::Screen& screen : platform::screens::screens()) {
        auto* w = new DarkScreen(platform::windowing::eventFrame(screen.frame).toRect());
        w->show();
        w->raise();
        s.screens.emplace_back(w);
    }
    if (!s.screens.empty() && s.screens.front())
        s.screens.front()->activateWindow();
}

void lighten()
{
    Sleeper& s = sleeper();
    delete s.filter.data();
    for (auto& w : s.screens)
        delete w.data();
    s.screens.clear();
    if (s.active && s.active->isVisible())
        s.active->activateWindow();
    s.active = nullptr;
    EventSystem::shared().holdFrames(false);
}

void fallAsleep(int generation)
{
    Sleeper& s = sleeper();
    if (generation != s.generation)
        return;
    s.falling = false;
    {
        machine::Transaction tx;
        QJsonObject doc = tx.read("power-events");
        doc["asleep"] = true;
        doc["sleptAt"] = platform::clock::wallNow();
        tx.write("power-events", doc);
    }
    EventSystem::shared().holdFrames(true);
    darken();
}

// Counted; the sleep follows once will-sleep was answered. Nothing more while the machine
// sleeps or is on its way to sleep.
void requestSleep()
{
    {
        machine::Transaction tx;
        QJsonObject doc = tx.read("power-events");
        doc["sleepRequests"] = doc["sleepRequests"].toInt() + 1;
        tx.write("power-events", doc);
    }
    Sleeper& s = sleeper();
    if (s.falling || sleepState().asleep)
        return;
    s.falling = true;
    ++gSleepsRunning;
    // The system sleeps after the caller returned: the registered processes are told on a
    // thread of the system's own, and it waits for their answers.
    std::thread([generation = s.generation] {
        sendMessage(platform::power::kMessageSystemWillSleep);
        QObject* app = QCoreApplication::instance();
        if (!app || !QMetaObject::invokeMethod(app, [generation] {
                fallAsleep(generation);
                --gSleepsRunning;
            }, Qt::QueuedConnection))
            --gSleepsRunning;
    }).detach();
}

} // namespace

int sleepRequests()
{
    machine::Transaction tx;
    return tx.read("power-events")["sleepRequests"].toInt();
}

void resetSleep()
{
    Sleeper& s = sleeper();
    ++s.generation;
    s.falling = false;
    lighten();
}

void forgetSleep()
{
    machine::Transaction tx;
    QJsonObject doc = tx.read("power-events");
    doc.remove("asleep");
    doc.remove("sleptAt");
    doc.remove("wokeAt");
    tx.write("power-events", doc);
}

void waitForSleeps()
{
    while (gSleepsRunning.load() > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ::usleep(1000);
    }
}

SleepState sleepState()
{
    machine::Transaction tx;
    const QJsonObject doc = tx.read("power-events");
    SleepState state;
    state.asleep = doc["asleep"].toBool();
    if (doc.contains("sleptAt"))
        state.sleptAt = doc["sleptAt"].toDouble();
    if (doc.contains("wokeAt"))
        state.wokeAt = doc["wokeAt"].toDouble();
    return state;
}

bool wake()
{
    {
        machine::Transaction tx;
        QJsonObject doc = tx.read("power-events");
        if (!doc["asleep"].toBool())
            return false;
        doc["asleep"] = false;
        doc["wokeAt"] = platform::clock::wallNow();
        tx.write("power-events", doc);
    }
    lighten();
    // Needs no answer, so it is told from here.
    sendMessage(platform::power::kMessageSystemHasPoweredOn);
    return true;
}

} // namespace sim::power

namespace platform::power {

int32_t sleepSystem(uint32_t connection)
{
    if (connection != sim::power::kManagementConnection)
        return int32_t(0xE00002C2);
    sim::power::requestSleep();
    return 0;
}

} // namespace platform::power
