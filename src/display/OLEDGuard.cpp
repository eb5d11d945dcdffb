/*
 * Runs the idle blackout. A timer compares the idle time with the stored minutes and, unless
 * another process holds the display awake, calls activate. activate covers each screen with a
 * black window that fades in, hides the pointer, watches input and dims the keyboard light. While
 * the blackout lasts, a quarter-second audio tick rests the gain taps once sound has been quiet
 * long enough, and resumes them when a new process starts playing. Input past the grace time and
 * drift distance queues deactivate, which undoes each step and refocuses the previously frontmost
 * app; isActive_ makes repeated activate or deactivate calls do nothing.
 */
#include "display/OLEDGuard.h"

#include "app/Prefs.h"
#include "app/SleepManager.h"
#include "audio/AppAudioManager.h"
#include "audio/AudioManager.h"
#include "audio/CA.h"
#include "bridge/Bridge.h"
#include "display/DisplayManager.h"
#include "platform/Audio.h"
#include "platform/DisplayServices.h"
#include "platform/DynamicSymbols.h"
#include "platform/IdleState.h"
#include "platform/RunningApps.h"
#include "platform/Windowing.h"

#include <QPalette>
#include <algorithm>
#include <cmath>
#include <limits>

BlackoutWindow::BlackoutWindow(const QRect& frame)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
    // Closing only hides the window; the guard deletes it itself, in deactivate or the destructor.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(frame);
}

namespace CursorControl {

// Shared by the whole process so hiding and showing stay balanced: the pointer is hidden only
// while this is false and shown only while it is true.
bool hidden = false;

void allowInBackground()
{
    // The static initializer runs once per process and yields true even when a symbol is missing,
    // so the lookup is never retried.
    static const bool done = [] {
        using namespace platform::windowing;
        auto connection = reinterpret_cast<DefaultConnectionCall>(platform::dynamic::globalSymbol("_CGSDefaultConnection"));
        auto set = reinterpret_cast<SetConnectionPropertyCall>(platform::dynamic::globalSymbol("CGSSetConnectionProperty"));
        if (connection && set) {
            static constexpr platform::cf::Object key = platform::cf::constantString("SetsCursorInBackground");
            const ConnectionID cid = connection();
            set(cid, cid, &key, platform::cf::kBooleanTrue);
        }
        return true;
    }();
    (void)done;
}

} // namespace CursorControl

namespace {

// Global bottom-left coordinates to the window system's top-left ones, flipped around the
// first screen.
QRect windowRect(const QRectF& frame, double flipHeight)
{
    // Example: with flipHeight 1080, a screen at y 0 and height 1080 maps to top 0, while one at y
    // 1080 and height 900 maps to 1080 − 1080 − 900 = −900.
    return QRectF(frame.x(), flipHeight - frame.y() - frame.height(), frame.width(), frame.height()).toRect();
}

} // namespace

OLEDGuard::OLEDGuard(DisplayManager& display, AudioManager& audio, AppAudioManager& apps, const SleepManager& sleep)
    : display_(display), audio_(audio), apps_(apps), sleep_(sleep)
{
    // The default of 0 means off: scheduleIdleCheck starts no timer for values below 1.
    idleMinutes_ = Prefs::intValue("oled.idleMinutes", 0);
    // Changed screen parameters end the blackout; the observer stays for the process's life and
    // holds the guard weakly.
    platform::screens::addParametersObserver([guard = QPointer<OLEDGuard>(this)] {
        if (guard)
            guard->deactivate();
    });
    scheduleIdleCheck();
}

OLEDGuard::~OLEDGuard()
{
    deactivate();
    for (auto& w : windows_)
        delete w.data();
}

void OLEDGuard::setIdleMinutes(int minutes)
{
    writes_.store(idleMinutes_, "oled.idleMinutes", minutes);
    // Restarts or stops the check to match whatever delay idleMinutes_ now holds, including a
    // value the store refused.
    scheduleIdleCheck();
    emit changed();
}

