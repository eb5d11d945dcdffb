/*
 * Tracks the audio system's output and input devices and their defaults, and decides for the
 * default output how the master level is set: through the device's own volume, a software gain
 * engine, the monitor's DDC volume, or not at all. Device and default changes are debounced into
 * refresh, which rereads the lists, moves the volume and mute listeners onto the new defaults and
 * rereads both levels. refreshVolume chooses the route and mirrors the level into level_.
 * setVolume, setMuted and stepVolume write through whichever route volumeSource_ last held. The
 * software engine runs only while its gain is below 1, and it is stopped on a background queue.
 */
#include "audio/AudioManager.h"

#include "app/Prefs.h"
#include "app/SettingWrites.h"
#include "app/Texts.h"
#include "audio/CA.h"
#include "showcase/ShowcaseMode.h"
#include "display/DisplayManager.h"
#include "platform/DispatchQueue.h"
#include "platform/Log.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <set>

using namespace platform::audio;

namespace {

// Delay in seconds given to refreshWork_, so that several device notifications that arrive close
// together can end in a single refresh.
constexpr double kDebounce = 0.15;
// Seconds a running engine waits at unity gain before idleStopFired checks again whether it may
// stop, so a brief dip below full level does not restart it each time.
constexpr double kIdleStopDelay = 2.0;
// DDC unmute level on the 0–100 scale, used when setMuted(true) saved no level beforehand.
constexpr double kDdcUnmuteFallback = 30.0;
// readDevices leaves out of both lists any device whose UID starts with this prefix.
const char* const kOwnUIDPrefix = "com.ostrane.pelorn.";

// Engines are stopped off the main thread, where their teardown may wait for an IO cycle.
platform::SerialQueue& stopQueue()
{
    // A function-local static is built once, on first use. Because the queue is serial, queued
    // engine stops run one after another in the order stopSoftware queued them.
    static platform::SerialQueue queue("pelorn.softvolume.stop");
    return queue;
}

// Writes only when the value differs and reports whether it wrote. Callers OR these results so
// that changed is emitted once per update rather than once per field.
template <class T>
bool assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// NaN needs its own test because std::clamp would pass NaN through unchanged. Examples: 150 gives
// 100, -3 gives 0, NaN gives 0.
double clampLevel(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 100.0); }

} // namespace

// Settings are read from Prefs before the first refresh, so the first route choice already sees
// the stored software-volume switch and soft level.
AudioManager::AudioManager(DisplayManager& display) : level_(new AudioLevel(this)), display_(display)
{
    mediaKeysEnabled_ = Prefs::boolValue("audio.mediaKeys", true);
    volumeStep_ = Prefs::doubleValue("audio.step", kDefaultStep);
    softLevel_ = Prefs::doubleValue("audio.softLevel", 100.0);
    useSoftwareVolume_ = Prefs::boolValue("audio.softwareVolume", true);

    QPointer<AudioManager> self(this);
    // A change to the device list or to either default schedules a debounced refresh. The QPointer
    // makes a notification that arrives after destruction do nothing.
    for (uint32_t selector : {kHardwareDevices, kHardwareDefaultOutputDevice, kHardwareDefaultInputDevice})
        addPropertyListenerBlock(kSystemObject, {selector, kScopeGlobal, kElementMain}, makeListener([self] {
                                     if (self)
                                         self->scheduleRefresh();
                                 }));

    // The monitor's DDC state decides and shows the DDC route.
    lastDisplayPair_ = {display_.ddcAvailable(), display_.volume()};
    // DisplayManager::changed can fire for any display change, so refreshVolume runs only when the
    // pair of DDC availability and monitor volume differs from the last one seen.
    connect(
        &display_, &DisplayManager::changed, this,
        [this] {
            if (assign(lastDisplayPair_, std::pair{display_.ddcAvailable(), display_.volume()}))
                refreshVolume();
        },
        Qt::QueuedConnection);
    // A further refreshVolume runs on a later main-queue turn, after the constructor's own
    // refresh. It is skipped if the manager is destroyed first.
    platform::mainQueue::async([self] {
        if (self)
            self->refreshVolume();
    });

    // Fills the device lists, defaults, listeners and both levels before any caller reads them.
    refresh();
}

