/*
 * Keeps the list of online displays and drives the selected one: monitor controls over DDC,
 * software dimming, built-in panel brightness, display modes, arrangement and mirroring. A
 * platform reconfiguration callback posts a refresh to the manager's thread, which rebuilds
 * displays_, reapplies dimming, settles the selection and hands display identities to ddcQueue_.
 * Monitor reads and writes run as ddcQueue_ tasks that use service_, serviceIdentity_, peers_,
 * allServices_ and maxima_, and their results come back through onMain. A reading is applied only
 * when the matching edits_ counter has not moved since the read was queued. Writes are coalesced
 * in pending_ under lock_, and one flush task at a time drains them.
 */
#include "display/DisplayManager.h"

#include "app/Prefs.h"
#include "app/Texts.h"

#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {

// Capacity of the id buffers passed to the platform display lists; onlineIDs and screenFrames also
// cap the reported count at it, so displays beyond the first 16 are ignored.
constexpr uint32_t kMaxDisplays = 16;

// Managers alive right now: the reconfiguration callback is never removed, so it checks
// that the manager it was registered for still exists.
std::mutex gLiveMutex;
// Guarded by gLiveMutex: the constructor inserts, the destructor erases, and the callback holds
// the mutex from its check through its post, so no manager can be erased between the two.
std::set<const DisplayManager*> gLive;

// Ids of every online display, mirrored ones included; std::min keeps a reported count above the
// buffer size from reading past it.
std::vector<uint32_t> onlineIDs()
{
    uint32_t ids[kMaxDisplays] = {};
    uint32_t count = 0;
    platform::displays::onlineList(kMaxDisplays, ids, &count);
    return std::vector<uint32_t>(ids, ids + std::min(count, kMaxDisplays));
}

// Per-display settings (dimming, reported inputs, input devices) are keyed by this
// vendor:model:serial text, so two monitors of one model with equal serials share a key;
// identity() tells them apart by ordinal.
QString displayKey(uint32_t id)
{
    return QString("%1:%2:%3")
        .arg(platform::displays::vendorNumber(id))
        .arg(platform::displays::modelNumber(id))
        .arg(platform::displays::serialNumber(id));
}

// The name of a display that reports none.
QString unnamed(uint32_t id, bool builtin) { return builtin ? Texts::tr("Dahili Ekran") : Texts::tr("Ekran %1", id); }

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The codes of one parenthesised list. Values are two digits, with or without spaces between
// them ("010F1112"); a piece of any other length is read as one number when it fits 16 bits.
std::vector<uint16_t> listedCodes(const QByteArray& list)
{
    std::vector<uint16_t> codes;
    for (const QByteArray& piece : list.split(' ')) {
        if (piece.isEmpty())
            continue;
        // An even-length piece is read as two-digit codes from its start, so "010F1112" gives
        // 0x01, 0x0F, 0x11 and 0x12.
        if (piece.size() % 2 == 0) {
            for (qsizetype i = 0; i < piece.size(); i += 2)
                codes.push_back(uint16_t(piece.mid(i, 2).toUInt(nullptr, 16)));
            continue;
        }
        // An odd-length piece such as "F" or "10F" is read as one hex number and dropped when it
        // is not hex or exceeds 0xFFFF.
        bool ok = false;
        const uint code = piece.toUInt(&ok, 16);
        if (ok && code <= 0xFFFF)
            codes.push_back(uint16_t(code));
    }
    return codes;
}

// The input list of a capabilities string: the list after VCP code 60. Codes are two hex digits,
// each optionally followed by a parenthesised list, and monitors write them with or without
// spaces ("C8C9CA60(...)", "0B)60(...)"), so a run of digits is read two by two from its start.
// The first code 60 whose list holds only hex digits and spaces gives the answer.
std::optional<std::vector<uint16_t>> inputListIn(const QByteArray& text)
{
    // Only spaces and parentheses end a run; any other character, including a non-hex one, stays
    // inside it and makes the run fail the hex test.
    const auto separator = [](char c) { return c == ' ' || c == '(' || c == ')'; };
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (separator(text[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && !separator(text[i]))
            ++i;
        const QByteArray run = text.mid(start, i - start);
        // The run's last two-digit code must be 60: "C8C9CA60" reads C8, C9, CA, 60 and qualifies,
        // "A160" reads A1, 60 and qualifies, while "A60" is odd-length and would read A6, 0, so it
        // is skipped. i already stands after the run, so the scan simply resumes.
        if (run.size() % 2 != 0 || !run.endsWith("60") || !std::all_of(run.begin(), run.end(), isHexDigit))
            continue;
        // Spaces may sit between the code and its list, but nothing else; a 60 not followed by "("
        // is a code without a list.
        qsizetype open = i;
        while (open < n && text[open] == ' ')
            ++open;
        if (open >= n || text[open] != '(')
            continue;
        qsizetype close = open + 1;
        while (close < n && (isHexDigit(text[close]) || text[close] == ' '))
            ++close;
        // A nested or unterminated list is not an input list; the scan goes on inside it.
        if (close >= n || text[close] != ')' || close == open + 1)
            continue;
        // The search stops at the first well-formed list even when it yields no codes: "60( )"
        // holds only a space, gives an empty vector and returns nullopt without looking at any
        // later 60.
        std::vector<uint16_t> codes = listedCodes(text.mid(open + 1, close - open - 1));
        if (codes.empty())
            return std::nullopt;
        return codes;
    }
    return std::nullopt;
}

} // namespace

// Stored under kBrightnessTargetKey; brightnessTargetFrom reads it back, so the two spellings must
// stay in step.
QString DisplayManager::rawValue(BrightnessTarget target)
{
    return target == BrightnessTarget::macOS ? "macOS" : "monitor";
}

// Any text other than "macOS", including an empty string, means the monitor target.
DisplayManager::BrightnessTarget DisplayManager::brightnessTargetFrom(const QString& raw)
{
    return raw == QLatin1String("macOS") ? BrightnessTarget::macOS : BrightnessTarget::monitor;
}