void OLEDGuard::scheduleIdleCheck()
{
    // Stopping first leaves at most one pending check when the delay changes.
    idleTimer_.stop();
    if (idleMinutes_ >= 1) {
        QPointer<OLEDGuard> self(this);
        idleTimer_.start(kCheckInterval, [self] {
            if (self)
                self->checkIdle();
        }, true);
    }
}

void OLEDGuard::checkIdle()
{
    if (isActive_ || idleMinutes_ < 1)
        return;
    // In floating point, so that a huge value cannot overflow; it simply never triggers.
    const double threshold = double(idleMinutes_) * 60.0;
    // Example: at 5 minutes the threshold is 300 s; an idle time of 290 s waits for the next
    // check, so the trigger can lag by up to kCheckInterval.
    if (platform::idle::secondsSinceLastInput() >= threshold && !someoneKeepsDisplayOn())
        activate();
}

bool OLEDGuard::someoneKeepsDisplayOn() const
{
    QVariantMap status;
    // A failed status read counts as no one holding the display, so the blackout may proceed.
    if (platform::idle::copyAssertionsStatus(&status) != 0)
        return false;
    // A single non-integer value makes the whole map untrusted, again answering false.
    for (auto it = status.cbegin(); it != status.cend(); ++it) {
        const int type = it.value().typeId();
        if (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::UInt
            && type != QMetaType::ULongLong)
            return false;
    }
    const qint64 held = status.value("PreventUserIdleDisplaySleep", 0).toLongLong();
    // The count includes this app's own assertion whenever SleepManager keeps the display on.
    // Example: held 1 and own 1 give 0, so the blackout is allowed; held 2 blocks it.
    const qint64 own = sleep_.preventSleep() && sleep_.keepDisplayOn() ? 1 : 0;
    return held - own > 0;
}

void OLEDGuard::activate()
{
    if (isActive_)
        return;
    isActive_ = true;
    // startedAt_ anchors both the fade and the grace time; startMouse_ anchors the drift test in
    // handle.
    startedAt_ = platform::clock::now();
    startMouse_ = platform::screens::mouseLocation();
    // Saved so that deactivate can give focus back to this app.
    previousApp_ = platform::windowing::frontmostApplication();
    platform::windowing::activateSelf();

    const auto screens = platform::screens::screens();
    const double flip = screens.empty() ? 0 : screens.front().frame.bottom();
    for (const auto& s : screens) {
        auto* w = new BlackoutWindow(windowRect(s.frame, flip));
        // Above every window, the screen saver's included, on every space and beside full-screen
        // windows, and out of the window cycle.
        const int64_t number = int64_t(w->winId());
        platform::windowing::setWindowLevel(number, platform::windowing::shieldingWindowLevel());
        platform::windowing::setCollectionBehavior(number, platform::windowing::kCanJoinAllSpaces
                                                               | platform::windowing::kStationary
                                                               | platform::windowing::kIgnoresCycle
                                                               | platform::windowing::kFullScreenAuxiliary);
        // Each window starts transparent; stepFadeIn raises the opacity of all of them together.
        w->setWindowOpacity(0.0);
        w->show();
        w->raise();
        windows_.emplace_back(w);
    }
    if (!windows_.empty())
        windows_.front()->activateWindow();
    fadeTimer_.stop();
    // About sixty steps a second; stepFadeIn stops this timer once opacity reaches 1.
    fadeTimer_.start(1.0 / 60, [this] { stepFadeIn(); }, true);

    // Runs before hideCursor so that hiding holds even while another app is frontmost.
    CursorControl::allowInBackground();
    if (!CursorControl::hidden) {
        platform::windowing::hideCursor(platform::displays::mainDisplay());
        CursorControl::hidden = true;
    }

    QPointer<OLEDGuard> self(this);
    // The global monitor sees events sent to other apps and the local one those sent to this app;
    // a monitor that fails to install is not stored.
    if (auto t = platform::windowing::addGlobalMonitor(kWatchedEvents, [self](const auto& e) {
            if (self)
                self->handle(e);
        }))
        monitors_.push_back(t);
    // Every watched event aimed at this application is swallowed while the blackout lasts.
    if (auto t = platform::windowing::addLocalMonitor(kWatchedEvents, [self](const auto& e) {
            if (self)
                self->handle(e);
            return false;
        }))
        monitors_.push_back(t);

    dimLights();
    emit changed();
}

