/*
 * Builds the battery action controls and keeps them matched to a BatteryManager. The constructor
 * lays out the install button, a grid of tiles and an orange error line, then a ViewSync reruns
 * sync() on each changed signal of the manager. sync() copies the manager's state into each
 * control's subtitle, active look, tint and enabled flag. It uses the same static predicates that
 * the tap handlers check again, so a tap is judged against the manager's state at that moment
 * rather than the state that was drawn.
 */
#include "battery/BatteryActionTiles.h"

#include "app/Texts.h"
#include "battery/BatteryManager.h"
#include "design/Buttons.h"
#include "design/Controls.h"
#include "design/Grid.h"
#include "design/Paint.h"
#include "design/Symbols.h"
#include "design/Theme.h"
#include "design/Tiles.h"
#include "design/ViewSync.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// Fixed drain targets in percent, in descending order; drainEntries keeps this order after the
// optional limit entry.
constexpr int kDrainTargets[] = {80, 60, 40, 20};
}

// The manager is held by reference, so it must outlive this widget.
BatteryActionTiles::BatteryActionTiles(BatteryManager& battery, bool showCalibrate, QWidget* parent)
    : QWidget(parent), battery_(battery)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    install_ = new GlassButton(QString(), "lock.shield", GlassButton::Form::glass);
    // The button only asks the manager to install; its visibility and text follow from the
    // manager's state in sync().
    connect(install_, &QPushButton::clicked, this, [this] { battery_.installHelper(); });
    column->addWidget(install_, 0, Qt::AlignLeft);

    grid_ = new CardGrid(140, 8, true);
    drain_ = new ControlTile("arrow.down.to.line", Texts::tr("Boşalt"), Texts::tr("Hedef seç"), false, Tint(),
                             [this] { drainTapped(); });
    // The menu gets its items from fillDrainMenu through this callback, so entries come from the
    // percent and limit when the menu is filled, not at construction.
    drainMenu_ = new LiveMenu([this](QMenu& menu) { fillDrainMenu(menu); }, drain_);
    grid_->addWidget(drain_);
    topUp_ = new ControlTile("battery.100percent.bolt", Texts::tr("Tam doldur"), Texts::tr("Bir kez %100"), false,
                             SystemColor::green, [this] { topUpTapped(); });
    grid_->addWidget(topUp_);
    // Without showCalibrate, calibrate_ stays null and sync() skips it.
    if (showCalibrate) {
        calibrate_ = new ControlTile("arrow.triangle.2.circlepath", Texts::tr("Kalibrasyon"), QString("100→15→100"),
                                     false, SystemColor::purple, [this] { calibrationTapped(); });
        grid_->addWidget(calibrate_);
    }
    column->addWidget(grid_);

    // The error line is a container so that the symbol and the text can be hidden together by one
    // setVisible in sync().
    errorLine_ = new QWidget;
    auto* errorRow = new QHBoxLayout(errorLine_);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->setSpacing(6);
    errorSymbol_ = new SymbolView("exclamationmark.triangle", 12, SymbolWeight::regular);
    errorSymbol_->setColor(SystemColor::orange);
    errorRow->addWidget(errorSymbol_, 0, Qt::AlignTop);
    error_ = new WrappingText(QString(), design::calloutFont());
    error_->setColor(SystemColor::orange);
    errorRow->addWidget(error_, 1);
    column->addWidget(errorLine_);

    // The direct sync() call after following the signal gives the controls their state before the
    // manager first emits changed.
    binding_ = new ViewSync(this, [this] { sync(); });
    binding_->follow(&battery_, &BatteryManager::changed);
    sync();
}

std::vector<BatteryActionTiles::DrainEntry> BatteryActionTiles::drainEntries(int percent, int limit)
{
    std::vector<DrainEntry> out;
    // A limit of 100 offers no limit entry, and neither does a limit at or above the current
    // charge. Example: percent 75 and limit 70 give {70, toLimit}, then plain 60, 40 and 20;
    // percent 15 with limit 80 gives an empty list.
    if (limit <= 99 && limit < percent)
        out.push_back({limit, true});
    for (int target : kDrainTargets) {
        if (percent > target)
            out.push_back({target, false});
    }
    return out;
}

bool BatteryActionTiles::drainMenuEnabled(const BatteryManager& b)
{
    // Starting a drain needs an installed, current helper, adapter power and no calibration cycle;
    // stopping a running drain is allowed by sync() and drainTapped regardless.
    return b.helperInstalled() && !b.helperOutdated() && b.onAC() && !b.calibration();
}

