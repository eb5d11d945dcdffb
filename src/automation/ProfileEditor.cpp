/*
 * Edits a single KVM profile: a header with its name, its on switch, its monitor and its actions,
 * and a grid of cards for sound, display, mouse and, where the Mac supports it, battery. Each
 * optional setting is an OptionalRow, whose checkbox decides whether the profile sets that value
 * at all and whose control shows only while it does. Every control writes through commit, which
 * changes the working copy profile_, fills in device and mode names and passes the result to the
 * automation manager's update. A refused update reloads the stored profile. sync runs after each
 * commit and on display, audio or battery changes, and refreshes every control from profile_.
 */
#include "automation/ProfileEditor.h"

#include "app/Texts.h"
#include "audio/AudioManager.h"
#include "automation/AutomationManager.h"
#include "battery/BatteryManager.h"
#include "design/Buttons.h"
#include "design/Card.h"
#include "design/Controls.h"
#include "design/Grid.h"
#include "design/MenuRoles.h"
#include "design/Paint.h"
#include "design/TextLine.h"
#include "design/Theme.h"
#include "design/ViewSync.h"
#include "display/DisplayManager.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// An invalid tint draws a header symbol in the secondary colour of the appearance shown.
const Tint kSecondaryTint = Tint::secondary();

constexpr qreal kCardPadding = 14;
constexpr int kNarrowPicker = 80; // a picker in a narrow card shortens its title down to this

// Rounds to the nearest whole number before formatting, so 49.6 shows as 50.
QString percent(double value) { return Texts::tr("%%1", qlonglong(std::round(value))); }

template <class T>
using Options = std::vector<typename MenuPicker<T>::Option>;

// The entries plus one for a value that is not among them (a device or mode that is absent).
template <class T>
Options<T> withExtra(Options<T> options, const T& value, const std::function<QString()>& extraTitle)
{
    // Keeps a stored choice visible even when it is missing from the live list. With options {A,
    // B} and value C, an entry {C, extraTitle()} is appended. With value A, or with no extraTitle,
    // the list is returned as it came, and extraTitle is called only when an entry is added.
    const bool listed = std::any_of(options.begin(), options.end(), [&](const auto& o) { return o.value == value; });
    if (!listed && extraTitle)
        options.push_back({value, extraTitle()});
    return options;
}

Options<QString> deviceOptions(const std::vector<AudioDevice>& devices)
{
    Options<QString> out;
    // Device UID as the picker value, device name as the title.
    for (const AudioDevice& d : devices)
        out.push_back({d.uid, d.name});
    return out;
}

std::optional<QString> nameOf(const std::vector<AudioDevice>& devices, const std::optional<QString>& uid)
{
    // None when no UID is set or no listed device has it. commit then keeps the name it already
    // holds.
    if (uid)
        for (const AudioDevice& d : devices)
            if (d.uid == *uid)
                return d.name;
    return std::nullopt;
}

std::optional<double> roundedLevel(double v) { return std::round(v); } // halves away from zero

} // namespace

// ---------------------------------------------------------------- rows

