/*
 * Feeds real window-system input into the simulated session. An application-wide event filter
 * looks only at spontaneous events arriving at QWindow objects. It turns mouse and key activity
 * into Session::shared().input calls, and wheel and media-key activity into EventSystem posts.
 * install() creates the filter once and registers a warp observer with the session, so the move
 * that follows a pointer warp is not reported as the user's own movement. The filter never
 * consumes an event, so Qt goes on delivering every one as usual.
 */
#include "platform/sim/WindowInput.h"

#include "platform/Events.h"
#include "platform/Windowing.h"
#include "platform/sim/EventSystem.h"
#include "platform/sim/Session.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWindow>
#include <optional>

namespace sim::windowinput {
namespace {

using namespace platform::windowing;
using platform::events::ModifierFlags;

// The auxiliary control buttons of the keyboard's media keys.
std::optional<int> mediaKey(int qtKey)
{
    // Keys not listed here reach the session as a plain key down or up.
    switch (qtKey) {
    case Qt::Key_VolumeUp: return 0;
    case Qt::Key_VolumeDown: return 1;
    case Qt::Key_MonBrightnessUp: return 2;
    case Qt::Key_MonBrightnessDown: return 3;
    case Qt::Key_VolumeMute: return 7;
    default: return std::nullopt;
    }
}

// Qt's Meta maps to the command flag and Alt to the option flag.
ModifierFlags flagsOf(Qt::KeyboardModifiers m)
{
    using namespace platform::events;
    ModifierFlags f = 0;
    if (m & Qt::ShiftModifier)
        f |= kFlagShift;
    if (m & Qt::ControlModifier)
        f |= kFlagControl;
    if (m & Qt::AltModifier)
        f |= kFlagOption;
    if (m & Qt::MetaModifier)
        f |= kFlagCommand;
    return f;
}

// Window coordinates are event coordinates (top-left origin); the session takes global ones.
QPointF global(const QPointF& eventPoint) { return globalFrame(QRectF(eventPoint, QSizeF(0, 0))).topLeft(); }

uint32_t buttonType(Qt::MouseButton button, bool down)
{
    switch (button) {
    case Qt::LeftButton: return down ? kLeftMouseDown : kLeftMouseUp;
    case Qt::RightButton: return down ? kRightMouseDown : kRightMouseUp;
    // Middle and extra buttons all become "other" events.
    default: return down ? kOtherMouseDown : kOtherMouseUp;
    }
}

class Filter : public QObject {
public:
    // The global point at which the move caused by a warp is expected.
    std::optional<QPoint> warp;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Only what the window system delivered, and once: at the window, before Qt hands it
        // on to a widget (events Qt makes up itself are not spontaneous).
        if (!e->spontaneous() || !qobject_cast<QWindow*>(watched))
            return false;
        Session& session = Session::shared();
        switch (e->type()) {
        case QEvent::MouseMove: {
            const auto* m = static_cast<QMouseEvent*>(e);
            const QPointF at = m->globalPosition();
            // Only one matching move is swallowed. A move elsewhere leaves the warp pending, so a
            // later move landing on that point is still swallowed.
            if (warp && *warp == at.toPoint()) {
                warp.reset();
                break;
            }
            // When both buttons are held, the left one decides the drag type.
            const uint32_t type = m->buttons() & Qt::LeftButton    ? kLeftMouseDragged
                                  : m->buttons() & Qt::RightButton ? kRightMouseDragged
                                                                   : kMouseMoved;
            session.input(type, true, global(at));
            break;
        }
        // A double click comes as a press followed by a double-click event for the same press.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            const auto* m = static_cast<QMouseEvent*>(e);
            session.input(buttonType(m->button(), e->type() != QEvent::MouseButtonRelease), true,
                          global(m->globalPosition()));
            break;
        }
        case QEvent::Wheel: {
            const auto* w = static_cast<QWheelEvent*>(e);
            // Qt reports 120 per notch, so 240 gives 2. Pixel deltas from a trackpad take
            // precedence over notches.
            const QPoint notches = w->angleDelta() / 120;
            if (!w->pixelDelta().isNull())
                EventSystem::shared().post(trackpadEvent(w->pixelDelta().y(), w->pixelDelta().x()), true);
            else if (!notches.isNull())
                EventSystem::shared().post(wheelEvent(notches.y(), notches.x()), true);
            else
                session.input(kScrollWheel, true); // a fraction of a notch moves nothing yet
            break;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* k = static_cast<QKeyEvent*>(e);
            const bool down = e->type() == QEvent::KeyPress;
            // Only media keys carry their modifiers; other keys reach the session without key or
            // modifier detail.
            if (const auto key = mediaKey(k->key()))
                EventSystem::shared().post(mediaKeyEvent(*key, down, flagsOf(k->modifiers())), true);
            else
                session.input(down ? kKeyDown : kKeyUp, true);
            break;
        }
        default:
            break;
        }
        return false;
    }
};

// QPointer clears itself when the filter goes with the application, which lets install() run again
// and makes warped() do nothing meanwhile.
QPointer<Filter> gFilter;

} // namespace

void install()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Nothing happens without a GUI application, or when a filter is already installed.
    if (!app || gFilter)
        return;
    gFilter = new Filter;
    gFilter->setParent(app);
    app->installEventFilter(gFilter);
    Session::shared().setWarpObserver([](const QPointF& eventPoint) { warped(eventPoint); });
}

void warped(const QPointF& eventPoint)
{
    if (gFilter)
        gFilter->warp = eventPoint.toPoint();
}

} // namespace sim::windowinput