// Moving the listeners to target 0 only removes them from the devices being watched.
AudioManager::~AudioManager()
{
    stopSoftware();
    if (watchedOutput_)
        moveListeners(watchedOutput_, 0, kScopeOutput, outputListener_);
    if (watchedInput_)
        moveListeners(watchedInput_, 0, kScopeInput, inputListener_);
}

// Drains the serial stop queue, so it returns after the engine stops queued so far.
void AudioManager::waitForBackgroundStops() { stopQueue().drain(); }

// --- devices and defaults ---

std::optional<AudioDevice> AudioManager::defaultOutput() const
{
    // Gives nullopt when the default id is 0 or is not in outputs_, for example a hidden device or
    // one excluded by the UID prefix.
    for (const AudioDevice& d : outputs_)
        if (d.id == defaultOutputID_)
            return d;
    return std::nullopt;
}

std::optional<AudioDevice> AudioManager::defaultInput() const
{
    for (const AudioDevice& d : inputs_)
        if (d.id == defaultInputID_)
            return d;
    return std::nullopt;
}

void AudioManager::scheduleRefresh()
{
    QPointer<AudioManager> self(this);
    // Each notification hands refreshWork_ the same debounced refresh.
    refreshWork_.start(kDebounce, [self] {
        if (self)
            self->refresh();
    });
}

// A device counts for a scope only if it has at least one stream in that scope. From one id list,
// the output call and the input call therefore each return their own subset. Devices with no UID
// or no name, hidden devices and devices with the own-UID prefix are skipped. Transport is 0 when
// it cannot be read.
std::vector<AudioDevice> AudioManager::readDevices(const std::vector<uint32_t>& ids, uint32_t scope) const
{
    std::vector<AudioDevice> out;
    for (uint32_t id : ids) {
        const PropertyAddress streams{kDeviceStreams, scope, kElementMain};
        uint32_t size = 0;
        if (getPropertyDataSize(id, streams, 0, nullptr, size) != kNoError || size == 0)
            continue;
        // Stream ids are 4 bytes each. A size of 8 gives two entries; a size of 3 gives none, and
        // list.empty() then skips the device.
        std::vector<uint32_t> list(size / 4);
        uint32_t got = uint32_t(list.size() * 4);
        if (list.empty() || getPropertyData(id, streams, 0, nullptr, got, list.data()) != kNoError || got < 4)
            continue;

        // Both helpers return nullopt for a missing or unreadable property, so the callers can
        // tell "absent" apart from an empty or zero value.
        const auto text = [&](uint32_t selector) -> std::optional<QString> {
            const PropertyAddress a{selector, kScopeGlobal, kElementMain};
            if (!hasProperty(id, a))
                return std::nullopt;
            std::optional<QString> value;
            if (getStringProperty(id, a, value) != kNoError)
                return std::nullopt;
            return value;
        };
        const auto word = [&](uint32_t selector) -> std::optional<uint32_t> {
            const PropertyAddress a{selector, kScopeGlobal, kElementMain};
            if (!hasProperty(id, a))
                return std::nullopt;
            uint32_t v = 0;
            uint32_t n = sizeof(v);
            if (getPropertyData(id, a, 0, nullptr, n, &v) != kNoError)
                return std::nullopt;
            return v;
        };

        const auto uid = text(kDeviceUID);
        if (!uid)
            continue;
        const auto name = text(kObjectName);
        if (!name)
            continue;
        // A device with no hidden property counts as visible.
        if (word(kDeviceIsHidden).value_or(0) != 0)
            continue;
        if (uid->startsWith(kOwnUIDPrefix))
            continue;
        out.push_back(AudioDevice{id, *uid, ShowcaseMode::presentedName(*name), word(kDeviceTransportType).value_or(0)});
    }
    return out;
}

// Returns 0 when the property is missing or cannot be read; elsewhere 0 means no device.
uint32_t AudioManager::readDefault(uint32_t selector) const
{
    const PropertyAddress a{selector, kScopeGlobal, kElementMain};
    if (!hasProperty(kSystemObject, a))
        return 0;
    uint32_t id = 0;
    uint32_t size = sizeof(id);
    if (getPropertyData(kSystemObject, a, 0, nullptr, size, &id) != kNoError)
        return 0;
    return id;
}