OptionalRow::OptionalRow(QString title, BoolBinding isOn, QWidget* control, QWidget* parent)
    : QWidget(parent), isOn_(isOn), control_(control)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The checkbox reads and writes through the same binding that refresh reads.
    check_ = new CheckBox(std::move(title), isOn_);
    // In a narrow card a control given a minimum width (a picker, whose title then ends in an
    // ellipsis) gives way first; beside a level the title stays whole and the slider gives way.
    if (control_->minimumWidth() == 0)
        check_->setMinimumWidth(check_->sizeHint().width());
    row->addWidget(check_, 0, Qt::AlignVCenter);
    // One gap of at least 10 between the title and the control, however wide the row.
    row->addSpacerItem(new QSpacerItem(10, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(control_, 0, Qt::AlignVCenter);
    // Shown in place of the control while the setting is off.
    unchanged_ = new TextLine(Texts::tr("Değiştirme"), design::calloutFont(), TextLine::Tone::tertiary);
    row->addWidget(unchanged_, 0, Qt::AlignVCenter);
    setMinimumHeight(24);
    // Sets the first visibility of the control and the unchanged label.
    refresh();
}

void OptionalRow::refresh()
{
    // Reads the binding on every call, so a change made by a commit or reload appears at the next
    // sync.
    const bool on = isOn_.get();
    check_->refresh();
    control_->setVisible(on);
    unchanged_->setVisible(!on);
}

LevelField::LevelField(DoubleBinding value, ClosedRange range, QWidget* parent) : QWidget(parent), value_(value)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4); // the readout's own width leaves room before a short figure
    // Writes through the binding, which commits, then reads the value back. The readout therefore
    // shows the value as it now stands in the profile, including after a refused change is
    // reloaded.
    slider_ = new MiniSlider(value_.get(), range, [this](double v) {
        value_.set(v);
        readout_->setText(percent(value_.get()));
    }, 14);
    slider_->setFixedHeight(22);
    slider_->setMinimumWidth(60); // 110 where the card has room; narrower before a title is cut
    slider_->setMaximumWidth(110);
    slider_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(slider_);
    readout_ = new TextLine(percent(value_.get()), design::calloutFont(), TextLine::Tone::secondary);
    readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A fixed readout width, so the slider does not shift as the figure grows from one digit to
    // three.
    readout_->setFixedWidth(40);
    row->addWidget(readout_);
}

void LevelField::refresh()
{
    slider_->setValue(value_.get());
    // While a drag is in progress the readout is left to the slider's callback, which already sets
    // it on every move.
    if (!slider_->isDragging())
        readout_->setText(percent(value_.get()));
}

// ---------------------------------------------------------------- editor

ProfileEditor::ProfileEditor(const KVMProfile& profile, AutomationManager& automation, DisplayManager& display,
                             AudioManager& audio, BatteryManager& battery, QWidget* parent)
    : QWidget(parent), profile_(profile), automation_(automation), display_(display), audio_(audio), battery_(battery)
{
    // The widgets are built before the ViewSync can call sync. The editor does not follow the
    // automation manager, so profile_ changes only through commit and reload.
    build();
    binding_ = new ViewSync(this, [this] { sync(); });
    binding_->follow(&display_, &DisplayManager::changed)
        .follow(&audio_, &AudioManager::changed)
        .follow(&battery_, &BatteryManager::changed);
    sync();
}

template <class T>
BoolBinding ProfileEditor::optional(std::optional<T> KVMProfile::*field, std::function<std::optional<T>()> fallbackNow)
{
    // On while the field holds a value. Ticking stores fallbackNow(), the live value at that
    // moment, and unticking clears the field. For example, ticking volume while the system volume
    // is 37.4 stores 37. When fallbackNow gives none, such as with no default device, the field
    // stays empty and the row stays off.
    return BoolBinding{[this, field] { return (profile_.*field).has_value(); },
                       [this, field, fallbackNow](bool on) {
                           commit([&](KVMProfile& p) { p.*field = on ? fallbackNow() : std::nullopt; });
                       }};
}

// The connected external monitors, plus the profile's own monitor when it is not among them,
// labelled with the name it had when stored.
std::vector<ProfileEditor::MonitorChoice> ProfileEditor::monitorChoices() const
{
    std::vector<MonitorChoice> out;
    bool listed = false;
    for (const DisplayInfo& d : display_.externals()) {
        out.push_back({d.key, d.name});
        listed = listed || d.key == profile_.displayKey;
    }
    if (!listed)
        out.push_back({profile_.displayKey, Texts::tr("%1 (bağlı değil)", profile_.displayName)});
    return out;
}

// When the profile is no longer stored, for example after it was removed, the working copy and the
// controls are left as they are.
void ProfileEditor::reload()
{
    const auto& stored = automation_.profiles();
    const auto it = std::find_if(stored.begin(), stored.end(), [&](const KVMProfile& p) { return p.id == profile_.id; });
    if (it == stored.end())
        return;
    profile_ = *it;
    sync();
}

