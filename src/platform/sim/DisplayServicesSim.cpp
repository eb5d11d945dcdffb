// The window server's display services, the screens, the host name and the private
// frameworks, on the simulated Mac.
#include "platform/DisplayServices.h"
#include "platform/PrivateFrameworks.h"
#include "platform/sim/Session.h"
#include "platform/sim/Hardware.h"

#include <QCoreApplication>
#include <QHash>
#include <map>
#include <mutex>
#include <algorithm>
#include <cmath>

namespace {
sim::Displays& world() { return sim::Hardware::shared().displays(); }

// Places the display's current mode at its origin, in points rather than pixels. `d.mode` must
// index `d.modes`; it is not checked here.
QRectF boundsOf(const sim::DeskDisplay& d)
{
    const sim::DeskMode& m = d.modes[size_t(d.mode)];
    return QRectF(d.x, d.y, m.width, m.height);
}
} // namespace

namespace platform::displays {

// Collects the requested modes, origins and mirrors, keyed by display; none of them reach the
// displays until completeConfiguration hands `pending` to the world. `done` makes a second
// completion of the same configuration fail with kIllegalArgument.
struct Configuration {
    sim::Displays::Pending pending;
    bool done = false;
};

namespace {
// Offline displays are skipped and the count is capped at `max`. With three online displays and
// max 2, `ids` gets the first two and `count` is 2. With `ids` null, only the count is filled.
int list(uint32_t max, DisplayID* ids, uint32_t* count, bool activeOnly)
{
    uint32_t n = 0;
    for (const sim::DeskDisplay& d : world().all()) {
        if (!d.online || n >= max)
            continue;
        (void)activeOnly; // every online display is awake here
        if (ids)
            ids[n] = d.id;
        ++n;
    }
    if (count)
        *count = n;
    return kSuccess;
}
} // namespace

// Both lists are the same, because `list` ignores activeOnly.
int onlineList(uint32_t max, DisplayID* ids, uint32_t* count) { return list(max, ids, count, false); }
int activeList(uint32_t max, DisplayID* ids, uint32_t* count) { return list(max, ids, count, true); }

// Gives 0 for an unknown display, an offline one, or one that mirrors nothing.
DisplayID mirrorsDisplay(DisplayID id)
{
    const auto d = world().display(id);
    return d && d->online ? d->mirrorOf : 0;
}

bool isBuiltin(DisplayID id)
{
    const auto d = world().display(id);
    return d && d->builtin;
}

// Id 0 never counts as main, even when mainID() itself is 0.
bool isMain(DisplayID id) { return id != 0 && world().mainID() == id; }
DisplayID mainDisplay() { return world().mainID(); }

uint32_t vendorNumber(DisplayID id)
{
    const auto d = world().display(id);
    return d ? d->vendor : 0;
}

uint32_t modelNumber(DisplayID id)
{
    const auto d = world().display(id);
    return d ? d->model : 0;
}

uint32_t serialNumber(DisplayID id)
{
    const auto d = world().display(id);
    return d ? d->serial : 0;
}

// An unknown or offline display has an empty rectangle.
QRectF bounds(DisplayID id)
{
    const auto d = world().display(id);
    return d && d->online ? boundsOf(*d) : QRectF();
}

void registerReconfigurationCallback(ReconfigurationCallback callback, void* userInfo)
{
    world().registerCallback(callback, userInfo);
}

namespace {
// Each call builds a fresh snapshot of one mode. The display id and index it carries let
// configureMode check the owner and record which mode to apply.
ModeRef makeMode(const sim::DeskDisplay& d, int index)
{
    const sim::DeskMode& m = d.modes[size_t(index)];
    return std::make_shared<const Mode>(Mode{d.id, index, m.width, m.height, m.pixelWidth, m.refresh, m.usable});
}
} // namespace

// Nothing is returned for an unknown or offline display, or while the world withholds modes for
// it. The bool argument is ignored. Modes keep the order of `d->modes`, so a Mode's index is its
// position.
std::optional<std::vector<ModeRef>> allModes(DisplayID id, bool)
{
    const auto d = world().display(id);
    if (!d || !d->online)
        return std::nullopt;
    if (world().modesUnavailableFor(id))
        return std::nullopt;
    std::vector<ModeRef> out;
    for (int i = 0; i < int(d->modes.size()); ++i)
        out.push_back(makeMode(*d, i));
    return out;
}

ModeRef currentMode(DisplayID id)
{
    const auto d = world().display(id);
    if (!d || !d->online)
        return nullptr;
    return makeMode(*d, d->mode);
}

// On refusal the config is set to null. Later configure calls with it then return
// kIllegalArgument.
int beginConfiguration(ConfigRef* config)
{
    if (!world().beginAllowed()) {
        *config = nullptr;
        return kFailure;
    }
    *config = std::make_shared<Configuration>();
    return kSuccess;
}

// Rejects a mode taken from another display. A later call for the same display replaces the
// earlier choice.
int configureMode(const ConfigRef& config, DisplayID id, const ModeRef& mode)
{
    if (!config || !mode || mode->display != id)
        return kIllegalArgument;
    config->pending.modes[id] = mode->index;
    return kSuccess;
}

// Only checks that the display exists, not that it is online. The origin itself is left to
// `complete` to judge.
int configureOrigin(const ConfigRef& config, DisplayID id, int x, int y)
{
    if (!config || !world().display(id))
        return kIllegalArgument;
    config->pending.origins[id] = {x, y};
    return kSuccess;
}

// As with origins, only the display's existence is checked. The master id is stored unvalidated.
int configureMirror(const ConfigRef& config, DisplayID id, DisplayID master)
{
    if (!config || !world().display(id))
        return kIllegalArgument;
    config->pending.mirrors[id] = master;
    return kSuccess;
}

// `done` is set before completing, so a configuration that failed cannot be submitted again. The
// option argument is ignored.
int completeConfiguration(const ConfigRef& config, ConfigureOption)
{
    if (!config || config->done)
        return kIllegalArgument;
    config->done = true;
    return world().complete(config->pending);
}

int setTransferByFormula(DisplayID id, float redMin, float redMax, float redGamma, float greenMin, float greenMax,
                         float greenGamma, float blueMin, float blueMax, float blueGamma)
{
    if (!world().display(id))
        return kIllegalArgument;
    world().setFormula(id, {redMin, redMax, redGamma, greenMin, greenMax, greenGamma, blueMin, blueMax, blueGamma});
    return kSuccess;
}

void restoreColorSyncSettings() { world().restoreColorSync(); }

} // namespace platform::displays