void OLEDGuard::stepFadeIn()
{
    // Example: 0.2 s after start with kFadeIn 0.4, alpha is 0.5; from 0.4 s on it is clamped to 1.
    const double alpha = std::min(1.0, (platform::clock::now() - startedAt_) / kFadeIn);
    for (auto& w : windows_)
        if (w)
            w->setWindowOpacity(alpha);
    if (alpha >= 1.0)
        fadeTimer_.stop();
}

void OLEDGuard::handle(const platform::windowing::MonitoredEvent& event)
{
    // Input within kGrace of the start is ignored, so events arriving just as the blackout begins
    // cannot end it at once.
    if (!isActive_ || platform::clock::now() - startedAt_ <= kGrace)
        return;
    if (event.type == platform::windowing::kMouseMoved) {
        const QPointF d = platform::screens::mouseLocation() - startMouse_;
        // Example: a move of 3 and 4 pixels is 5 ≤ kDrift and ignored; 6 and 8 give 10, which ends
        // the blackout.
        if (std::hypot(d.x(), d.y()) <= kDrift)
            return;
    }
    // Later, so that the monitors are not removed from inside their own handler.
    QPointer<OLEDGuard> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (self)
            self->deactivate();
    }, Qt::QueuedConnection);
}

void OLEDGuard::dimLights()
{
    uint64_t id = 0;
    // Runs only when a built-in keyboard light is found; otherwise keyboard_ stays empty and
    // restoreLights leaves the light alone.
    if (kbd_builtin_id(&id)) {
        const float level = kbd_get_brightness(id);
        const bool autoMode = kbd_get_auto(id) != 0;
        if (autoMode)
            kbd_set_auto(id, 0);
        kbd_set_brightness(id, 0.0f);
        // A negative brightness reading is stored as 0. autoMode lets restoreLights re-enable
        // automatic brightness only if it was on before.
        keyboard_ = Keyboard{id, level >= 0.0f ? level : 0.0f, autoMode};
    }
    QPointer<OLEDGuard> self(this);
    // The audio polling starts here, so taps are only rested during a blackout; restoreLights
    // stops it.
    audioTimer_.start(kAudioTick, [self] {
        if (self)
            self->tickAudio();
    }, true);
}

void OLEDGuard::restoreLights()
{
    if (keyboard_) {
        kbd_set_brightness(keyboard_->id, keyboard_->level);
        if (keyboard_->autoMode)
            kbd_set_auto(keyboard_->id, 1);
        keyboard_.reset();
    }
    audioTimer_.stop();
    resumeTaps();
}