void ProfileEditor::commit(const std::function<void(KVMProfile&)>& change)
{
    KVMProfile next = profile_;
    change(next);
    // The names shown while a device or mode is absent are those it had when last seen. The
    // working copy takes them too: otherwise a name left from the previously chosen device
    // would label the new one once it is gone, and be stored again with the next edit.
    if (const auto name = nameOf(audio_.outputs(), next.audioUID))
        next.audioName = name;
    if (const auto name = nameOf(audio_.inputs(), next.inputUID))
        next.inputName = name;
    if (next.modeID)
        for (const DisplayModeOption& m : display_.modes())
            if (m.id == *next.modeID) {
                next.modeLabel = m.label();
                break;
            }
    // Nothing reaches the store when the edit changes nothing, such as picking the entry already
    // chosen.
    if (next == profile_)
        return;
    profile_ = std::move(next);
    if (!automation_.update(profile_))
        reload(); // a change the store refused: back to the profile as stored
    // Runs both after a stored change and after a reload, so the controls always match profile_.
    sync();
}

void ProfileEditor::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Name, switch, monitor and actions.
    auto* header = new Card(kCardPadding);
    column->addWidget(header);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(10);
    name_ = new TextField(Texts::tr("Profil adı"));
    name_->setFont(design::title3Font(QFont::DemiBold));
    name_->setMaxLength(KVMProfile::kMaxNameLength); // a paste is cut as it comes in
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& text) { commit([&](KVMProfile& p) { p.name = KVMProfile::cutName(text); }); });
    nameRow->addWidget(name_, 1);
    auto* onTitle = new TextLine(Texts::tr("Açık"), design::calloutFont());
    nameRow->addWidget(onTitle, 0, Qt::AlignVCenter);
    enabled_ = new Switch(Texts::tr("Açık"), BoolBinding{[this] { return profile_.enabled; }, [this](bool on) {
                                                             commit([&](KVMProfile& p) { p.enabled = on; });
                                                         }});
    nameRow->addWidget(enabled_, 0, Qt::AlignVCenter);
    header->addLayout(nameRow);

    auto* monitorRow = new QHBoxLayout;
    monitorRow->setSpacing(8);
    monitorRow->addWidget(new TextLine(Texts::tr("Monitör"), design::bodyFont(), TextLine::Tone::secondary), 0,
                          Qt::AlignVCenter);
    monitorRow->addStretch(1);
    // The name is copied only from a connected monitor. Picking the entry for the profile's own
    // unconnected monitor keeps the name already stored.
    auto* monitor = new MenuPicker<QString>({}, std::nullopt, [this](const QString& key) {
        commit([&](KVMProfile& p) {
            p.displayKey = key;
            for (const DisplayInfo& d : display_.externals())
                if (d.key == key) {
                    p.displayName = d.name;
                    break;
                }
        });
    });
    monitor->setAccessibleName(Texts::tr("Monitör"));
    monitor_ = monitor;
    // Rebuilt on every sync, because the connected monitors and the profile's key can change.
    pickerSyncs_.push_back([this, monitor] {
        Options<QString> options;
        for (const MonitorChoice& c : monitorChoices())
            options.push_back({c.key, c.name});
        monitor->setOptions(std::move(options), profile_.displayKey);
    });
    monitorRow->addWidget(monitor_, 0, Qt::AlignVCenter);
    header->addLayout(monitorRow);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    apply_ = new GlassButton(Texts::tr("Şimdi uygula"), QString(), GlassButton::Form::prominent);
    apply_->setControlSize(GlassButton::ControlSize::small);
    // Applies the working copy as it stands.
    connect(apply_, &QPushButton::clicked, this, [this] { automation_.apply(profile_); });
    actions->addWidget(apply_);
    fill_ = new GlassButton(Texts::tr("Mevcut ayarlardan doldur"));
    fill_->setControlSize(GlassButton::ControlSize::small);
    connect(fill_, &QPushButton::clicked, this, [this] {
        // The capture writes to the store, so the working copy is reloaded from there.
        automation_.captureCurrent(profile_);
        reload();
    });
    actions->addWidget(fill_);
    actions->addStretch(1);
    more_ = new GlassMenuButton(QString(), "ellipsis");
    more_->setControlSize(GlassButton::ControlSize::small);
    more_->setIndicatorVisible(false);
    more_->setAccessibleName(Texts::tr("Diğer"));
    more_->setMenuFill([this](QMenu& menu) {
        addMenuAction(menu, Texts::tr("Çoğalt"), [this] { automation_.duplicate(profile_); });
        menu.addSeparator();
        setMenuItemDestructive(addMenuAction(menu, Texts::tr("Sil"), [this] { automation_.remove(profile_); }));
    });
    actions->addWidget(more_);
    header->addLayout(actions);

    grid_ = new CardGrid(280, 12, true);
    grid_->addWidget(soundCard());
    grid_->addWidget(displayCard());
    grid_->addWidget(mouseCard());
    column->addWidget(grid_);
    column->addStretch(1);
}

