/*
 * Builds the per-application sound rows and the list that holds them. The list redoes everything
 * in sync, which its ViewSync runs whenever the per-application manager, the audio manager or the
 * theme changes. sync picks the visible applications, keys one row per process id through
 * KeyedRows, and hands each row its application, setting and output name. Rows send slider moves
 * and output choices straight to the manager, which stores them and signals back. Showing and
 * hiding the list counts it as a viewer of the manager, which polls only while some viewer is
 * counted.
 */
#include "audio/AppAudioList.h"

#include "app/Prefs.h"
#include "app/Texts.h"
#include "audio/AudioManager.h"
#include "audio/OutputMenu.h"
#include "design/Buttons.h"
#include "design/Controls.h"
#include "design/Paint.h"
#include "design/Sliders.h"
#include "design/Symbols.h"
#include "design/TextLine.h"
#include "design/Theme.h"
#include "design/ViewSync.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
constexpr qreal kKnob = 16;
constexpr int kIconSize = 20;
constexpr int kVolumeWidth = 36;
} // namespace

// ---- AppAudioRow

AppAudioRow::AppAudioRow(AppAudioManager& appAudio, AudioManager& audio, QWidget* parent)
    : QWidget(parent), appAudio_(appAudio), audio_(audio)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    icon_ = new QLabel;
    icon_->setFixedSize(kIconSize, kIconSize);
    icon_->setScaledContents(true);
    top->addWidget(icon_);
    name_ = new TextLine(QString(), design::bodyFont());
    top->addWidget(name_);
    playing_ = new SymbolView("waveform", 11, SymbolWeight::regular);
    playing_->setColor(SystemColor::green);
    top->addWidget(playing_);
    top->addStretch(1);
    output_ = new GlassMenuButton;
    output_->setForm(GlassButton::Form::plain);
    output_->setFont(design::calloutFont());
    output_->setTint(Tint::secondary());
    // The opener keeps the menu it shows so outputMenu() can return it; the QPointer turns null
    // once that menu is destroyed.
    output_->setOpener([this] { outputMenu_ = OutputMenu::showFor(app_, appAudio_, audio_, this); });
    top->addWidget(output_);
    column->addLayout(top);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    // Values are clamped to 0…100 before they reach the manager; app_ is read at each move, so the
    // volume goes to whatever application the row shows now.
    slider_ = new MiniSlider(100, [this](double v) { appAudio_.setVolume(std::clamp(v, 0.0, 100.0), app_); }, kKnob);
    bottom->addWidget(slider_, 1);
    volume_ = new TextLine(QString(), design::calloutFont(), TextLine::Tone::secondary);
    volume_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    volume_->setFixedWidth(kVolumeWidth);
    bottom->addWidget(volume_);
    column->addLayout(bottom);

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void AppAudioRow::setApp(const AudioApp& app, const AppAudioSetting& setting, const QString& outputName)
{
    // Equal values return early, so a sync that changed nothing touches no control; the first call
    // always passes because shown_ starts false.
    if (shown_ && app == app_ && setting == setting_ && outputName == outputName_)
        return;
    const bool first = !shown_;
    shown_ = true;
    // The pixmap is rebuilt only on the first call or when the icon differs; with no icon the
    // label is hidden rather than left empty.
    if (first || app.icon != app_.icon) {
        icon_->setPixmap(app.icon ? QPixmap::fromImage(*app.icon) : QPixmap());
        icon_->setVisible(app.icon.has_value());
    }
    app_ = app;
    setting_ = setting;
    outputName_ = outputName;
    name_->setText(app.name);
    slider_->setAccessibleName(app.name);
    playing_->setVisible(app.isPlaying);
    output_->setText(menuText(outputName));
    slider_->setValue(setting.volume);
    volume_->setText(ValueSlider::percentText(setting.volume));
}


// ---- AppAudioList

