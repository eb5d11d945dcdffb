/*
 * Gathers the battery's state from the power-source list, the smart battery properties, an SMC
 * key, the charge limit bridge and the helper's status, and publishes it through the changed
 * signal and text helpers. refresh() reads these sources in a fixed order, and the reply to the
 * helper status request drives two state machines. One is a one-time top-up to 100 that later
 * restores the person's limit. The other is a calibration cycle of charge, discharge, recharge and
 * hold. Both machines store their state in preferences first so that a restart can resume or undo
 * them, and timers resample history and refresh periodically.
 */
#include "battery/BatteryManager.h"

#include "app/Prefs.h"
#include "app/Texts.h"
#include "battery/BatteryTexts.h"
#include "bridge/ChargeLimitBridge.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/PowerSources.h"
#include "platform/SystemSettings.h"
#include "shared/Hardware.h"
#include "shared/HelperConstants.h"

#include <QFile>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Preference keys for the stored calibration cycle and for the limit to restore after a top-up.
const QString kCalibrationKey = "battery.calibration";
const QString kTopUpKey = "battery.topUp";

// A property-list number that is a whole number; anything else is not an integer.
std::optional<long long> asInteger(const QVariant& v)
{
    // Integer types convert directly; every other type, including strings, bools and ULongLong,
    // gives nullopt.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return v.toLongLong();
    case QMetaType::Double: {
        const double d = v.toDouble();
        // A double counts only when it is finite, whole and below 9e15 in magnitude, where doubles
        // still hold every integer exactly: 42.0 gives 42, while 42.5 or NaN give nullopt.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15)
            return (long long)d;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<int> asInt(const QVariant& v)
{
    const auto n = asInteger(v);
    // Values outside int's range are rejected rather than truncated.
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*n);
}

QVariantMap asMap(const QVariant& v)
{
    // Any value that is not a map, including a missing key, becomes an empty map, so later lookups
    // simply find nothing.
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

// The top-level property, else the same key inside "BatteryData".
std::optional<int> lookup(const QVariantMap& p, const char* key)
{
    // A top-level value that is present but not an integer also falls through to the nested map.
    if (const auto v = asInt(p.value(key)))
        return v;
    const QVariant data = p.value("BatteryData");
    if (data.typeId() == QMetaType::QVariantMap)
        return asInt(data.toMap().value(key));
    return std::nullopt;
}

std::optional<double> scaled(const QVariantMap& m, const char* key)
{
    // Reads a whole number of thousandths and scales it, so 12345 becomes 12.345; a missing or
    // non-integer value gives nullopt, which callers replace with a default.
    const auto v = asInteger(m.value(key));
    if (!v)
        return std::nullopt;
    return double(*v) / 1000.0;
}

} // namespace

BatteryManager::BatteryManager(QObject* parent)
    : QObject(parent), live_(new BatteryLive(this)), helper_(new HelperClient(this)),
      historyStore_(BatteryHistory::defaultPath())
{
    smc_ = smc_open();

    calibration_ = Prefs::codable<Calibration>(kCalibrationKey);
    Prefs::setCodable(calibration_, kCalibrationKey); // an undecodable stored value is removed

    const QVariant topUp = Prefs::d().object(kTopUpKey);
    // A stored top-up limit is accepted only as an integer type, not as a whole-number double;
    // anything else leaves it empty, and the write below then clears the key.
    if (const auto n = asInt(topUp); n && topUp.typeId() != QMetaType::Double)
        topUpRestoreLimit_ = *n;
    Prefs::set(kTopUpKey, topUpRestoreLimit_ ? QVariant(qlonglong(*topUpRestoreLimit_)) : QVariant());

    // History is loaded before the first refresh, so the first sample is recorded into the loaded
    // history.
    history_ = historyStore_.load(platform::clock::wallNow());

    // The first refresh fills percent and the flags before recordSample reads them; recordSample
    // skips the sample when no internal battery was found.
    refresh();
    recordSample();

    // Every callback below captures this QPointer, so a timer or notification that fires after
    // destruction returns without touching the manager.
    QPointer<BatteryManager> self(this);
    sampleTimer_ = std::make_unique<platform::Timer>();
    sampleTimer_->start(kSampleInterval, [self] { if (self) self->recordSample(); }, true);

    runLoopSource_ = platform::powersources::createNotificationSource([self] {
        if (self)
            self->refresh();
    });

    timer_ = std::make_unique<platform::Timer>();
    timer_->start(kRefreshInterval, [self] {
        if (!self)
            return;
        // Each refresh tick lifts the wait set after a refused calibration discharge, so
        // advanceCalibration may ask the helper once more.
        self->calibrationRetryWaits_ = false;
        self->refresh();
    }, true);
}

BatteryManager::~BatteryManager() = default;

// Dropping the notification source ends the power-source callbacks; the timers keep running.
void BatteryManager::stopWatching() { runLoopSource_.reset(); }

void BatteryManager::refresh()
{
    // The order matters. readPowerSource sets onAC_, which readSmartBattery uses for the adapter
    // figures. refreshHelper goes last because its reply advances the top-up and calibration using
    // the freshly read percent and limit.
    readPowerSource();
    readSmartBattery();
    refreshLimit();
    refreshHelper();
}

void BatteryManager::readPowerSource()
{
    namespace ps = platform::powersources;
    const auto snapshot = ps::copyInfo();
    // With no snapshot or an empty list, the previous values stay; hasBattery_ is never reset to
    // false here.
    if (!snapshot)
        return;
    const QVariant list = ps::copyList(*snapshot);
    if (list.typeId() != QMetaType::QVariantList || list.toList().isEmpty())
        return;
    for (const QVariant& source : list.toList()) {
        const QVariant description = ps::description(*snapshot, source);
        if (description.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap d = description.toMap();
        const QVariant type = d.value("Type");
        // Only the source whose type is the internal battery is read; every other source is
        // skipped.
        if (type.typeId() != QMetaType::QString || type.toString() != "InternalBattery")
            continue;
        update(hasBattery_, true);
        // A missing capacity reads as 0%.
        update(percent_, asInt(d.value("Current Capacity")).value_or(0));
        const QVariant charging = d.value("Is Charging");
        update(isCharging_, charging.typeId() == QMetaType::Bool && charging.toBool());
        const QVariant state = d.value("Power Source State");
        update(onAC_, state.typeId() == QMetaType::QString && state.toString() == "AC Power");
        // isCharging_ was just updated, so the chosen time matches this reading; a missing value
        // or anything below 1 minute becomes nullopt.
        const int minutes = asInt(d.value(isCharging_ ? "Time to Full Charge" : "Time to Empty")).value_or(-1);
        update(minutesRemaining_, minutes >= 1 ? std::optional<int>(minutes) : std::nullopt);
    }
}

void BatteryManager::readSmartBattery()
{
    const auto properties = platform::smartbattery::copyProperties();
    if (!properties || properties->typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap p = properties->toMap();

    update(cycleCount_, asInt(p.value("CycleCount")));

    const auto design = lookup(p, "DesignCapacity");
    auto full = lookup(p, "NominalChargeCapacity");
    if (!full)
        full = lookup(p, "AppleRawMaxCapacity");
    // Requiring design >= 1 avoids dividing by zero. Health is full over design as a rounded
    // percentage capped at 100: full 4500 and design 5000 give 90, while full 5200 gives 104 and
    // so 100. Without both figures, healthPercent_ keeps its last value.
    if (design && full && *design >= 1) {
        const int health = int(std::min(std::round(double(*full) / double(*design) * 100.0), 100.0));
        update(healthPercent_, std::optional<int>(health));
    }

    // The property holds hundredths of a degree, so 3050 gives 30.5; only when it is absent does
    // the SMC read below supply the temperature.
    if (const auto hundredths = asInteger(p.value("Temperature"))) {
        update(temperature_, std::optional<double>(double(*hundredths) / 100.0));
    } else {
        uint8_t buffer[4] = {0, 0, 0, 0};
        // The four bytes are read as a float and kept only when strictly between 0 and 100; a
        // failed or out-of-range read leaves temperature_ as it was.
        if (smc_read(smc_, "TB0T", buffer, 4) == 4) {
            float t = 0;
            std::memcpy(&t, buffer, 4);
            if (t > 0 && t < 100)
                update(temperature_, std::optional<double>(double(t)));
        }
    }

    // The live figures, from the same dictionary.
    const QVariantMap telemetryData = asMap(p.value("PowerTelemetryData"));
    const QVariantMap adapter = asMap(p.value("AdapterDetails"));
    Telemetry t;
    t.amperage = scaled(p, "Amperage").value_or(0);
    t.voltage = scaled(p, "Voltage").value_or(0);
    // Without a BatteryPower figure, power falls back to amperage times voltage.
    t.batteryPower = scaled(telemetryData, "BatteryPower").value_or(t.amperage * t.voltage);
    t.systemLoad = scaled(telemetryData, "SystemLoad").value_or(0);
    // Adapter fields are filled only on AC; on battery they keep Telemetry's defaults.
    if (onAC_) {
        t.adapterPower = scaled(telemetryData, "SystemPowerIn").value_or(0);
        t.adapterRated = asInt(adapter.value("Watts"));
        t.adapterVoltage = scaled(adapter, "AdapterVoltage");
        t.adapterCurrent = scaled(adapter, "Current");
        const QVariant name = adapter.value("Description");
        if (name.typeId() == QMetaType::QString)
            t.adapterName = name.toString();
    }
    t.designCapacity = design;
    // FullChargeCapacity is preferred; the fallback is the nominal or raw maximum already used for
    // health.
    t.fullCapacity = lookup(p, "FullChargeCapacity");
    if (!t.fullCapacity)
        t.fullCapacity = full;
    t.remainingCapacity = lookup(p, "RemainingCapacity");
    if (!t.remainingCapacity)
        t.remainingCapacity = lookup(p, "AppleRawCurrentCapacity");
    live_->setTelemetry(t);
}

void BatteryManager::openSystemBatterySettings()
{
    const QUrl url("x-apple.systempreferences:com.apple.Battery-Settings.extension");
    if (!url.isValid())
        return;
    platform::systemsettings::open(url.toString());
}

// ---- charge limit

void BatteryManager::refreshLimit()
{
    // When the limit is unsupported, the offered list and limit_ keep their last values.
    update(limitSupported_, mcl_supported());
    if (!limitSupported_)
        return;
    int32_t buffer[16] = {};
    // n is clamped to 0..16, so a negative return yields an empty list and a larger count cannot
    // read past the buffer.
    const int n = mcl_available(buffer, 16);
    std::vector<int> offered(buffer, buffer + std::clamp(n, 0, 16));
    // The stored list is kept in ascending order, whatever order the bridge returns.
    std::stable_sort(offered.begin(), offered.end());
    update(availableLimits_, offered);
    const int l = mcl_get_limit();
    // Values below 1 are treated as a failed read and leave limit_ unchanged.
    if (l >= 1)
        update(limit_, l);
}

bool BatteryManager::setLimit(int value)
{
    // A zero return means the limit was refused: limit_ and the signal stay untouched, and callers
    // compare limit_ with the wanted value to tell a refusal from a limit already in place.
    if (mcl_set_limit(value) == 0)
        return false;
    limit_ = value;
    // limit_ is set before any confirmation and is re-read a second later through refresh().
    emit changed();
    after(1.0, [this] { refresh(); });
    return true;
}

void BatteryManager::after(double seconds, std::function<void()> work)
{
    // Timers that fired are dropped here, never from inside their own callback.
    pending_.remove_if([](const std::unique_ptr<platform::Timer>& t) { return !t->isActive(); });
    // pending_ owns the timer, keeping it alive until it has fired and a later call prunes it.
    auto timer = std::make_unique<platform::Timer>();
    timer->start(seconds, std::move(work));
    pending_.push_back(std::move(timer));
}

// ---- history

void BatteryManager::recordSample()
{
    // Rereads the smart battery so that temperature and system load are current; percent_ comes
    // from the last power-source read.
    readSmartBattery();
    if (!hasBattery_)
        return;
    historyStore_.record(history_, Sample{platform::clock::wallNow(), percent_, temperature_, live_->telemetry().systemLoad});
    emit changed();
}

// ---- helper

void BatteryManager::refreshHelper()
{
    // A helper counts as installed when its file exists at the mapped install path; the status
    // call below then asks the helper itself.
    update(helperInstalled_, QFile::exists(platform::paths::map(QString::fromUtf8(HelperConstants::installPath.data(),
                                                                                   HelperConstants::installPath.size()))));
    QPointer<BatteryManager> self(this);
    helper_->status([self](std::optional<HelperStatus> s) {
        if (!self)
            return;
        // A missing status resets the outdated flag, the error and the target, so an unreachable
        // helper shows no drain in progress.
        self->update(self->helperOutdated_, s && s->version < HelperConstants::version);
        self->update(self->helperError_, s ? s->error : std::nullopt);
        self->update(self->dischargeTarget_, s ? s->dischargeTarget : 0);
        // Both state machines advance only after the helper's fields are updated, because
        // advanceCalibration depends on dischargeTarget_.
        self->advanceCalibration();
        self->advanceTopUp();
    });
}

void BatteryManager::startDischarge(int target) { requestDischarge(target, false); }

void BatteryManager::requestDischarge(int target, bool forCalibration)
{
    setActionError(std::nullopt);
    QPointer<BatteryManager> self(this);
    // While a calibration request is in flight, dischargeRequested_ stops advanceCalibration from
    // sending a second one; the reply clears it.
    if (forCalibration)
        dischargeRequested_ = true;
    helper_->startDischarge(target, [self, forCalibration](bool ok, std::optional<QString> error) {
        if (!self)
            return;
        if (forCalibration)
            self->dischargeRequested_ = false;
        if (!ok) {
            self->setActionError(error);
            // A refused calibration discharge then waits until the refresh timer clears
            // calibrationRetryWaits_, instead of retrying on every status reply.
            if (forCalibration)
                self->calibrationRetryWaits_ = true;
        }
        self->refresh();
    });
}

void BatteryManager::stopDischarge()
{
    QPointer<BatteryManager> self(this);
    // The reply's result is ignored; the refresh shows whether a target is still active.
    helper_->stopDischarge([self](bool) {
        if (self)
            self->refresh();
    });
}

void BatteryManager::installHelper()
{
    const auto result = helper_->install();
    // Success clears the previous action error, and failure shows the install error's description;
    // the refresh a second later picks up the installed file.
    setActionError(result ? std::nullopt : std::optional<QString>(result.error().localizedDescription));
    after(1.0, [this] { refresh(); });
}

// ---- top-up and calibration

void BatteryManager::setCalibration(std::optional<Calibration> value)
{
    // A step the store refuses is still taken, so the cycle goes on; the error says it was not
    // saved, and the step stored (with the person's limit in it) is where a restart resumes.
    writes_.setCodable(value, kCalibrationKey);
    calibration_ = std::move(value);
    emit changed();
}

bool BatteryManager::setTopUpRestoreLimit(std::optional<int> value)
{
    // Memory follows the store: a refused write leaves topUpRestoreLimit_ as it was, yet changed
    // is still emitted.
    const bool stored = writes_.set(kTopUpKey, value ? QVariant(qlonglong(*value)) : QVariant());
    if (stored)
        topUpRestoreLimit_ = value;
    emit changed();
    return stored;
}

void BatteryManager::setActionError(std::optional<QString> value)
{
    actionError_ = std::move(value);
    emit changed();
}

void BatteryManager::startTopUp()
{
    // There is nothing to do when the limit is already 100 or a top-up is running.
    if (limit_ > 99 || topUpRestoreLimit_)
        return;
    // The limit is raised only once the person's own is stored, for a restart to put it back.
    if (!setTopUpRestoreLimit(limit_))
        return;
    // A running discharge is stopped, because the top-up charges to 100.
    if (dischargeTarget_ >= 1)
        stopDischarge();
    setLimit(100);
}

bool BatteryManager::stopTopUp()
{
    if (!topUpRestoreLimit_)
        return false;
    // Example: with saved 80, if macOS refuses, limit_ stays 100. The refusal text is then shown
    // and false is returned, so advanceTopUp tries again on the next status reply.
    const int saved = *topUpRestoreLimit_;
    const QString refused = Texts::tr("macOS şarj sınırını (%%1) geri almadı; tam doldurma sürüyor.", saved);
    // An unsupported limit, or a limit already at the saved value, counts as restored.
    if (!setLimit(saved) && limitSupported_ && limit_ != saved) {
        if (actionError_ != refused) // the status refresh retries; one sign is enough
            setActionError(refused);
        return false;
    }
    if (actionError_ == refused)
        setActionError(std::nullopt);
    setTopUpRestoreLimit(std::nullopt);
    if (!calibration_) // a stopped cycle kept stored for this limit is done with
        writes_.setCodable(std::optional<Calibration>(), kCalibrationKey);
    return true;
}

void BatteryManager::advanceTopUp()
{
    // A refusal keeps the top-up; the next advance tries again.
    if (topUpRestoreLimit_ && percent_ >= 100)
        stopTopUp();
}

void BatteryManager::startCalibration()
{
    setActionError(std::nullopt);
    // A cycle started during a top-up keeps the top-up's stored limit rather than the temporary
    // 100: a limit of 80 raised to 100 for a top-up gives saved 80.
    const int saved = topUpRestoreLimit_.value_or(limit_);
    // A cycle whose state (the person's limit in it) is not stored does not start; a running
    // top-up goes on.
    const std::optional<Calibration> started = Calibration{Calibration::Step::chargeFull, saved, std::nullopt};
    if (!writes_.setCodable(started, kCalibrationKey)) {
        emit changed();
        return;
    }
    calibration_ = started;
    emit changed();
    // The cycle now holds the person's limit, so the top-up's stored copy is cleared.
    setTopUpRestoreLimit(std::nullopt);
    calibrationRetryWaits_ = false;
    setLimit(100);
    // Advancing at once moves the cycle on if the battery is already full.
    advanceCalibration();
}

void BatteryManager::stopCalibration()
{
    if (!calibration_)
        return;
    // The limit is read before the cycle is cleared from memory.
    const int saved = calibration_->savedLimit;
    calibration_.reset();
    emit changed();
    // A discharge requested by the cycle would otherwise keep running after the cancel.
    if (dischargeTarget_ >= 1)
        stopDischarge();
    // Should macOS refuse the limit now, it is put back as after a top-up, when the battery is
    // full, rather than lost. The stored cycle holds the limit until the top-up is stored in its
    // place: a store that refuses the top-up keeps the cycle, so a restart resumes it and ends
    // with the limit.
    if (!setLimit(saved) && limitSupported_ && limit_ != saved && !setTopUpRestoreLimit(saved)) {
        // The store refused both, so the limit is kept in memory as a top-up for advanceTopUp to
        // restore in this session, and the stored cycle stays for a restart.
        topUpRestoreLimit_ = saved;
        emit changed();
        return;
    }
    setCalibration(std::nullopt);
}

void BatteryManager::advanceCalibration()
{
    if (!calibration_)
        return;
    using Step = Calibration::Step;
    // Changes go to a copy and are committed through setCalibration, which stores and publishes
    // the new step together.
    Calibration c = *calibration_;
    switch (c.step) {
    case Step::chargeFull:
        // The limit is applied again on each advance until it holds at 100.
        if (limit_ != 100)
            setLimit(100);
        if (percent_ < 100)
            return;
        // At 100% the cycle moves to discharge and requests it straight away.
        c.step = Step::discharge;
        setCalibration(c);
        requestDischarge(kCalibrationTarget, true);
        return;
    case Step::discharge:
        // Once the charge falls below kCalibrationDischargeDone, the cycle moves to recharging
        // without stopping the discharge here.
        if (percent_ < kCalibrationDischargeDone) {
            c.step = Step::rechargeFull;
            setCalibration(c);
            return;
        }
        // No new request is sent while a target is active, while no helper is installed, while a
        // refused request is still waiting, or while one is in flight.
        if (dischargeTarget_ > 0 || !helperInstalled_ || calibrationRetryWaits_ || dischargeRequested_)
            return;
        requestDischarge(kCalibrationTarget, true);
        return;
    case Step::rechargeFull:
        if (limit_ != 100)
            setLimit(100);
        if (percent_ >= 100) {
            c.step = Step::hold;
            // The deadline is now plus kHoldDuration and is stored with the step, so a restart
            // keeps the same deadline.
            c.holdUntil = platform::clock::wallNow() + kHoldDuration;
            setCalibration(c);
        }
        return;
    case Step::hold:
        // A hold without a deadline ends at once.
        if (c.holdUntil && platform::clock::wallNow() < *c.holdUntil)
            return;
        // The cycle ends once the user's limit is back; a refusal keeps it for the next advance.
        if (setLimit(c.savedLimit) || !limitSupported_ || limit_ == c.savedLimit)
            setCalibration(std::nullopt);
        return;
    }
}

// ---- texts

batterytexts::State BatteryManager::textState() const
{
    // Gathers every field that the batterytexts functions read, including the current time, so
    // those functions work from this snapshot alone.
    batterytexts::State s;
    s.hasBattery = hasBattery_;
    s.percent = percent_;
    s.isCharging = isCharging_;
    s.onAC = onAC_;
    s.minutesRemaining = minutesRemaining_;
    s.limit = limit_;
    s.dischargeTarget = dischargeTarget_;
    s.calibration = calibration_;
    s.topUpRestoreLimit = topUpRestoreLimit_;
    s.telemetry = live_->telemetry();
    s.now = platform::clock::wallNow();
    return s;
}

// Each text call builds a fresh snapshot, so its time and state are current.
QString BatteryManager::explanation() const { return batterytexts::explanation(textState()); }

std::optional<QString> BatteryManager::calibrationText() const { return batterytexts::calibrationText(textState()); }

QString BatteryManager::shortStatus() const { return batterytexts::shortStatus(textState()); }

SystemColor BatteryManager::stateTint() const { return batterytexts::stateTint(textState()); }