// Each control is named for accessibility by its row title. Pickers get a minimum width so that,
// in a narrow card, they give way before the title, as OptionalRow arranges. rows_ maps each
// setting to its row, both for row() and for the refreshes in sync.
OptionalRow* ProfileEditor::addRow(Card* card, Setting setting, QString title, BoolBinding isOn, QWidget* control)
{
    control->setAccessibleName(title);
    if (qobject_cast<MenuPickerView*>(control))
        control->setMinimumWidth(kNarrowPicker);
    auto* row = new OptionalRow(std::move(title), std::move(isOn), control);
    card->addWidget(row);
    rows_.emplace_back(setting, row);
    return row;
}

// A linear search. It gives null for a setting with no row, which is the case for the charge limit
// after the battery card is removed.
OptionalRow* ProfileEditor::row(Setting setting) const
{
    for (const auto& [s, r] : rows_)
        if (s == setting)
            return r;
    return nullptr;
}

Switch* ProfileEditor::restoreAudioSwitch() const { return restoreAudio_->toggle(); }

Card* ProfileEditor::soundCard()
{
    auto* card = new Card(kCardPadding);
    card->addWidget(new CardHeader(Texts::tr("Ses"), "speaker.wave.2", kSecondaryTint));

    // A device row: ticking takes the current default device; the picker finds devices by UID,
    // and one that is absent stays listed under the name it had.
    const auto deviceRow = [this, card](Setting setting, const QString& title,
                                        std::optional<AudioDevice> (AudioManager::*current)() const,
                                        const std::vector<AudioDevice>& (AudioManager::*list)() const,
                                        std::optional<QString> KVMProfile::*uid,
                                        std::optional<QString> KVMProfile::*name) {
        // The picker stores only the UID. commit then fills in the name from the current device
        // list.
        auto* picker = new MenuPicker<QString>({}, std::nullopt, [this, uid](const QString& chosen) {
            commit([&](KVMProfile& p) { p.*uid = chosen; });
        });
        // Options come from the live device list, plus the stored device when it is absent, titled
        // with its stored name or a not-connected label. With no UID stored, the empty string is
        // the selected value.
        pickerSyncs_.push_back([this, picker, list, uid, name] {
            const QString chosen = (profile_.*uid).value_or(QString());
            picker->setOptions(withExtra<QString>(deviceOptions((audio_.*list)()), chosen,
                                                  [&] { return (profile_.*name).value_or(Texts::tr("Bağlı değil")); }),
                               chosen);
        });
        // Ticking takes the UID of the current default device, or leaves the field empty when
        // there is none.
        addRow(card, setting, title, optional<QString>(uid, [this, current]() -> std::optional<QString> {
                   if (const auto d = (audio_.*current)())
                       return d->uid;
                   return std::nullopt;
               }),
               picker);
    };
    deviceRow(Setting::output, Texts::tr("Çıkış"), &AudioManager::defaultOutput, &AudioManager::outputs,
              &KVMProfile::audioUID, &KVMProfile::audioName);
    deviceRow(Setting::microphone, Texts::tr("Mikrofon"), &AudioManager::defaultInput, &AudioManager::inputs,
              &KVMProfile::inputUID, &KVMProfile::inputName);
    addRow(card, Setting::volume, Texts::tr("Ses seviyesi"),
           optional<double>(&KVMProfile::volume, [this] { return roundedLevel(audio_.level().volume()); }),
           levelField(&KVMProfile::volume, 50, {0, 100}));

    // A plain on/off setting, so it is a SwitchRow rather than an OptionalRow.
    restoreAudio_ = new SwitchRow(Texts::tr("Ayrılınca sesi dahili hoparlöre al"), std::nullopt, std::nullopt,
                                  BoolBinding{[this] { return profile_.restoreBuiltinAudio; }, [this](bool on) {
                                                  commit([&](KVMProfile& p) { p.restoreBuiltinAudio = on; });
                                              }});
    card->addWidget(restoreAudio_);
    return card;
}