// Moves the volume and mute listeners from watched to target and then records target. When the two
// are equal it does nothing, so listeners are never added twice. A watched of 0 only adds
// listeners, and a target of 0 only removes them.
void AudioManager::moveListeners(uint32_t& watched, uint32_t target, uint32_t scope, const ListenerBlock& block)
{
    if (watched == target)
        return;
    for (uint32_t selector : {kDeviceVolumeScalar, kDeviceMute}) {
        const PropertyAddress a{selector, scope, kElementMain};
        if (watched)
            removePropertyListenerBlock(watched, a, block);
        if (target)
            addPropertyListenerBlock(target, a, block);
    }
    watched = target;
}

// The defaults are resolved after the lists because ShowcaseMode chooses from the new lists.
// Listeners move before the levels are reread, so later device changes reach the new defaults.
void AudioManager::refresh()
{
    bool dirty = false;
    const std::vector<uint32_t> ids = CA::objectList(kSystemObject, kHardwareDevices, kScopeGlobal);
    const bool outputsChanged = assign(outputs_, readDevices(ids, kScopeOutput));
    dirty |= outputsChanged;
    dirty |= assign(inputs_, readDevices(ids, kScopeInput));

    const uint32_t previousOutput = defaultOutputID_;
    // The argument of value_or is evaluated eagerly, so readDefault runs even when showcase mode
    // supplies the id.
    dirty |= assign(defaultOutputID_, ShowcaseMode::presentedOutput(outputs_).value_or(readDefault(kHardwareDefaultOutputDevice)));
    dirty |= assign(defaultInputID_, ShowcaseMode::presentedInput(inputs_).value_or(readDefault(kHardwareDefaultInputDevice)));
    if (dirty)
        emit changed();

    QPointer<AudioManager> self(this);
    // Each listener is built once and kept, so moveListeners removes the same block it added. Its
    // callback moves onto the main queue before it touches any state.
    if (!outputListener_)
        outputListener_ = makeListener([self] {
            platform::mainQueue::async([self] {
                if (self)
                    self->refreshVolume();
            });
        });
    if (!inputListener_)
        inputListener_ = makeListener([self] {
            platform::mainQueue::async([self] {
                if (self)
                    self->refreshInputVolume();
            });
        });
    moveListeners(watchedOutput_, defaultOutputID_, kScopeOutput, outputListener_);
    moveListeners(watchedInput_, defaultInputID_, kScopeInput, inputListener_);

    refreshVolume();
    refreshInputVolume();

    // A gone or returning output moves the applications routed to it as well.
    if ((previousOutput != defaultOutputID_ || outputsChanged) && onRoutingChanged)
        onRoutingChanged();
}

// Looks up the device by uid. Returns false when uid is not listed, and true without writing when
// the device is already the default. Every selector is written, and refresh runs whether or not
// the write succeeded, so the lists and the default reflect the system afterwards.
bool AudioManager::setDefault(const std::vector<AudioDevice>& list, uint32_t current, const QString& uid,
                              std::initializer_list<uint32_t> selectors)
{
    const auto it = std::find_if(list.begin(), list.end(), [&](const AudioDevice& d) { return d.uid == uid; });
    if (it == list.end())
        return false;
    if (it->id == current)
        return true;
    const uint32_t id = it->id;
    // The first write is the one that matters; the system output only follows it.
    bool accepted = true;
    bool first = true;
    for (uint32_t selector : selectors) {
        const Status s = setPropertyData(kSystemObject, {selector, kScopeGlobal, kElementMain}, sizeof(id), &id);
        if (first)
            accepted = s == kNoError;
        first = false;
    }
    refresh();
    return accepted;
}

bool AudioManager::setDefaultOutput(const QString& uid)
{
    // The output path writes both the default output selector and the system output selector; only
    // the first write decides the result.
    return setDefault(outputs_, defaultOutputID_, uid, {kHardwareDefaultOutputDevice, kHardwareDefaultSystemOutputDevice});
}

bool AudioManager::setDefaultInput(const QString& uid)
{
    return setDefault(inputs_, defaultInputID_, uid, {kHardwareDefaultInputDevice});
}

// inputVolume_ becomes nullopt when the input has no volume elements. The read value is scaled by
// 100, so 0.4 becomes 40.
void AudioManager::refreshInputVolume()
{
    std::optional<double> v;
    if (!CA::volumeElements(defaultInputID_, kScopeInput).empty())
        v = double(CA::readVolume(defaultInputID_, kScopeInput)) * 100;
    if (assign(inputVolume_, v))
        emit changed();
}