QJsonValue DisplayManager::InputDevice::toJson() const
{
    return QJsonObject{{"name", name}, {"symbol", symbol}, {"hidden", hidden}};
}

// All three fields must be present with the right JSON types; an object missing "hidden" or
// holding a number for "name" gives nullopt instead of defaults.
std::optional<DisplayManager::InputDevice> DisplayManager::InputDevice::fromJson(const QJsonValue& json)
{
    const QJsonObject o = json.toObject();
    if (!json.isObject() || !o.value("name").isString() || !o.value("symbol").isString() || !o.value("hidden").isBool())
        return std::nullopt;
    return InputDevice{o.value("name").toString(), o.value("symbol").toString(), o.value("hidden").toBool()};
}

DisplayManager::DisplayManager(QObject* parent) : QObject(parent)
{
    brightnessKeysEnabled_ = Prefs::boolValue(kBrightnessKeysKey, false);
    const QVariant target = Prefs::d().object(kBrightnessTargetKey);
    // An absent or non-string stored value becomes an empty string, which brightnessTargetFrom
    // turns into the monitor target.
    brightnessTarget_ = brightnessTargetFrom(target.typeId() == QMetaType::QString ? target.toString() : QString());
    // defaultDimming_ is the level of any external display without its own dimming_ entry;
    // softwareBrightness_ starts from it and selectionChanged replaces it during the first
    // refresh.
    defaultDimming_ = Prefs::doubleValue("display.softwareBrightness", 100.0);
    softwareBrightness_ = defaultDimming_;
    dimming_ = Prefs::codable<std::map<QString, double>>(kDimmingKey).value_or(std::map<QString, double>{});
    linkAll_ = Prefs::boolValue(kLinkAllKey, false);
    reportedInputs_ = Prefs::codable<std::map<QString, std::vector<uint16_t>>>("display.reportedInputs")
                          .value_or(std::map<QString, std::vector<uint16_t>>{});
    inputDevices_ = Prefs::codable<std::map<QString, std::map<QString, InputDevice>>>(kInputDevicesKey)
                        .value_or(std::map<QString, std::map<QString, InputDevice>>{});
    showAllModes_ = Prefs::boolValue(kAllModesKey, false);

    {
        // The manager is listed as live before the callback is registered, so a reconfiguration
        // arriving at once already passes the live check.
        std::lock_guard lock(gLiveMutex);
        gLive.insert(this);
    }
    platform::displays::registerReconfigurationCallback(&DisplayManager::displayReconfigCallback, this);
    // Builds displays_ and the selection straight away; the DDC reads it starts finish later on
    // ddcQueue_.
    refreshDisplays();
}

DisplayManager::~DisplayManager()
{
    // Once erased, a callback still in flight finds the manager gone and posts nothing; a post
    // made just before is queued against this object and Qt drops it when the object is destroyed.
    std::lock_guard lock(gLiveMutex);
    gLive.erase(this);
    // ddcQueue_ is destroyed first and finishes its work while the fields still exist.
}