LevelField* ProfileEditor::levelField(std::optional<double> KVMProfile::*field, double fallback, ClosedRange range)
{
    // While the field is unset the slider shows the fallback, but the row then hides it. Every
    // slider move commits the new value. levels_ collects the fields for refresh in sync.
    auto* level = new LevelField(DoubleBinding{[this, field, fallback] { return (profile_.*field).value_or(fallback); },
                                               [this, field](double v) { commit([&](KVMProfile& p) { p.*field = v; }); }},
                                 range);
    levels_.push_back(level);
    return level;
}

Card* ProfileEditor::displayCard()
{
    auto* card = new Card(kCardPadding);
    card->addWidget(new CardHeader(Texts::tr("Ekran"), "display", kSecondaryTint));
    addRow(card, Setting::brightness, Texts::tr("Monitör parlaklığı"),
           optional<double>(&KVMProfile::brightness, [this] { return roundedLevel(display_.brightness()); }),
           levelField(&KVMProfile::brightness, 50, {0, 100}));
    // Dimming is limited to 10–100 and defaults to 100, while brightness and volume use 0–100 and
    // default to 50.
    addRow(card, Setting::dimming, Texts::tr("macOS karartması"),
           optional<double>(&KVMProfile::dimming, [this] { return roundedLevel(display_.softwareBrightness()); }),
           levelField(&KVMProfile::dimming, 100, {10, 100}));

    auto* mode = new MenuPicker<QString>({}, std::nullopt, [this](const QString& id) {
        commit([&](KVMProfile& p) { p.modeID = id; });
    });
    pickerSyncs_.push_back([this, mode] {
        Options<QString> options;
        for (const DisplayModeOption& m : display_.modes())
            options.push_back({m.id, m.label()});
        const QString current = profile_.modeID.value_or(QString());
        mode->setOptions(withExtra<QString>(std::move(options), current,
                                            [&] { return profile_.modeLabel.value_or(current); }),
                         current);
    });
    addRow(card, Setting::mode, Texts::tr("Çözünürlük"),
           optional<QString>(&KVMProfile::modeID, [this] { return display_.currentModeID(); }), mode);

    auto* input = new MenuPicker<int>({}, std::nullopt, [this](const int& code) {
        commit([&](KVMProfile& p) { p.inputSource = uint16_t(code); });
    });
    pickerSyncs_.push_back([this, input] {
        // The inputs of the monitor chosen in the display controls, which need not be the
        // profile's own.
        const auto selected = display_.selected();
        Options<int> options;
        for (const DisplayManager::InputChoice& c :
             display_.inputChoices(selected ? std::optional<QString>(selected->key) : std::nullopt,
                                   display_.currentInput()))
            options.push_back({int(c.code), c.menuTitle()});
        // With no stored input, 0 is the selected value. If no choice has code 0, withExtra adds
        // an entry titled by portName(0).
        const int current = profile_.inputSource.value_or(0);
        input->setOptions(withExtra<int>(std::move(options), current,
                                         [&] { return DisplayManager::portName(uint16_t(current)); }),
                          current);
    });
    addRow(card, Setting::inputSource, Texts::tr("Monitör girişi"),
           optional<uint16_t>(&KVMProfile::inputSource, [this] { return display_.currentInput(); }), input);
    // Replaces the row title that addRow set as the picker's accessible name.
    input->setAccessibleName(Texts::tr("Giriş"));
    return card;
}