// The level is clamped and written as a fraction, so 40 becomes 0.4. The cached value is set
// directly and not read back.
void AudioManager::setInputVolume(double v)
{
    v = clampLevel(v);
    CA::writeVolume(defaultInputID_, float(v / 100), kScopeInput);
    if (assign(inputVolume_, std::optional<double>(v)))
        emit changed();
}

// --- master volume ---

AudioManager::VolumeSource AudioManager::chooseRoute(bool hardwareVolume, bool useSoftwareVolume, bool hasDefaultOutput,
                                                     uint32_t transport, bool ddcAvailable)
{
    // Routes are tried in priority order. A device with its own volume always gets system, even
    // with software volume on. Software volume, when enabled, comes before DDC. DDC applies only
    // to HDMI or DisplayPort outputs while the monitor answers on DDC.
    if (hardwareVolume)
        return VolumeSource::system;
    if (useSoftwareVolume && hasDefaultOutput)
        return VolumeSource::software;
    if (hasDefaultOutput && (transport == kTransportHDMI || transport == kTransportDisplayPort) && ddcAvailable)
        return VolumeSource::ddc;
    return VolumeSource::none;
}

// Squares the level fraction: 50 gives 0.25 and 100 gives 1.0. Only a level of 100 reaches unity,
// which is the one gain at which the engine may idle-stop.
float AudioManager::softwareGain(double softLevel, bool softMuted)
{
    if (softMuted)
        return 0.0f;
    const double x = (std::isnan(softLevel) ? 0.0 : std::clamp(softLevel, 0.0, 100.0)) / 100.0;
    return float(x * x);
}

// A step that is not positive or not finite, NaN included, becomes kDefaultStep. With fine set the
// step is quartered. The level is snapped to the nearest multiple of the step and then moved one
// step: level 52 with step 5 gives n 10, so up is 55 and down is 45. The result is not clamped
// here; setVolume clamps it.
double AudioManager::steppedLevel(double level, double step, bool up, bool fine)
{
    if (!(step > 0) || !std::isfinite(step))
        step = kDefaultStep;
    if (fine)
        step *= 0.25;
    const double n = std::round(level / step); // halves away from zero
    return step * (up ? n + 1 : n - 1);
}

// Runs on construction, on refresh, on device volume and mute notifications, and on DDC changes.
// It recomputes the route and pulls the level from that route.
void AudioManager::refreshVolume()
{
    const uint32_t d = defaultOutputID_;
    const std::optional<AudioDevice> out = defaultOutput();
    const bool hardware = !CA::volumeElements(d, kScopeOutput).empty();
    const VolumeSource route = chooseRoute(hardware, useSoftwareVolume_, d != 0 && out.has_value(),
                                           out ? out->transport : 0, display_.ddcAvailable());
    // A failed start is remembered only while the route stays software on the same output, so any
    // change of route or output lets the engine try again.
    if (route != VolumeSource::software || !out || failedStartOutput_ != out->uid)
        failedStartOutput_.reset();
    bool dirty = assign(volumeSource_, route);
    switch (route) {
    case VolumeSource::system: {
        // On the system route a missing or unreadable mute property reads as unmuted.
        level_->setVolume(double(CA::readVolume(d, kScopeOutput)) * 100);
        const PropertyAddress mute{kDeviceMute, kScopeOutput, kElementMain};
        uint32_t m = 0;
        uint32_t size = sizeof(m);
        level_->setMuted(hasProperty(d, mute) && getPropertyData(d, mute, 0, nullptr, size, &m) == kNoError && m != 0);
        if (dirty)
            emit changed();
        stopSoftware();
        return;
    }
    case VolumeSource::software:
        level_->setVolume(softLevel_);
        level_->setMuted(softMuted_);
        if (dirty)
            emit changed();
        // An engine running on another output is stopped, so applySoftwareGain starts a new one on
        // this output. out is present here because the software route requires a default output.
        if (softEngine_ && softEngine_->isRunning() && softEngine_->outputUID() != out->uid)
            stopSoftware();
        applySoftwareGain();
        return;
    case VolumeSource::ddc:
        stopSoftware();
        level_->setVolume(display_.volume());
        // The monitor has no mute of its own, so muted means that setMuted saved a level.
        level_->setMuted(ddcVolumeBeforeMute_.has_value());
        break;
    case VolumeSource::none:
        stopSoftware();
        break;
    }
    // The ddc and none cases arrive here; the system and software cases return early.
    if (dirty)
        emit changed();
}