namespace platform::screens {

// Screen frames are flipped so y runs up from the bottom of the main display. For example, with
// main at 1440x900 and another display of 1920x1080 at (1440,-180), that screen's y is
// 900+180-1080 = 0. If no display has the main id, mainHeight stays 0.
std::vector<Screen> screens()
{
    const auto all = world().all();
    const uint32_t mainID = world().mainID();
    double mainHeight = 0;
    for (const auto& d : all)
        if (d.id == mainID)
            mainHeight = boundsOf(d).height();
    std::vector<Screen> out;
    // The main screen first, then the others in display order; a mirror has no screen.
    auto add = [&](const sim::DeskDisplay& d) {
        // Offline displays, mirrors and nameless displays get no screen.
        if (!d.online || d.mirrorOf != 0 || d.name.isEmpty())
            return;
        const QRectF b = boundsOf(d);
        out.push_back(Screen{QVariantMap{{"NSScreenNumber", d.id}}, d.name,
                             QRectF(b.x(), mainHeight - b.y() - b.height(), b.width(), b.height())});
    };
    for (const auto& d : all)
        if (d.id == mainID)
            add(d);
    for (const auto& d : all)
        if (d.id != mainID)
            add(d);
    return out;
}

QPointF mouseLocation() { return world().pointer(); }

std::optional<Screen> mainScreen()
{
    // No window of the simulated desk is key: the main screen is the one with the menu bar.
    const std::vector<Screen> all = screens();
    // No screens at all means no main screen.
    if (all.empty())
        return std::nullopt;
    return all.front();
}

namespace {
// Registry shared by addParametersObserver, removeParametersObserver, onReconfiguration and
// sim::postScreenParametersChanged; all access goes through the mutex.
std::mutex gObserversMutex;
std::map<int, std::function<void()>> gObservers;
int gNextObserver = 1;

// The begin phase of a reconfiguration is ignored, so each change notifies once. The call is
// queued onto the application object's thread; without an application it is dropped.
void onReconfiguration(platform::displays::DisplayID, uint32_t flags, void* userInfo)
{
    if (flags & platform::displays::kBeginConfigurationFlag)
        return;
    // userInfo carries the observer's token, not a pointer.
    const int token = int(reinterpret_cast<intptr_t>(userInfo));
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [token] {
            // The observer is copied out under the lock and called after releasing it. That lets
            // an observer add or remove observers without locking the mutex twice.
            std::function<void()> observer;
            {
                std::lock_guard lock(gObserversMutex);
                const auto it = gObservers.find(token);
                if (it == gObservers.end())
                    return;
                observer = it->second;
            }
            observer();
        },
        Qt::QueuedConnection);
}
} // namespace