Card* ProfileEditor::mouseCard()
{
    auto* card = new Card(kCardPadding);
    card->addWidget(new CardHeader(Texts::tr("Fare"), "computermouse", kSecondaryTint));
    // The switch shows on while the field is unset, and ticking the row stores true. The member
    // pointer picks which setting the row is registered under.
    const auto toggle = [this, card](std::optional<bool> KVMProfile::*field, const QString& title) {
        auto* s = new Switch(title, BoolBinding{[this, field] { return (profile_.*field).value_or(true); },
                                                [this, field](bool on) { commit([&](KVMProfile& p) { p.*field = on; }); }});
        addRow(card, field == &KVMProfile::smoothScroll ? Setting::smoothScroll : Setting::reverseScroll, title,
               optional<bool>(field, [] { return std::optional<bool>(true); }), s);
    };
    toggle(&KVMProfile::smoothScroll, Texts::tr("Yumuşak kaydırma"));
    toggle(&KVMProfile::reverseScroll, Texts::tr("Ters yön"));
    return card;
}

Card* ProfileEditor::makeBatteryCard()
{
    auto* card = new Card(kCardPadding);
    card->addWidget(new CardHeader(Texts::tr("Pil"), "battery.75percent", kSecondaryTint));
    // The options are filled in sync, from the limits the battery manager currently offers.
    auto* limit = new MenuPicker<int>({}, std::nullopt, [this](const int& value) {
        commit([&](KVMProfile& p) { p.chargeLimit = value; });
    });
    limitPicker_ = limit;
    addRow(card, Setting::chargeLimit, Texts::tr("Şarj sınırı"),
           optional<int>(&KVMProfile::chargeLimit, [this] { return std::optional<int>(battery_.limit()); }), limit);
    return card;
}

void ProfileEditor::sync()
{
    // The battery card comes and goes with the Mac's charge-limit support; a stored limit stays
    // in the profile either way.
    if (battery_.limitSupported() && !batteryCard_) {
        batteryCard_ = makeBatteryCard();
        grid_->addWidget(batteryCard_);
    } else if (!battery_.limitSupported() && batteryCard_) {
        // The row entry is removed before the card is retired, so the refresh loop below never
        // touches a row of the retired card.
        std::erase_if(rows_, [](const auto& r) { return r.first == Setting::chargeLimit; });
        retireWidget(batteryCard_);
        batteryCard_ = nullptr;
        limitPicker_ = nullptr;
    }

    name_->syncText(profile_.name);
    enabled_->update();
    restoreAudio_->toggle()->update();
    const auto& displays = display_.displays();
    // Applying needs the profile's monitor among the current displays.
    apply_->setEnabled(std::any_of(displays.begin(), displays.end(),
                                   [&](const DisplayInfo& d) { return d.key == profile_.displayKey; }));
    // Rebuilds every picker's options and selection from the live lists and profile_.
    for (const auto& sync : pickerSyncs_)
        sync();
    if (limitPicker_) {
        Options<int> options;
        for (int value : battery_.availableLimits())
            options.push_back({value, Texts::tr("%%1", value)});
        // A stored limit the Mac does not offer selects nothing.
        limitPicker_->setOptions(std::move(options), profile_.chargeLimit.value_or(100));
    }
    // Sets each row's control visibility from its checkbox, and redraws the switches so they show
    // the current value.
    for (const auto& [setting, row] : rows_) {
        row->refresh();
        if (auto* s = qobject_cast<Switch*>(row->control()))
            s->update();
    }
    for (LevelField* level : levels_)
        level->refresh();
}