// ddcQueue_ tasks use this to hand results back, so fields the interface reads are written only on
// the manager's thread.
void DisplayManager::onMain(std::function<void()> work)
{
    // Dropped by Qt when the manager is gone before it runs.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

// NaN and values below low give low, values above high give high: clampedLevel(5, 10, 100) is 10
// and clampedLevel(150, 0, 100) is 100.
double DisplayManager::clampedLevel(double value, double low, double high)
{
    if (std::isnan(value) || value < low)
        return low;
    return std::min(value, high);
}

// ---------------------------------------------------------------- display list and selection

void DisplayManager::displayReconfigCallback(uint32_t, uint32_t flags, void* userInfo)
{
    // The begin-configuration notice is ignored, so only the finished change schedules a refresh;
    // a null userInfo is ignored as well.
    if (!userInfo || (flags & platform::displays::kBeginConfigurationFlag))
        return;
    auto* manager = static_cast<DisplayManager*>(userInfo);
    std::lock_guard lock(gLiveMutex);
    if (!gLive.count(manager))
        return;
    // The live check and this post both run under gLiveMutex, so the destructor cannot erase the
    // manager between them.
    QMetaObject::invokeMethod(manager, [manager] { manager->scheduleRefresh(); }, Qt::QueuedConnection);
}

void DisplayManager::scheduleRefresh()
{
    // The QPointer turns the delayed work into nothing when the manager is destroyed before
    // reconfigWork_ runs it; 1.0 is the delay argument reconfigWork_.start takes.
    QPointer<DisplayManager> self(this);
    reconfigWork_.start(1.0, [self] {
        if (self)
            self->refreshDisplays();
    });
}

std::optional<QString> DisplayManager::name(uint32_t id)
{
    // The screen whose NSScreenNumber equals id supplies the name; with no such screen the result
    // is nullopt and callers fall back to unnamed().
    for (const auto& screen : platform::screens::screens()) {
        const QVariant number = screen.deviceDescription.value("NSScreenNumber");
        bool ok = false;
        const uint32_t n = number.toUInt(&ok);
        if (ok && n == id)
            return screen.localizedName;
    }
    return std::nullopt;
}

void DisplayManager::refreshDisplays()
{
    const std::vector<uint32_t> ids = onlineIDs();
    const int services = ddc_service_count();
    std::vector<DisplayInfo> list;
    // Externals are counted in list order, and the n-th gets DDC index n only while n is below the
    // service count: with three externals and two services, the third has no ddcIndex. Built-in
    // displays neither get an index nor advance the count.
    int externalOrdinal = 0;
    for (uint32_t id : ids) {
        // A display that mirrors another is left out; only the display it mirrors is listed.
        if (platform::displays::mirrorsDisplay(id) != 0)
            continue;
        DisplayInfo info;
        info.id = id;
        info.isBuiltin = platform::displays::isBuiltin(id);
        if (!info.isBuiltin) {
            if (externalOrdinal < services)
                info.ddcIndex = externalOrdinal;
            ++externalOrdinal;
        }
        info.name = name(id).value_or(unnamed(id, info.isBuiltin));
        info.key = displayKey(id);
        list.push_back(std::move(info));
    }
    displays_ = std::move(list);
    emit changed();

    readBuiltinBrightness();
    applySoftwareBrightness();

    // A selected external that is still online stays selected; a built-in, vanished or empty
    // selection moves to the first external, else the first display, else 0, so a built-in is
    // replaced whenever an external is online.
    const auto current = selected();
    if (!current || current->isBuiltin) {
        const auto ext = externals();
        setSelectedID(!ext.empty() ? ext.front().id : !displays_.empty() ? displays_.front().id : 0);
    }
    // Runs even when the selection was kept, so the kept display's DDC service and readings are
    // resolved again against the new list.
    selectionChanged();
    resolveAllServices();
    if (onDisplaysChanged)
        onDisplaysChanged(displays_);
}

void DisplayManager::setSelectedID(uint32_t id)
{
    // changed is emitted even for an unchanged id; the DDC and mode reload in selectionChanged
    // runs only for a different one.
    const bool differs = id != selectedID_;
    selectedID_ = id;
    emit changed();
    if (differs)
        selectionChanged();
}

std::optional<DisplayInfo> DisplayManager::selected() const
{
    for (const DisplayInfo& d : displays_)
        if (d.id == selectedID_)
            return d;
    return std::nullopt;
}

std::vector<DisplayInfo> DisplayManager::externals() const
{
    std::vector<DisplayInfo> out;
    for (const DisplayInfo& d : displays_)
        if (!d.isBuiltin)
            out.push_back(d);
    return out;
}

std::optional<DisplayInfo> DisplayManager::builtin() const
{
    for (const DisplayInfo& d : displays_)
        if (d.isBuiltin)
            return d;
    return std::nullopt;
}

DisplayManager::Identity DisplayManager::identity(const DisplayInfo& display) const
{
    Identity i;
    i.vendor = platform::displays::vendorNumber(display.id);
    i.model = platform::displays::modelNumber(display.id);
    i.serial = platform::displays::serialNumber(display.id);
    // ordinal counts earlier externals sharing this display's key, so the second of two identical
    // monitors gets ordinal 1; fallbackIndex is -1 when the display has no ddcIndex.
    for (const DisplayInfo& d : externals()) {
        if (d.id == display.id)
            break;
        if (d.key == display.key)
            ++i.ordinal;
    }
    i.fallbackIndex = display.ddcIndex.value_or(-1);
    return i;
}

void DisplayManager::selectionChanged()
{
    // dimLevel gives 100 for a built-in display or no selection, so the dimming control shows full
    // level there.
    softwareBrightness_ = dimLevel(selected());
    emit changed();
    const auto current = selected();
    std::optional<Identity> id;
    std::optional<QString> key;
    if (current && !current->isBuiltin)
        id = identity(*current);
    if (current)
        key = current->key;
    // The identity, key, edit counters and peer identities are taken here on the manager's thread;
    // the task sets peers_ before calling portOf, because portOf checks the position fallback
    // against peers_.
    ddcQueue_.async([this, id, key, seen = edits_, peers = externalIdentities()] {
        peers_ = peers;
        service_ = id ? portOf(*id) : nullptr;
        serviceIdentity_ = id;
        readAll(key, seen);
    });
    // Modes are rebuilt synchronously for the new selection, before the DDC task has finished.
    loadModes();
}

void DisplayManager::resolveAllServices()
{
    // allServices_ receives only externals whose port was found; flush uses it for writes that go
    // to all linked monitors.
    ddcQueue_.async([this, ids = externalIdentities()] {
        peers_ = ids;
        std::vector<std::pair<Identity, ddc_service>> found;
        for (const Identity& i : ids)
            if (auto s = portOf(i))
                found.emplace_back(i, std::move(s));
        allServices_ = std::move(found);
    });
}

std::vector<DisplayManager::Identity> DisplayManager::externalIdentities() const
{
    std::vector<Identity> ids;
    for (const DisplayInfo& d : externals())
        ids.push_back(identity(d));
    return ids;
}

ddc_service DisplayManager::portOf(const Identity& display) const
{
    // peers_ is set by selectionChanged and resolveAllServices tasks on ddcQueue_, and portOf is
    // called only from ddcQueue_ tasks.
    Identity i = display;
    // The port at the display's position is taken only when no other display's monitor is on
    // it: a display without a DDC channel of its own (a USB or wireless one) listed before a
    // monitor would otherwise drive that monitor.
    if (i.fallbackIndex >= 0 && ddc_port_index(i.vendor, i.model, i.serial, i.ordinal) < 0)
        for (const Identity& other : peers_)
            if (other != display
                && ddc_port_index(other.vendor, other.model, other.serial, other.ordinal) == i.fallbackIndex) {
                i.fallbackIndex = -1;
                break;
            }
    return ddc_service_for_display(i.vendor, i.model, i.serial, i.ordinal, i.fallbackIndex);
}

std::optional<DisplayInfo> DisplayManager::displayUnderMouse() const
{
    const QPointF p = platform::screens::mouseLocation();
    // The first screen containing the mouse decides: a number stored as a string counts as
    // unreadable, and a screen missing from displays_ (a mirror, for one) gives nullopt instead of
    // trying further screens.
    for (const auto& screen : platform::screens::screens()) {
        if (!platform::screens::mouseInRect(p, screen.frame))
            continue;
        const QVariant number = screen.deviceDescription.value("NSScreenNumber");
        bool ok = false;
        const uint32_t id = number.toUInt(&ok);
        if (!ok || number.typeId() == QMetaType::QString)
            return std::nullopt;
        for (const DisplayInfo& d : displays_)
            if (d.id == id)
                return d;
        return std::nullopt;
    }
    return std::nullopt;
}

void DisplayManager::reload()
{
    // The built-in panel is read at once; monitor values are reread on ddcQueue_ with the current
    // edit counters, so a later user change still wins over the reading.
    readBuiltinBrightness();
    const auto current = selected();
    const std::optional<QString> key = current ? std::optional<QString>(current->key) : std::nullopt;
    ddcQueue_.async([this, key, seen = edits_] { readAll(key, seen); });
}

void DisplayManager::setBrightnessKeysEnabled(bool on)
{
    writes_.store(brightnessKeysEnabled_, kBrightnessKeysKey, on);
    emit changed();
}

// ---------------------------------------------------------------- monitor controls

void DisplayManager::readAll(const std::optional<QString>& key, Edits seen)
{
    // With no DDC service both availability flags are cleared on the manager's thread; brightness,
    // contrast and volume keep their last values.
    if (!service_) {
        onMain([this] {
            ddcAvailable_ = false;
            ddcVolumeAvailable_ = false;
            emit changed();
        });
        return;
    }
    // A percentage of the monitor's own maximum, kept within 0-100 even when a monitor
    // reports a maximum of 0 or a value above its maximum.
    auto percent = [this](uint8_t code) -> std::optional<double> {
        // Example: current 40 of maximum 80 gives 50; maximum 0 with current 70 gives 70 as is;
        // current 120 of maximum 100 is clamped to 100.
        uint16_t current = 0, maximum = 0;
        if (!ddc_read(service_, code, &current, &maximum))
            return std::nullopt;
        // The maximum is cached per monitor and code so rawValue can scale later writes without
        // reading again.
        if (serviceIdentity_)
            rememberMaximum(*serviceIdentity_, code, maximum);
        const double p = maximum == 0 ? double(current) : double(current) * 100.0 / double(maximum);
        return std::clamp(p, 0.0, 100.0);
    };
    const auto b = percent(uint8_t(VCP::luminance));
    const auto c = percent(uint8_t(VCP::contrast));
    const auto v = percent(uint8_t(VCP::audioSpeakerVolume));
    std::optional<uint16_t> input;
    uint16_t current = 0;
    // Only the low byte of the input source is kept, in the same form as the listed codes such as
    // 0x0F; the maximum is not requested.
    if (ddc_read(service_, uint8_t(VCP::inputSource), &current, nullptr))
        input = uint16_t(current & 0xFF);

    // service_ is captured as read so a list request below asks the monitor these values came
    // from, even if the selection has moved on.
    onMain([this, key, b, c, v, input, seen, read = service_] {
        // The capabilities list is requested once per key: only when the monitor answered a
        // brightness read, no list is stored for it yet and none is in flight.
        if (key && b && !reportedInputs_.count(*key) && !inputListReading_.count(*key)) {
            inputListReading_.insert(*key);
            readInputList(*key, read);
        }
        ddcAvailable_ = b.has_value();
        // A reading is applied only when its edit counter still equals the one captured at queue
        // time: if seen.brightness was 3 and the user dragged the slider meanwhile,
        // edits_.brightness is 4 and the older reading is dropped.
        if (b && edits_.brightness == seen.brightness)
            brightness_ = *b;
        if (c && edits_.contrast == seen.contrast)
            contrast_ = *c;
        if (v && edits_.volume == seen.volume)
            volume_ = *v;
        // The volume flag follows the read's success even when the value itself was dropped as
        // stale.
        ddcVolumeAvailable_ = v.has_value();
        if (edits_.input == seen.input)
            currentInput_ = input;
        // Records the input that was active while this Mac read the monitor; inputChoices uses it
        // to mark the choice that is this Mac.
        if (key && input)
            macInputs_[*key] = *input;
        emit changed();
    });
}

void DisplayManager::setBrightness(double value, bool onlySelected)
{
    brightness_ = clampedLevel(value, 0, 100);
    ++edits_.brightness;
    emit changed();
    // The clamped percentage is rounded before queueing, so 42.6 is sent as 43; flush scales it to
    // the monitor's own maximum.
    const auto rounded = uint16_t(std::round(brightness_));
    // A change goes to all externals only when linking is on, at least two externals are online
    // and the caller did not ask for the selected one alone.
    const bool toAll = linkAll_ && externals().size() >= 2 && !onlySelected;
    enqueue(uint8_t(VCP::luminance), rounded, toAll);
}

void DisplayManager::setContrast(double value)
{
    contrast_ = clampedLevel(value, 0, 100);
    ++edits_.contrast;
    emit changed();
    enqueue(uint8_t(VCP::contrast), uint16_t(std::round(contrast_)), false);
}

void DisplayManager::setVolume(double value)
{
    volume_ = clampedLevel(value, 0, 100);
    ++edits_.volume;
    emit changed();
    enqueue(uint8_t(VCP::audioSpeakerVolume), uint16_t(std::round(volume_)), false);
}

void DisplayManager::setCurrentInput(std::optional<uint16_t> code)
{
    // Only the shown input changes here, with no DDC write; the counter bump stops a read already
    // in flight from putting the old input back.
    currentInput_ = code;
    ++edits_.input;
    emit changed();
}

void DisplayManager::setLinkAll(bool on)
{
    writes_.store(linkAll_, kLinkAllKey, on);
    emit changed();
}

void DisplayManager::enqueue(uint8_t code, uint16_t value, bool toAll)
{
    const auto current = selected();
    std::optional<Identity> target;
    if (current && !current->isBuiltin)
        target = identity(*current);
    // With nothing selected the write carries display id 0 and no target identity.
    const uint32_t targetID = current ? current->id : 0;
    bool wasFlushing;
    {
        std::lock_guard lock(lock_);
        // A queued write of the same code is replaced when the new one goes to all monitors, or
        // when both go singly to the same display: dragging brightness on one display leaves only
        // its latest value queued. A queued write to all is never removed by a single-display one,
        // so both run in order.
        std::erase_if(pending_, [&](const PendingWrite& w) {
            return w.code == code && (toAll || (!w.toAll && w.displayID == targetID));
        });
        pending_.push_back(PendingWrite{code, targetID, value, toAll, target});
        // flushing_ is read and set under lock_, so only one flush task is posted until pending_
        // drains; flush clears it under the same lock once it sees pending_ empty, so a later
        // write posts a fresh flush.
        wasFlushing = flushing_;
        flushing_ = true;
    }
    if (!wasFlushing)
        ddcQueue_.async([this] { flush(); });
}

void DisplayManager::flush()
{
    std::unique_lock lock(lock_);
    while (!pending_.empty()) {
        // Each write is copied and popped under the lock, which is then released for the slow DDC
        // call so enqueue can add or coalesce writes meanwhile.
        const PendingWrite write = pending_.front();
        const uint8_t code = write.code;
        pending_.pop_front();
        lock.unlock();
        // A write to all with no resolved services falls through to the single-target branches.
        if (write.toAll && !allServices_.empty()) {
            for (const auto& [monitor, s] : allServices_)
                ddc_write(s, code, rawValue(monitor, s, code, write.value));
        } else if (write.target && write.target == serviceIdentity_) {
            if (service_)
                ddc_write(service_, code, rawValue(write.target, service_, code, write.value));
        } else if (const auto& t = write.target) {
            // The selection moved on since this was queued: the value still goes to its monitor.
            if (auto s = portOf(*t))
                ddc_write(s, code, rawValue(t, s, code, write.value));
        }
        lock.lock();
    }
    // The lock is held again here, since the loop always ends after lock.lock().
    flushing_ = false;
}

void DisplayManager::rememberMaximum(const Identity& monitor, uint8_t code, uint16_t maximum)
{
    // maxima_ is searched linearly by Identity; a new reading for the same monitor and code
    // replaces the cached one.
    for (auto& [who, codes] : maxima_)
        if (who == monitor) {
            codes[code] = maximum;
            return;
        }
    maxima_.push_back({monitor, {{code, maximum}}});
}

uint16_t DisplayManager::rawValue(const std::optional<Identity>& monitor, const ddc_service& service, uint8_t code,
                                  uint16_t value)
{
    // Only brightness, contrast and volume are scaled; any other code, or a write without a
    // monitor identity, passes its value unchanged.
    const bool level = code == uint8_t(VCP::luminance) || code == uint8_t(VCP::contrast)
                       || code == uint8_t(VCP::audioSpeakerVolume);
    if (!level || !monitor)
        return value;
    std::optional<uint16_t> maximum;
    for (const auto& [who, codes] : maxima_)
        if (who == *monitor)
            if (const auto it = codes.find(code); it != codes.end())
                maximum = it->second;
    // Without a cached maximum one read is made; a failed read caches 0, so later writes of that
    // code to that monitor go unscaled without asking again.
    if (!maximum) {
        uint16_t current = 0, reported = 0;
        maximum = ddc_read(service, code, &current, &reported) ? reported : 0;
        rememberMaximum(*monitor, code, *maximum);
    }
    if (*maximum == 0)
        return value;
    // Example: 50 with maximum 80 gives 40, 100 with maximum 255 gives 255; std::min keeps
    // rounding from going above the maximum.
    return uint16_t(std::min<double>(*maximum, std::round(value * double(*maximum) / 100.0)));
}

// ---------------------------------------------------------------- input sources

QString DisplayManager::codeText(uint16_t code) { return QString::number(code, 16); }

QString DisplayManager::portName(uint16_t code)
{
    // Codes 25, 26 and 27 all show as "USB-C"; any code not listed gets the translated generic
    // label with its hex in upper case, so 0x1F shows "Giriş 0x1F".
    switch (code) {
    case 1: return "VGA";
    case 3: return "DVI";
    case 15: return "DisplayPort 1";
    case 16: return "DisplayPort 2";
    case 17: return "HDMI 1";
    case 18: return "HDMI 2";
    case 19: return "HDMI 3";
    case 25:
    case 26:
    case 27: return "USB-C";
    default: return Texts::tr("Giriş 0x%1", QString::number(code, 16).toUpper());
    }
}

const std::vector<std::pair<QString, uint16_t>>& DisplayManager::inputSources()
{
    // Built once; inputChoices offers these codes when the monitor reported no list of its own.
    static const std::vector<std::pair<QString, uint16_t>> list = [] {
        std::vector<std::pair<QString, uint16_t>> l;
        for (uint16_t code : {0x0F, 0x10, 0x11, 0x12, 0x1A, 0x1B})
            l.emplace_back(portName(code), code);
        return l;
    }();
    return list;
}

const QString& DisplayManager::thisMacName()
{
    // Read once per process, so a host name changed later is not picked up; an empty name falls
    // back to the translated "Bu Mac".
    static const QString name = [] {
        const QString host = platform::host::localizedName();
        return host.isEmpty() ? Texts::tr("Bu Mac") : host;
    }();
    return name;
}

QString DisplayManager::InputChoice::menuTitle() const
{
    // The user's device name wins, then this Mac's name for the input this Mac is on, then the
    // port; when the name equals the port only the port is shown, otherwise "name · port".
    const QString name = !device.name.isEmpty() ? device.name : isThisMac ? thisMacName() : port;
    return name == port ? port : name + " · " + port;
}

// Without a channel argument the task uses whatever service_ holds when it runs.
void DisplayManager::readInputList(const QString& key) { readInputList(key, std::nullopt); }

void DisplayManager::readInputList(const QString& key, std::optional<ddc_service> readFrom)
{
    ddcQueue_.async([this, key, readFrom] {
        // The channel the readings came from, so a selection that moved on meanwhile never
        // files one monitor's inputs under another's key.
        const ddc_service service = readFrom ? *readFrom : service_;
        std::optional<std::vector<uint16_t>> codes;
        if (service) {
            // The capabilities text is read into a zero-filled 4096-byte buffer and taken up to
            // its first NUL; a result below 1 counts as no list.
            std::vector<char> buffer(4096, '\0');
            if (ddc_capabilities(service, buffer.data(), int(buffer.size())) >= 1)
                codes = inputListIn(QByteArray(buffer.data()));
        }
        // Without a list the next read asks again; one capabilities read at a time.
        onMain([this, key, codes] {
            // The in-flight mark is cleared on every outcome, so a failed read lets the next
            // readAll ask again.
            inputListReading_.erase(key);
            if (!codes)
                return;
            reportedInputs_[key] = *codes;
            publishReportedInputs();
        });
    });
}

void DisplayManager::publishReportedInputs()
{
    // Written through Prefs directly, not through writes_, and emits changed for the new list.
    Prefs::setCodable(std::optional(reportedInputs_), "display.reportedInputs");
    emit changed();
}

std::vector<DisplayManager::InputChoice> DisplayManager::inputChoices(const std::optional<QString>& key,
                                                                      std::optional<uint16_t> current) const
{
    // The monitor's own list is used when one was reported for this key, otherwise the fixed
    // inputSources codes.
    std::vector<uint16_t> codes;
    if (key && reportedInputs_.count(*key))
        codes = reportedInputs_.at(*key);
    else
        for (const auto& [name, code] : inputSources())
            codes.push_back(code);
    std::optional<uint16_t> mac = current;
    if (key && macInputs_.count(*key))
        mac = macInputs_.at(*key);
    // The Mac's last seen input and the current input are each put first when missing, current
    // last, so it ends up in front: codes {0F, 11} with mac 12 and current 1B become {1B, 12, 0F,
    // 11}.
    for (const std::optional<uint16_t>& code : {mac, current})
        if (code && std::find(codes.begin(), codes.end(), *code) == codes.end())
            codes.insert(codes.begin(), *code);
    std::map<QString, InputDevice> devices;
    if (key && inputDevices_.count(*key))
        devices = inputDevices_.at(*key);
    std::vector<InputChoice> out;
    for (uint16_t code : codes) {
        InputChoice c;
        c.code = code;
        c.port = portName(code);
        // Devices are stored under the code's lower-case hex text, so 0x0F is looked up as "f".
        const auto it = devices.find(codeText(code));
        c.device = it != devices.end() ? it->second : InputDevice{};
        c.isThisMac = mac && *mac == code;
        out.push_back(c);
    }
    return out;
}

void DisplayManager::setInputDevice(const InputDevice& device, uint16_t code)
{
    const auto current = selected();
    if (!current)
        return;
    // The edited copy is stored first and becomes inputDevices_ only when the store succeeds;
    // changed is emitted either way.
    auto devices = inputDevices_;
    devices[current->key][codeText(code)] = device;
    if (writes_.setCodable(std::optional(devices), kInputDevicesKey))
        inputDevices_ = std::move(devices);
    emit changed();
}

// ---------------------------------------------------------------- dimming and built-in brightness

void DisplayManager::setBrightnessTarget(BrightnessTarget target)
{
    // The field changes only when the preference write succeeds; changed is emitted either way.
    if (writes_.set(kBrightnessTargetKey, rawValue(target)))
        brightnessTarget_ = target;
    emit changed();
}

double DisplayManager::activeBrightness() const
{
    // Monitor brightness is shown only when DDC answered and the monitor is the target; otherwise
    // the software dimming level is, including for a monitor target without DDC.
    return ddcAvailable_ && brightnessTarget_ == BrightnessTarget::monitor ? brightness_ : softwareBrightness_;
}

void DisplayManager::setActiveBrightness(double value)
{
    if (ddcAvailable_ && brightnessTarget_ == BrightnessTarget::monitor)
        setBrightness(value, false);
    else
        setSoftwareBrightness(value, false);
}

void DisplayManager::setSoftwareBrightness(double value, bool onlySelected)
{
    // Kept within 10-100, so software dimming never goes below 10 percent.
    softwareBrightness_ = clampedLevel(value, 10, 100);
    emit changed();
    std::vector<DisplayInfo> targets;
    const auto ext = externals();
    if (linkAll_ && ext.size() >= 2 && !onlySelected)
        targets = ext;
    else if (const auto current = selected())
        targets.push_back(*current);
    // Built-in targets are skipped: dimLevel always treats a built-in as 100, so no entry is
    // stored for it.
    for (const DisplayInfo& t : targets)
        if (!t.isBuiltin)
            dimming_[t.key] = softwareBrightness_;
    // The whole dimming map is written back, not just the changed entries.
    writes_.setCodable(std::optional(dimming_), kDimmingKey);
    applySoftwareBrightness();
}

double DisplayManager::dimLevel(const std::optional<DisplayInfo>& display) const
{
    if (!display || display->isBuiltin)
        return 100;
    const auto it = dimming_.find(display->key);
    return it != dimming_.end() ? it->second : defaultDimming_;
}

void DisplayManager::applySoftwareBrightness()
{
    std::vector<std::pair<uint32_t, double>> pairs;
    for (const DisplayInfo& d : externals())
        pairs.emplace_back(d.id, dimLevel(d));
    // With no externals nothing happens, and ids in dimmedIDs_ stay recorded.
    if (pairs.empty())
        return;
    for (const auto& [id, level] : pairs)
        if (dimmedIDs_.count(id) && level >= 100) {
            // Restoring resets every display; the pass below dims the others again.
            platform::displays::restoreColorSyncSettings();
            dimmedIDs_.clear();
            break;
        }
    for (const auto& [id, level] : pairs) {
        if (level >= 100)
            continue;
        // A level of 60 becomes 0.6, passed as the (0, l, 1) triple for each of the three
        // channels.
        const float l = float(level / 100.0);
        platform::displays::setTransferByFormula(id, 0, l, 1, 0, l, 1, 0, l, 1);
        dimmedIDs_.insert(id);
    }
}

void DisplayManager::setBuiltinBrightness(std::optional<double> level)
{
    // Only the stored value changes; the panel itself is not written here.
    builtinBrightness_ = level;
    emit changed();
}

void DisplayManager::readBuiltinBrightness()
{
    float level = 0;
    const auto panel = builtin();
    // The platform's fraction is scaled to percent, so 0.5 becomes 50; no built-in or a failed
    // read clears the value.
    if (panel && builtin_get_brightness(panel->id, &level))
        builtinBrightness_ = double(level) * 100.0;
    else
        builtinBrightness_.reset();
    emit changed();
}

// ---------------------------------------------------------------- modes

namespace {

std::vector<platform::displays::ModeRef> enumerateModes(uint32_t display)
{
    // A failed enumeration gives an empty list, and callers then find no modes.
    return platform::displays::allModes(display, true).value_or(std::vector<platform::displays::ModeRef>{});
}

void sortModes(std::vector<DisplayModeOption>& options)
{
    // Wider modes first, HiDPI before non-HiDPI at the same width, then higher refresh; the stable
    // sort keeps enumeration order for full ties.
    std::stable_sort(options.begin(), options.end(), [](const DisplayModeOption& a, const DisplayModeOption& b) {
        if (a.width != b.width)
            return a.width > b.width;
        if (a.isHiDPI() != b.isHiDPI())
            return a.isHiDPI();
        return a.refresh > b.refresh;
    });
}

bool configure(uint32_t display, const platform::displays::ModeRef& mode)
{
    platform::displays::ConfigRef config;
    // Returns false when the configuration cannot begin or its permanent completion fails.
    if (platform::displays::beginConfiguration(&config) != platform::displays::kSuccess)
        return false;
    platform::displays::configureMode(config, display, mode);
    return platform::displays::completeConfiguration(config, platform::displays::kConfigurePermanently)
        == platform::displays::kSuccess;
}

} // namespace

DisplayModeOption DisplayManager::option(const platform::displays::ModeRef& mode)
{
    DisplayModeOption o;
    o.width = mode->width;
    o.height = mode->height;
    o.pixelWidth = mode->pixelWidth;
    // Refresh is rounded, so 59.94 becomes 60; the id joins width, height, pixel width and
    // refresh, e.g. "1920x1080@3840/60", and modes equal in all four share one id.
    o.refresh = int(std::round(mode->refresh));
    o.id = QString("%1x%2@%3/%4").arg(o.width).arg(o.height).arg(o.pixelWidth).arg(o.refresh);
    return o;
}

DisplayManager::Modes DisplayManager::buildModes(uint32_t display) const
{
    Modes result;
    for (const auto& mode : enumerateModes(display)) {
        if (!mode->usableForDesktop)
            continue;
        const DisplayModeOption o = option(mode);
        // Of modes sharing an id, only the first enumerated ModeRef is kept.
        if (result.objects.count(o.id))
            continue;
        result.options.push_back(o);
        result.objects[o.id] = mode;
    }
    std::optional<DisplayModeOption> current;
    // The current mode sets result.current even when it was not usable for the desktop and so is
    // missing from the options.
    if (const auto mode = platform::displays::currentMode(display)) {
        current = option(mode);
        result.current = current->id;
    }
    // Unless all modes are shown, options are narrowed against the widest pixel width and the
    // current refresh rate; an option whose id matches the current mode is kept in any case.
    if (!showAllModes_) {
        int widest = 0;
        for (const auto& o : result.options)
            widest = std::max(widest, o.pixelWidth);
        std::vector<DisplayModeOption> kept;
        for (const auto& o : result.options)
            if (((o.width == widest || o.isHiDPI()) && (!current || o.refresh == current->refresh))
                || (current && o.id == current->id))
                kept.push_back(o);
        result.options = std::move(kept);
    }
    sortModes(result.options);
    return result;
}

void DisplayManager::loadModes()
{
    // With no selection the option list is emptied; modeObjects_ and currentModeID_ keep their
    // previous contents.
    if (selectedID_ == 0) {
        modes_.clear();
        emit changed();
        return;
    }
    Modes m = buildModes(selectedID_);
    modes_ = std::move(m.options);
    modeObjects_ = std::move(m.objects);
    currentModeID_ = m.current;
    emit changed();
}

bool DisplayManager::setMode(const QString& id, std::optional<uint32_t> on)
{
    const uint32_t target = on.value_or(selectedID_);
    // Switching the selection runs selectionChanged and so loadModes, so id is then looked up
    // among the new display's modes.
    if (target != selectedID_)
        setSelectedID(target);
    const auto it = modeObjects_.find(id);
    if (it == modeObjects_.end())
        return false;
    if (!configure(target, it->second))
        return false;
    currentModeID_ = id;
    emit changed();
    return true;
}

std::pair<std::vector<DisplayModeOption>, std::optional<QString>> DisplayManager::modeOptions(uint32_t display) const
{
    // Unlike buildModes, this touches no manager state and takes the widest pixel width over all
    // modes, usable or not, and applies no refresh filter.
    const auto all = enumerateModes(display);
    int widest = 0;
    for (const auto& mode : all)
        widest = std::max(widest, mode->pixelWidth);
    std::optional<QString> current;
    if (const auto mode = platform::displays::currentMode(display))
        current = option(mode).id;
    std::vector<DisplayModeOption> options;
    std::set<QString> seen;
    for (const auto& mode : all) {
        if (!mode->usableForDesktop)
            continue;
        const DisplayModeOption o = option(mode);
        if (!seen.insert(o.id).second)
            continue;
        if (showAllModes_ || o.isHiDPI() || o.pixelWidth == widest || (current && o.id == *current))
            options.push_back(o);
    }
    sortModes(options);
    return {options, current};
}

bool DisplayManager::applyMode(const QString& id, uint32_t display)
{
    // The mode is found afresh by id, and the first matching one is applied.
    for (const auto& mode : enumerateModes(display))
        if (option(mode).id == id)
            return configure(display, mode);
    return false;
}

void DisplayManager::setShowAllModes(bool on)
{
    // Modes are rebuilt only when the preference was actually stored.
    const bool stored = writes_.store(showAllModes_, kAllModesKey, on);
    emit changed();
    if (stored)
        loadModes();
}

// ---------------------------------------------------------------- arrangement and mirroring

std::vector<DisplayManager::ScreenFrame> DisplayManager::screenFrames() const
{
    // Only active displays are listed, unlike onlineIDs; names come from displays_ first, then
    // from the screens, then from unnamed().
    uint32_t ids[kMaxDisplays] = {};
    uint32_t count = 0;
    platform::displays::activeList(kMaxDisplays, ids, &count);
    std::vector<ScreenFrame> out;
    for (uint32_t i = 0; i < std::min(count, kMaxDisplays); ++i) {
        const uint32_t id = ids[i];
        if (platform::displays::mirrorsDisplay(id) != 0)
            continue;
        ScreenFrame f;
        f.id = id;
        f.isBuiltin = platform::displays::isBuiltin(id);
        const auto known = std::find_if(displays_.begin(), displays_.end(), [id](const DisplayInfo& d) { return d.id == id; });
        if (known != displays_.end())
            f.name = known->name;
        else
            f.name = name(id).value_or(unnamed(id, f.isBuiltin));
        f.frame = platform::displays::bounds(id);
        f.isMain = platform::displays::isMain(id);
        out.push_back(f);
    }
    return out;
}

void DisplayManager::moveDisplay(uint32_t id, QPointF p)
{
    // Snaps the dragged display against each other frame's four sides, keeping at least kOverlap
    // points of shared edge, and takes the candidate nearest p.
    constexpr double kOverlap = 40;
    const auto frames = screenFrames();
    const auto moved = std::find_if(frames.begin(), frames.end(), [id](const ScreenFrame& f) { return f.id == id; });
    if (moved == frames.end())
        return;
    const double w = moved->frame.width(), h = moved->frame.height();
    auto clampTo = [](double v, double low, double high) { return std::min(std::max(v, low), high); };
    std::optional<QPointF> best;
    double bestDistance = 0;
    for (const ScreenFrame& other : frames) {
        if (other.id == id)
            continue;
        const QRectF& r = other.frame;
        // Example: other frame (0,0)-(1000,800), moved 500x400, drop at (1200,900): y clamps to
        // 760 and x to 960; the right-side candidate (1000,760) is 244 away and beats the bottom
        // one (960,800) at 260.
        const double y = clampTo(p.y(), r.top() - h + kOverlap, r.bottom() - kOverlap);
        const double x = clampTo(p.x(), r.left() - w + kOverlap, r.right() - kOverlap);
        for (const QPointF& c : {QPointF(r.left() - w, y), QPointF(r.right(), y), QPointF(x, r.top() - h), QPointF(x, r.bottom())}) {
            const double d = std::hypot(c.x() - p.x(), c.y() - p.y());
            if (!best || d < bestDistance) {
                best = c;
                bestDistance = d;
            }
        }
    }
    if (!best)
        return;
    platform::displays::ConfigRef config;
    if (platform::displays::beginConfiguration(&config) != platform::displays::kSuccess)
        return;
    // A non-main display gets the snapped origin; for the main display every other display is
    // shifted by minus the snapped point instead.
    if (!moved->isMain) {
        platform::displays::configureOrigin(config, id, int(std::round(best->x())), int(std::round(best->y())));
    } else {
        // The main display stays at the origin; the rest of the desktop moves the other way.
        for (const ScreenFrame& other : frames)
            if (other.id != id)
                platform::displays::configureOrigin(config, other.id, int(std::round(other.frame.left() - best->x())),
                                                    int(std::round(other.frame.top() - best->y())));
    }
    // The completion result is not checked, so a refused arrangement leaves nothing reported.
    platform::displays::completeConfiguration(config, platform::displays::kConfigurePermanently);
}

void DisplayManager::makeMain(uint32_t id)
{
    const auto frames = screenFrames();
    const auto target = std::find_if(frames.begin(), frames.end(), [id](const ScreenFrame& f) { return f.id == id; });
    if (target == frames.end() || target->isMain)
        return;
    platform::displays::ConfigRef config;
    if (platform::displays::beginConfiguration(&config) != platform::displays::kSuccess)
        return;
    // Every display, the target included, is shifted by the target's top-left corner, so the
    // target lands at the origin and the others keep their offsets from it.
    for (const ScreenFrame& f : frames)
        platform::displays::configureOrigin(config, f.id, int(std::round(f.frame.left() - target->frame.left())),
                                            int(std::round(f.frame.top() - target->frame.top())));
    platform::displays::completeConfiguration(config, platform::displays::kConfigurePermanently);
}

bool DisplayManager::isMirroring() const
{
    // True when any online display mirrors another.
    for (uint32_t id : onlineIDs())
        if (platform::displays::mirrorsDisplay(id) != 0)
            return true;
    return false;
}

void DisplayManager::setMirroring(bool on)
{
    const auto ids = onlineIDs();
    const uint32_t main = platform::displays::mainDisplay();
    platform::displays::ConfigRef config;
    if (platform::displays::beginConfiguration(&config) != platform::displays::kSuccess)
        return;
    // Every online display but the main one is set to mirror the main one, or to 0 to stop
    // mirroring.
    for (uint32_t id : ids)
        if (id != main)
            platform::displays::configureMirror(config, id, on ? main : 0);
    platform::displays::completeConfiguration(config, platform::displays::kConfigurePermanently);
}

void DisplayManager::restoreDimmedDisplays()
{
    // With nothing dimmed, the ColorSync settings are left untouched.
    if (dimmedIDs_.empty())
        return;
    platform::displays::restoreColorSyncSettings();
    dimmedIDs_.clear();
}