// level_ takes the clamped value whatever the route, none included.
void AudioManager::setVolume(double v)
{
    v = clampLevel(v);
    level_->setVolume(v);
    switch (volumeSource_) {
    case VolumeSource::system:
        CA::writeVolume(defaultOutputID_, float(v / 100), kScopeOutput);
        if (level_->muted() && v > 0)
            setMuted(false);
        break;
    case VolumeSource::software:
        softLevel_ = v;
        // A refused store leaves softwareError_ set by store, but the new level is still applied.
        store("audio.softLevel", v); // the level follows the keys all the same
        if (v > 0) {
            softMuted_ = false;
            level_->setMuted(false);
        }
        // An explicit level change clears a remembered failure, so the engine is tried again on
        // the same output.
        failedStartOutput_.reset();
        applySoftwareGain();
        break;
    case VolumeSource::ddc:
        // Setting a DDC level discards the saved pre-mute level. A later unmute with none saved
        // uses kDdcUnmuteFallback.
        ddcVolumeBeforeMute_.reset();
        level_->setMuted(false);
        display_.setVolume(v);
        break;
    case VolumeSource::none:
        break;
    }
}

// The system route writes the device's mute property and ignores the write status. The software
// route mutes through a gain of 0. DDC mute is emulated: muting at 60 saves 60 and writes 0, and
// unmuting writes 60 back.
void AudioManager::setMuted(bool m)
{
    switch (volumeSource_) {
    case VolumeSource::system: {
        const uint32_t value = m ? 1 : 0;
        setPropertyData(defaultOutputID_, {kDeviceMute, kScopeOutput, kElementMain}, sizeof(value), &value);
        level_->setMuted(m);
        break;
    }
    case VolumeSource::software:
        softMuted_ = m;
        level_->setMuted(m);
        failedStartOutput_.reset();
        applySoftwareGain();
        break;
    case VolumeSource::ddc:
        if (m) {
            ddcVolumeBeforeMute_ = display_.volume();
            display_.setVolume(0);
        } else {
            display_.setVolume(ddcVolumeBeforeMute_.value_or(kDdcUnmuteFallback));
            ddcVolumeBeforeMute_.reset();
        }
        level_->setMuted(m);
        level_->setVolume(display_.volume());
        break;
    case VolumeSource::none:
        break;
    }
}

// Unmutes first, so the step starts from the stored level rather than from silence.
void AudioManager::stepVolume(bool up, bool fine)
{
    if (level_->muted())
        setMuted(false);
    setVolume(steppedLevel(level_->volume(), volumeStep_, up, fine));
}

// Without a default output it only notifies routing. The gain is 1 on any route other than
// software. While taps are suspended the engine is stopped. Otherwise unity gain on a running
// engine schedules an idle stop, and a gain below 1 cancels that stop and starts the engine unless
// this output already failed.
void AudioManager::applySoftwareGain()
{
    const std::optional<AudioDevice> out = defaultOutput();
    if (!out) {
        if (onRoutingChanged)
            onRoutingChanged();
        return;
    }
    const float gain = volumeSource_ == VolumeSource::software ? softwareGain(softLevel_, softMuted_) : 1.0f;
    if (tapsSuspended_) {
        stopSoftware();
    } else {
        if (!softEngine_)
            softEngine_ = std::make_shared<SoftwareVolume>();
        // A local shared_ptr keeps the engine alive through these calls even if softEngine_ is
        // reset in the meantime.
        const std::shared_ptr<SoftwareVolume> engine = softEngine_;
        engine->setGain(gain);
        if (gain >= 1.0f) {
            if (engine->isRunning())
                scheduleIdleStop();
        } else {
            idleStop_.stop();
            if (!engine->isRunning() && failedStartOutput_ != out->uid)
                startMaster(engine, out->uid);
        }
    }
    if (onRoutingChanged)
        onRoutingChanged();
}

// Processes returned by excludedProcesses are passed to the engine, or none when that callback is
// unset. A failure records the uid, so refreshes stop retrying this output, and sets a user-facing
// error text. A success clears the error, and changed is emitted only when the error text differs.
void AudioManager::startMaster(const std::shared_ptr<SoftwareVolume>& engine, const QString& uid)
{
    const std::vector<uint32_t> excluded = excludedProcesses ? excludedProcesses() : std::vector<uint32_t>{};
    const SoftwareVolume::StartResult r = engine->start(uid, std::nullopt, excluded);
    std::optional<QString> error;
    if (r.ok()) {
        failedStartOutput_.reset();
    } else {
        const QString description = r.error().description();
        error = Texts::tr("Yazılımsal ses başlatılamadı (%1). Sistem Ayarları > Gizlilik > Ses Kaydı iznini "
                          "kontrol edin.",
                          description);
        platform::log::write("Pelorn software volume: " + description);
        failedStartOutput_ = uid;
    }
    if (assign(softwareError_, error))
        emit changed();
}