bool BatteryActionTiles::topUpEnabled(const BatteryManager& b)
{
    if (b.topUpRestoreLimit())
        return true; // a running top-up can always be ended
    // Otherwise a top-up needs a limit below 100 and no calibration cycle.
    return b.limit() < 100 && !b.calibration();
}

bool BatteryActionTiles::calibrationEnabled(const BatteryManager& b)
{
    // A running cycle stays cancellable even when the helper meanwhile reports an old version.
    return b.calibration() || (b.helperInstalled() && !b.helperOutdated());
}

std::optional<QString> BatteryActionTiles::errorText(const BatteryManager& b)
{
    if (b.settingsError())
        return b.settingsError();
    return b.helperError() ? b.helperError() : b.actionError();
}

void BatteryActionTiles::sync()
{
    // The button shows when no helper is installed and also when the installed one reports an
    // older version; the text picks between install and update.
    install_->setVisible(!battery_.helperInstalled() || battery_.helperOutdated());
    install_->setText(battery_.helperOutdated() ? Texts::tr("Pil yardımcısını güncelle")
                                                : Texts::tr("Boşaltma için pil yardımcısını kur"));

    // A target of 0 means no discharge; the manager sets 0 when the helper gives no status.
    const bool draining = battery_.dischargeTarget() >= 1;
    drain_->setSubtitle(draining ? Texts::tr("Durdur") : Texts::tr("Hedef seç"));
    drain_->setActive(draining);
    drain_->setTint(draining ? Tint(SystemColor::orange) : Tint());
    // An active drain keeps the tile enabled so it can be stopped even after the menu conditions
    // stop holding, such as after the adapter is unplugged.
    drain_->setEnabled(draining || drainMenuEnabled(battery_));

    const bool toppingUp = battery_.topUpRestoreLimit().has_value();
    topUp_->setSubtitle(toppingUp ? Texts::tr("Durdur") : Texts::tr("Bir kez %100"));
    topUp_->setActive(toppingUp);
    topUp_->setEnabled(topUpEnabled(battery_));

    if (calibrate_) {
        const bool calibrating = battery_.calibration().has_value();
        calibrate_->setSubtitle(calibrating ? Texts::tr("İptal et") : QString("100→15→100"));
        calibrate_->setActive(calibrating);
        calibrate_->setEnabled(calibrationEnabled(battery_));
    }

    // With no error the line is hidden and the text cleared, so old wording does not linger.
    const auto error = errorText(battery_);
    errorLine_->setVisible(error.has_value());
    error_->setText(error.value_or(QString()));
}

void BatteryActionTiles::drainTapped()
{
    // Taps come from the tile as it was drawn; the manager's state now decides.
    if (battery_.dischargeTarget() >= 1)
        battery_.stopDischarge();
    else if (drainMenuEnabled(battery_))
        drainMenu_->popUpBelow(drain_);
}

void BatteryActionTiles::fillDrainMenu(QMenu& menu)
{
    // A section header is a disabled item: not every style draws the text of a menu section.
    addMenuAction(menu, Texts::tr("Adaptör takılıyken pili kullan"), {})->setEnabled(false);
    // The entries follow the disabled header in drainEntries' order; an entry toward the limit
    // gets its own wording, the rest show the bare percentage.
    for (const DrainEntry& e : drainEntries(battery_.percent(), battery_.limit())) {
        const QString text = e.toLimit ? Texts::tr("Şarj sınırına (%%1)", e.target) : Texts::tr("%%1", e.target);
        // The target is captured by value, so each action starts the discharge it is labelled
        // with.
        addMenuAction(menu, text, [this, target = e.target] { battery_.startDischarge(target); });
    }
}

void BatteryActionTiles::topUpTapped()
{
    // A running top-up is stopped; otherwise one starts only if topUpEnabled still holds.
    if (battery_.topUpRestoreLimit())
        battery_.stopTopUp();
    else if (topUpEnabled(battery_))
        battery_.startTopUp();
}

void BatteryActionTiles::calibrationTapped()
{
    // A running cycle is cancelled; otherwise a new one starts only if calibrationEnabled holds
    // now.
    if (battery_.calibration())
        battery_.stopCalibration();
    else if (calibrationEnabled(battery_))
        battery_.startCalibration();
}