// Each addition registers another world callback. Every reconfiguration therefore queues one call
// per token ever added, and only live tokens find an observer.
int addParametersObserver(std::function<void()> observer)
{
    int token;
    {
        std::lock_guard lock(gObserversMutex);
        token = gNextObserver++;
        gObservers[token] = std::move(observer);
    }
    // Reconfiguration callbacks cannot be taken back: a removed token's callback finds nothing.
    world().registerCallback(&onReconfiguration, reinterpret_cast<void*>(intptr_t(token)));
    return token;
}

// Only the registry entry goes; the world callback for this token stays registered.
void removeParametersObserver(int token)
{
    std::lock_guard lock(gObserversMutex);
    gObservers.erase(token);
}

} // namespace platform::screens

namespace sim {

// Calls every current observer synchronously on the caller's thread, unlike the queued
// reconfiguration path. The copy taken under the lock keeps observers free to change the registry.
void postScreenParametersChanged()
{
    std::vector<std::function<void()>> observers;
    {
        std::lock_guard lock(platform::screens::gObserversMutex);
        for (const auto& [token, observer] : platform::screens::gObservers)
            observers.push_back(observer);
    }
    for (const auto& observer : observers)
        observer();
}

} // namespace sim

namespace platform::screens {

bool mouseInRect(const QPointF& p, const QRectF& r)
{
    // Unflipped: the bottom and left edges belong to the rectangle, the top and right do not.
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

} // namespace platform::screens

namespace platform::host {
QString localizedName() { return world().hostName(); }
} // namespace platform::host

// --- Private frameworks ---

namespace {

const char* const kDisplayServices = "/System/Library/PrivateFrameworks/DisplayServices.framework/DisplayServices";
const char* const kCoreBrightness = "/System/Library/PrivateFrameworks/CoreBrightness.framework/CoreBrightness";

// Status 0 means success and 1 failure. When the world has no built-in brightness for the display,
// `level` is left untouched.
int simGetBrightness(uint32_t display, float* level)
{
    const auto b = world().builtinBrightness(display);
    if (!b)
        return 1;
    *level = float(*b);
    return 0;
}

int simSetBrightness(uint32_t display, float level) { return world().setBuiltinBrightness(display, level) ? 0 : 1; }

// A library handle is the address of one of these globals, so `symbol` tells the frameworks apart
// by pointer identity.
struct Framework {
    QString path;
};

Framework gDisplayServices{kDisplayServices};
Framework gCoreBrightness{kCoreBrightness};

} // namespace

namespace platform::dl {

// The flags are ignored. A framework the world reports as absent, or any other path, opens to
// null.
void* open(const char* path, int)
{
    const QString p = QString::fromUtf8(path);
    if (!world().frameworkPresent(p))
        return nullptr;
    if (p == kDisplayServices)
        return &gDisplayServices;
    if (p == kCoreBrightness)
        return &gCoreBrightness;
    return nullptr;
}

// Symbols resolve only through the DisplayServices handle, so the CoreBrightness handle yields
// nothing. Even a known name needs the world to report it present.
void* symbol(void* handle, const char* name)
{
    const QString n = QString::fromUtf8(name);
    if (handle != &gDisplayServices || !world().symbolPresent(n))
        return nullptr;
    if (n == "DisplayServicesGetBrightness")
        return reinterpret_cast<void*>(&simGetBrightness);
    if (n == "DisplayServicesSetBrightness")
        return reinterpret_cast<void*>(&simSetBrightness);
    return nullptr;
}

} // namespace platform::dl

namespace platform::objc {

// `className` decides which selectors an object answers. `isClass` separates the class object
// returned by classNamed from an instance made by allocInit.
struct Object {
    QString className;
    bool isClass = false;
    uint64_t number = 0; // the boxed id of an NSNumber
};

// Only KeyboardBrightnessClient resolves, and only while both the framework and the class are
// present. Each call returns a new class object.
Id classNamed(const char* name)
{
    if (QString::fromUtf8(name) == "KeyboardBrightnessClient" && world().frameworkPresent(kCoreBrightness)
        && world().keyboardClassPresent())
        return std::make_shared<Object>(Object{"KeyboardBrightnessClient", true, 0});
    return nullptr;
}

// A null argument or an instance, rather than a class, yields null.
Id allocInit(const Id& cls)
{
    if (!cls || !cls->isClass)
        return nullptr;
    return std::make_shared<Object>(Object{cls->className, false, 0});
}

namespace {
// The selectors a keyboard client can answer. Each is further gated by keyboardSelectorPresent, so
// the world can withdraw any one of them.
const QStringList kKeyboardSelectors{"copyKeyboardBacklightIDs", "isKeyboardBuiltIn:", "brightnessForKeyboard:",
                                     "setBrightness:fadeSpeed:commit:forKeyboard:",
                                     "isAutoBrightnessEnabledForKeyboard:", "enableAutoBrightness:forKeyboard:"};
}

// An NSNumber answers only unsignedLongLongValue. A class object answers none of these selectors.
bool respondsToSelector(const Id& object, const char* selector)
{
    if (!object)
        return false;
    const QString s = QString::fromUtf8(selector);
    if (object->className == "NSNumber")
        return s == "unsignedLongLongValue";
    if (object->className == "KeyboardBrightnessClient" && !object->isClass)
        return kKeyboardSelectors.contains(s) && world().keyboardSelectorPresent(s);
    return false;
}

// `kb` is a copy, so changes reach the world only through setKeyboard. `matches(i)` requires
// argument i to exist and equal the keyboard's id. A non-matching keyboard gets false or 0.0.
QVariant send(const Id& object, const char* selector, const QVariantList& args)
{
    if (!respondsToSelector(object, selector))
        return {}; // an unknown selector would crash the real runtime; callers check first
    const QString s = QString::fromUtf8(selector);
    if (object->className == "NSNumber")
        return QVariant::fromValue(object->number);
    auto kb = world().keyboard();
    auto matches = [&](int i) { return args.size() > i && args[i].toULongLong() == kb.id; };
    if (s == "copyKeyboardBacklightIDs") {
        QVariantList ids;
        // One NSNumber boxing the keyboard's id; it answers unsignedLongLongValue with that id.
        ids.append(QVariant::fromValue(std::make_shared<Object>(Object{"NSNumber", false, kb.id})));
        return ids;
    }
    if (s == "isKeyboardBuiltIn:")
        return matches(0) && kb.builtIn;
    if (s == "brightnessForKeyboard:")
        return matches(0) ? kb.level : 0.0;
    if (s == "setBrightness:fadeSpeed:commit:forKeyboard:") {
        if (!matches(3))
            return false;
        // For example, a requested 1.4 is stored as 1.0, and -0.2 as 0.0.
        kb.level = std::clamp(args[0].toDouble(), 0.0, 1.0);
        kb.fadeSpeed = args[1].toInt();
        kb.commit = args[2].toBool();
        world().setKeyboard(kb);
        return true;
    }
    if (s == "isAutoBrightnessEnabledForKeyboard:")
        return matches(0) && kb.autoBrightness;
    if (s == "enableAutoBrightness:forKeyboard:") {
        if (!matches(1))
            return false;
        kb.autoBrightness = args[0].toBool();
        world().setKeyboard(kb);
        return true;
    }
    return {};
}

} // namespace platform::objc