// softEngine_ is emptied at once, so the next applySoftwareGain builds a fresh engine. The queued
// lambda holds its own shared_ptr, which keeps the old engine alive until its stop has run.
void AudioManager::stopSoftware()
{
    idleStop_.stop();
    if (!softEngine_)
        return;
    std::shared_ptr<SoftwareVolume> engine = std::move(softEngine_);
    softEngine_.reset();
    if (engine->isRunning())
        stopQueue().async([engine] { engine->stop(); });
}

// Gives idleStop_ kIdleStopDelay before idleStopFired runs.
void AudioManager::scheduleIdleStop()
{
    QPointer<AudioManager> self(this);
    idleStop_.start(kIdleStopDelay, [self] {
        if (self)
            self->idleStopFired();
    });
}

// Rechecks the state at firing time. It stops the engine when the route is no longer software, or
// when the output is unmuted at full level. A muted engine keeps running because its gain is 0.
void AudioManager::idleStopFired()
{
    if (volumeSource_ != VolumeSource::software)
        stopSoftware();
    else if (!softMuted_ && softwareGain(softLevel_, false) >= 1.0f)
        stopSoftware();
}

// Acts only on a running engine bound to an output. The excluded lists are compared as sets, so
// {3,7} and {7,3} count as equal and cause no restart. When they differ, startMaster runs again on
// the same output uid.
void AudioManager::reconfigureMaster()
{
    if (!softEngine_ || !softEngine_->isRunning() || !softEngine_->outputUID())
        return;
    const std::vector<uint32_t> current = softEngine_->processes();
    const std::vector<uint32_t> wanted = excludedProcesses ? excludedProcesses() : std::vector<uint32_t>{};
    if (std::set<uint32_t>(current.begin(), current.end()) != std::set<uint32_t>(wanted.begin(), wanted.end())) {
        const std::shared_ptr<SoftwareVolume> engine = softEngine_;
        startMaster(engine, *engine->outputUID());
    }
}

// Returns nullopt when no engine is running. A last-sound time at or after now gives 0 rather than
// an unsigned wrap.
std::optional<double> AudioManager::masterSecondsSinceSound() const
{
    if (!softEngine_ || !softEngine_->isRunning())
        return std::nullopt;
    // The last-sound time first: the IO block may move it on between the two reads.
    const uint64_t last = softEngine_->lastSoundTicks();
    const uint64_t now = absoluteTime();
    return ticksToSeconds(now > last ? now - last : 0);
}

// --- settings ---

// A change the store refuses is not taken: the setting stays as stored, and the person is told.
bool AudioManager::store(const QString& key, const QVariant& value)
{
    if (Prefs::set(key, value))
        return true;
    // The refusal text is shown through softwareError_, the same field that carries the engine
    // start error.
    softwareError_ = SettingWrites::refusedText();
    emit changed();
    return false;
}

// Each setter persists first and changes the in-memory value only when the store accepts it.
void AudioManager::setMediaKeysEnabled(bool on)
{
    if (!store("audio.mediaKeys", on))
        return;
    const bool dirty = assign(mediaKeysEnabled_, on);
    if (dirty)
        emit changed();
}

// The step is not validated here; steppedLevel replaces a non-positive or non-finite step with the
// default.
void AudioManager::setVolumeStep(double step)
{
    if (!store("audio.step", step))
        return;
    const bool dirty = assign(volumeStep_, step);
    if (dirty)
        emit changed();
}

// Turning the switch off stops the engine at once. The failure memory is cleared in either
// direction, and refreshVolume then chooses the route again under the new setting.
void AudioManager::setUseSoftwareVolume(bool on)
{
    if (!store("audio.softwareVolume", on))
        return;
    const bool dirty = assign(useSoftwareVolume_, on);
    if (!on)
        stopSoftware();
    failedStartOutput_.reset();
    if (dirty)
        emit changed();
    refreshVolume();
}