AppAudioList::AppAudioList(AudioManager& audio, AppAudioManager& appAudio, bool collapsible, QWidget* parent)
    : QWidget(parent), audio_(audio), appAudio_(appAudio), appAudioAlive_(&appAudio)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    empty_ = new WrappingText(Texts::tr("Şu an ses çalan uygulama yok."), design::calloutFont());
    column->addWidget(empty_);
    rows_ = std::make_unique<KeyedRows>(column, 1);
    // The box reads the shared setting and writes it through Theme; sync calls refresh() so it
    // shows the stored value, including after a refused write.
    showAll_ = new CheckBox(Texts::tr("Tüm uygulamaları göster"),
                            BoolBinding{[] { return showAll(); }, [](bool on) { Theme::setSetting(kShowAllKey, on); }});
    column->addWidget(showAll_, 0, Qt::AlignLeft);

    // Only the collapsible form gets a header, count and disclosure; otherwise count_ and
    // disclosure_ stay null, which sync checks before using them.
    if (collapsible) {
        auto* header = new QWidget;
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* symbol = new SymbolView("square.stack.3d.up", 14, SymbolWeight::regular);
        symbol->setFixedWidth(20);
        row->addWidget(symbol);
        row->addWidget(new TextLine(Texts::tr("Uygulamalar"), design::bodyFont()));
        row->addStretch(1);
        count_ = new TextLine(QString(), design::calloutFont(), TextLine::Tone::secondary);
        row->addWidget(count_);
        disclosure_ = new DisclosureGroup(
            header, BoolBinding{[] { return expanded(); }, [](bool on) { Theme::setSetting(kExpandedKey, on); }},
            content);
        outer->addWidget(disclosure_);
    } else {
        outer->addWidget(content);
    }
    // Below the list, so that a refused unfolding shows too.
    error_ = new ErrorText;
    outer->addWidget(error_);

    binding_ = new ViewSync(this, [this] { sync(); });
    binding_->follow(&appAudio_, &AppAudioManager::changed)
        .follow(&audio_, &AudioManager::changed)
        .follow(&Theme::shared(), &Theme::changed);
    // Filled once now, before any change signal arrives.
    sync();
}

// Withdraws this list's viewer count if it still holds one; setCounted does nothing once the
// manager is gone.
AppAudioList::~AppAudioList() { setCounted(false); }

bool AppAudioList::expanded() { return Prefs::boolValue(kExpandedKey, false); }

bool AppAudioList::showAll() { return Prefs::boolValue(kShowAllKey, false); }

std::vector<AudioApp> AppAudioList::visibleApps(const AppAudioManager& appAudio, bool showAll)
{
    std::vector<AudioApp> out;
    // An application stays listed after it goes quiet if it has a stored setting or was changed in
    // this run, so a row the user adjusted does not disappear.
    for (const AudioApp& app : appAudio.apps())
        if (showAll || app.isPlaying || appAudio.settings().count(app.bundleID) || appAudio.touched().count(app.bundleID))
            out.push_back(app);
    return out;
}

QString AppAudioList::outputName(const AudioManager& audio, const std::optional<QString>& uid)
{
    // A name is returned only when the stored uid matches a connected output; an unset uid and a
    // disconnected device both give the default label.
    if (uid)
        for (const AudioDevice& d : audio.outputs())
            if (d.uid == *uid)
                return d.name;
    return Texts::tr("Varsayılan");
}

void AppAudioList::sync()
{
    const std::vector<AudioApp> apps = visibleApps(appAudio_, showAll());
    if (count_) {
        const auto& all = appAudio_.apps();
        // Counted over all applications; the label hides when none plays.
        const int playing = int(std::count_if(all.begin(), all.end(), [](const AudioApp& a) { return a.isPlaying; }));
        count_->setVisible(playing > 0);
        count_->setText(Texts::tr("%1 çalıyor", playing));
    }
    if (disclosure_)
        disclosure_->refresh();
    empty_->setVisible(apps.empty());

    QStringList keys;
    for (const AudioApp& app : apps)
        keys << QString::number(app.id);
    // Rows are keyed by process id in display order; the factory makes a row for a key that has
    // none yet.
    rows_->sync(keys, [this](const QString&) { return new AppAudioRow(appAudio_, audio_); });
    for (const AudioApp& app : apps) {
        const AppAudioSetting setting = appAudio_.setting(app);
        rows_->row<AppAudioRow>(QString::number(app.id))->setApp(app, setting, outputName(audio_, setting.outputUID));
    }

    showAll_->refresh();
    // A routing or storage error from the manager takes precedence; otherwise a refused write of
    // the fold or show-all setting is shown.
    const std::optional<QString> error = appAudio_.error();
    error_->setError(error ? error : Theme::settingsError({kExpandedKey, kShowAllKey}));
}

AppAudioRow* AppAudioList::row(int32_t pid) const { return rows_->row<AppAudioRow>(QString::number(pid)); }

int AppAudioList::rowCount() const { return int(rows_->keys().size()); }

void AppAudioList::setCounted(bool counted)
{
    // counted_ prevents counting twice (two shows, or a hide after a hide), so each list moves the
    // manager's viewer count by at most one; a destroyed manager is not called.
    if (counted == counted_ || !appAudioAlive_)
        return;
    counted_ = counted;
    appAudio_.setVisible(counted);
}

void AppAudioList::showEvent(QShowEvent* event)
{
    setCounted(true);
    QWidget::showEvent(event);
}

void AppAudioList::hideEvent(QHideEvent* event)
{
    setCounted(false);
    QWidget::hideEvent(event);
}