void OLEDGuard::tickAudio()
{
    // std::includes holds while every process playing now was already playing at suspension.
    // Example: saved {10, 20} and now {10} keep the taps resting; now {10, 30} resumes them.
    if (suspendedWith_) {
        const auto now = outputProcesses();
        if (!std::includes(suspendedWith_->begin(), suspendedWith_->end(), now.begin(), now.end()))
            resumeTaps();
        return;
    }
    std::optional<double> quiet;
    // The shortest silence of the two counters decides, and an empty counter is skipped. Example:
    // 5 s and 2 s give 2 < kSilence, so the tick waits.
    for (const auto& s : {audio_.masterSecondsSinceSound(), apps_.secondsSinceSound()})
        if (s)
            quiet = quiet ? std::min(*quiet, *s) : *s;
    if (!quiet || *quiet < kSilence)
        return;

    if (audio_.volumeSource() == AudioManager::VolumeSource::software
        && (audio_.softMuted() || AudioManager::softwareGain(audio_.softLevel(), false) < 1.0f)) {
        // The taps attenuate: without them the sound would come back at full level, unless
        // the monitor takes over the attenuation.
        if (!display_.ddcVolumeAvailable())
            return;
        // Saves the monitor's own volume for resumeTaps, then sets it to the taps' level, or 0
        // when muted.
        ddcRestore_ = display_.volume();
        display_.setVolume(audio_.level().muted() ? 0 : audio_.level().volume());
    }
    // This snapshot is what later ticks compare against.
    suspendedWith_ = outputProcesses();
    setTapsSuspended(true);
}

std::set<int32_t> OLEDGuard::outputProcesses() const
{
    using namespace platform::audio;
    std::set<int32_t> out;
    const int32_t self = platform::apps::currentProcessID();
    // Skips any process object without a PID or output property, any failed read, and this process
    // itself.
    for (uint32_t object : CA::objectList(kSystemObject, kHardwareProcessObjectList, kScopeGlobal)) {
        const PropertyAddress pidAddress{kProcessPID, kScopeGlobal, kElementMain};
        if (!hasProperty(object, pidAddress))
            continue;
        int32_t pid = 0;
        uint32_t size = sizeof(pid);
        if (getPropertyData(object, pidAddress, 0, nullptr, size, &pid) != kNoError || pid == self)
            continue;
        const PropertyAddress runningAddress{kProcessIsRunningOutput, kScopeGlobal, kElementMain};
        if (!hasProperty(object, runningAddress))
            continue;
        uint32_t running = 0;
        size = sizeof(running);
        if (getPropertyData(object, runningAddress, 0, nullptr, size, &running) == kNoError && running != 0)
            out.insert(pid);
    }
    return out;
}

void OLEDGuard::setTapsSuspended(bool suspended)
{
    // Suspending changes the master taps before the app taps, and resuming reverses that order;
    // refreshVolume runs only when the master flag actually changed.
    if (suspended) {
        const bool was = audio_.tapsSuspended();
        audio_.setTapsSuspended(true);
        if (!was)
            audio_.refreshVolume();
        apps_.setTapsSuspended(true); // syncs its engines when the value changes
    } else {
        apps_.setTapsSuspended(false);
        const bool was = audio_.tapsSuspended();
        audio_.setTapsSuspended(false);
        if (was)
            audio_.refreshVolume();
    }
}

void OLEDGuard::resumeTaps()
{
    if (!suspendedWith_)
        return;
    suspendedWith_.reset();
    setTapsSuspended(false);
    // Puts back the monitor volume only if tickAudio replaced it.
    if (ddcRestore_) {
        display_.setVolume(*ddcRestore_);
        ddcRestore_.reset();
    }
}

void OLEDGuard::deactivate()
{
    if (!isActive_)
        return;
    isActive_ = false;
    // Removing the monitors first stops further events from queuing deactivate; a call already
    // queued finds isActive_ false and returns.
    for (auto t : monitors_)
        platform::windowing::removeMonitor(t);
    monitors_.clear();
    if (CursorControl::hidden) {
        platform::windowing::showCursor(platform::displays::mainDisplay());
        CursorControl::hidden = false;
    }
    fadeTimer_.stop();
    for (auto& w : windows_)
        if (w) {
            w->hide();
            w->deleteLater();
        }
    windows_.clear();
    restoreLights();
    // Focus returns only to a different process that was frontmost at activation.
    if (previousApp_ != 0 && previousApp_ != platform::apps::currentProcessID())
        platform::windowing::activate(previousApp_);
    previousApp_ = 0;
    emit changed();
}
