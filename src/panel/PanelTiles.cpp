/*
 * Defines the tiles of the panel's grid. The display, output, KVM and scroll tiles are
 * ControlTiles, and each refreshes its symbol, subtitle or active state from its managers through
 * a ViewSync whenever those emit changed. The display, output and battery tiles open and close the
 * detail card as disclosures, the KVM tile opens its page, and each scroll tile flips one scroll
 * setting. BatteryTile is its own widget: it paints a glass face and, while active, a disk in the
 * state colour behind its ring, and it handles press and release itself. Without a battery it
 * paints nothing and ignores clicks.
 */
#include "panel/PanelTiles.h"

#include "app/ScrollManager.h"
#include "app/Texts.h"
#include "audio/AudioManager.h"
#include "automation/AutomationManager.h"
#include "battery/BatteryManager.h"
#include "design/Accessibility.h"
#include "design/Gauges.h"
#include "design/Glass.h"
#include "design/Paint.h"
#include "design/Shapes.h"
#include "design/TextLine.h"
#include "design/Theme.h"
#include "design/ViewSync.h"
#include "display/DisplayManager.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

using namespace design;

namespace {
// A tile that opens and closes its detail card below the tiles: to assistive technology it is
// expanded or collapsed, as a disclosure is, and not a toggle, since it switches nothing on.
void describeDisclosure(ControlTile* tile, std::function<void()> action)
{
    // expanded is read from isActive() whenever assistive technology asks, so it follows
    // setActive() without another call.
    design::a11y::describe(tile, {.role = QAccessible::Button,
                                  .expanded = [tile] { return tile->isActive(); },
                                  .activate = std::move(action)});
}
} // namespace

// The initializer copies action into ControlTile before the body moves it. The subtitle is
// computed in the initializer, so no sync() call is needed at the end.
DisplayTile::DisplayTile(DisplayManager& display, bool active, std::function<void()> action, QWidget* parent)
    : ControlTile("aspectratio", Texts::tr("Ekran"), subtitle(display), active, Tint(), action, parent),
      display_(display)
{
    describeDisclosure(this, std::move(action));
    (new ViewSync(this, [this] { sync(); }))->follow(&display_, &DisplayManager::changed);
}

std::optional<QString> DisplayTile::subtitle(const DisplayManager& display)
{
    // The result is nullopt when there is no current mode id, the id is empty, or no listed mode
    // has that id.
    const auto current = display.currentModeID();
    if (!current || current->isEmpty())
        return std::nullopt;
    for (const DisplayModeOption& mode : display.modes()) {
        if (mode.id != *current)
            continue;
        const QString size = QString::number(mode.width) + QChar(0x00D7) + QString::number(mode.height);
        // A width below the pixel width marks a scaled mode. For example, width 1440 with pixel
        // width 2880 gives "1440×900 HiDPI".
        return mode.width < mode.pixelWidth ? size + " HiDPI" : size;
    }
    return std::nullopt;
}

void DisplayTile::sync() { setSubtitle(subtitle(display_)); }

OutputTile::OutputTile(AudioManager& audio, bool active, std::function<void()> action, QWidget* parent)
    : ControlTile("speaker.wave.2", Texts::tr("Ses çıkışı"), std::nullopt, active, Tint(), action, parent),
      audio_(audio)
{
    describeDisclosure(this, std::move(action));
    (new ViewSync(this, [this] { sync(); }))->follow(&audio_, &AudioManager::changed);
    sync();
}

void OutputTile::sync()
{
    // Without a default output, the tile shows the generic speaker symbol and no subtitle.
    const auto output = audio_.defaultOutput();
    setSymbol(output ? output->symbol() : QString("speaker.wave.2"));
    setSubtitle(output ? std::optional(output->name) : std::nullopt);
}

KVMTile::KVMTile(AutomationManager& automation, DisplayManager& display, std::function<void()> action, QWidget* parent)
    : ControlTile("link.badge.plus", "KVM", std::nullopt, false, SystemColor::green,
                  std::move(action), parent),
      automation_(automation)
{
    // The active profile depends on which displays are connected.
    auto* binding = new ViewSync(this, [this] { sync(); });
    binding->follow(&automation_, &AutomationManager::changed);
    binding->follow(&display, &DisplayManager::changed);
    sync();
}

QString KVMTile::subtitle(const AutomationManager& automation)
{
    // An active profile's label is shortened by cutName. Otherwise one text covers having no
    // profiles at all and another covers profiles that are not active.
    if (const auto active = automation.activeProfile())
        return KVMProfile::cutName(active->label());
    return automation.profiles().empty() ? Texts::tr("Profil yok") : Texts::tr("Ayrık");
}

void KVMTile::sync()
{
    // The link symbol and the active state both follow whether a profile is active.
    const bool active = automation_.activeProfile().has_value();
    setSymbol(active ? "link" : "link.badge.plus");
    setSubtitle(subtitle(automation_));
    setActive(active);
}

ScrollTile::ScrollTile(ScrollManager& scroll, bool reverse, QWidget* parent)
    : ControlTile(reverse ? "arrow.up.arrow.down" : "computermouse",
                  // The tile's own short title, where the switches say "Yumuşak kaydırma" in full.
                  reverse ? Texts::tr("Ters yön", "tile.reverseScroll") : Texts::tr("Yumuşak kaydırma", "tile.smoothScroll"), std::nullopt,
                  false, Tint(), {}, parent),
      scroll_(scroll), reverse_(reverse)
{
    // The toggle flips the manager's current value, not the tile's shown state. The click and the
    // assistive activate action share it.
    const auto toggle = [this] {
        if (reverse_)
            scroll_.setReverseEnabled(!scroll_.reverseEnabled());
        else
            scroll_.setSmoothEnabled(!scroll_.smoothEnabled());
    };
    setAction(toggle);
    // A toggle to assistive technology: the state is its checked state, not a word in its name.
    design::a11y::describe(this, {.role = QAccessible::Button,
                                  .name = [this] { return title(); },
                                  .checked = [this] { return isOn(); },
                                  .activate = toggle});
    (new ViewSync(this, [this] { sync(); }))->follow(&scroll_, &ScrollManager::changed);
    // shown_ is seeded before the first sync(), so building the tile announces nothing.
    shown_ = isOn();
    sync();
}

bool ScrollTile::isOn() const { return reverse_ ? scroll_.reverseEnabled() : scroll_.smoothEnabled(); }

void ScrollTile::sync()
{
    const bool on = isOn();
    setActive(on);
    setSubtitle(on ? Texts::tr("Açık") : Texts::tr("Kapalı"));
    // A change is announced only when the value differs from the last one synced. Other changes
    // from the scroll manager, such as the other switch, stay silent.
    if (on != shown_) {
        shown_ = on;
        QAccessible::State changed;
        changed.checked = true;
        design::a11y::announceState(this, changed);
    }
}

namespace {
// This is the corner radius of the glass face and the focus ring.
constexpr qreal kBatteryRadius = 16;
// The ring sits centred in a square of this size, and the active disk fills that square.
constexpr int kRingArea = 30;
} // namespace

// The two text lines name the button, which reads as expanded while active.
BatteryTile::BatteryTile(BatteryManager& battery, bool active, std::function<void()> action, QWidget* parent)
    : QWidget(parent), battery_(battery), active_(active), action_(std::move(action))
{
    // One button, named by its two lines, that opens and closes the battery's detail card.
    design::a11y::describe(this, {.role = QAccessible::Button,
                                  .name = [this] { return percent_->text() + ", " + limit_->text(); },
                                  .expanded = [this] { return active_; },
                                  .activate = [this] {
                                      // Without a battery the activate action does nothing,
                                      // matching the mouse handlers.
                                      if (battery_.hasBattery() && action_)
                                          action_();
                                  }});
    setAttribute(Qt::WA_Hover);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    face_ = new QWidget(this);
    // The face lets mouse events through, so presses reach the tile's own handlers.
    face_->setAttribute(Qt::WA_TransparentForMouseEvents);
    outer->addWidget(face_);
    auto* row = new QHBoxLayout(face_);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    auto* ringArea = new QWidget(face_);
    ringArea->setFixedSize(kRingArea, kRingArea);
    // The ring is centred in its square whatever size its hint reports.
    ring_ = new BatteryRing(battery_.percent(), battery_.limit(), battery_.stateTint(), 26, 3, ringArea);
    ring_->resize(ring_->sizeHint());
    ring_->move((kRingArea - ring_->width()) / 2, (kRingArea - ring_->height()) / 2);
    row->addWidget(ringArea, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    QFont digits = systemFont(12, QFont::DemiBold);
    percent_ = new TextLine(QString(), digits, TextLine::Tone::primary, face_);
    limit_ = new TextLine(QString(), systemFont(11), TextLine::Tone::secondary, face_);
    lines->addWidget(percent_);
    lines->addWidget(limit_);
    row->addLayout(lines);
    row->addStretch(1);
    (new ViewSync(this, [this] { sync(); }))->follow(&battery_, &BatteryManager::changed);
    sync();
}

QString BatteryTile::percentLine(int percent) { return Texts::tr("Pil %%1", percent); }

// Any limit above 99 reads as no limit: 100 gives the no-limit text, and 80 gives the limit text
// with 80.
QString BatteryTile::limitLine(int limit) { return limit > 99 ? Texts::tr("Sınır yok") : Texts::tr("Sınır %%1", limit); }

QColor BatteryTile::stateColor() const { return systemColor(battery_.stateTint(), this); }

void BatteryTile::setActive(bool active)
{
    // An unchanged state skips a redundant sync and repaint.
    if (active_ == active)
        return;
    active_ = active;
    sync();
}

void BatteryTile::sync()
{
    const bool has = battery_.hasBattery();
    // Without a battery the face hides, and paintEvent draws nothing, so the tile leaves an empty
    // grid cell.
    face_->setVisible(has);
    setFocusPolicy(has ? Qt::TabFocus : Qt::NoFocus); // as the other tiles: no ring after a click
    setCursor(has ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setToolTip(has ? battery_.explanation() : QString());
    ring_->setValues(battery_.percent(), battery_.limit());
    // An active tile draws a white ring on the disk of the state colour that paintEvent adds.
    // Otherwise the ring takes the state tint.
    ring_->setTint(active_ ? Tint::fixed(Qt::white) : Tint(battery_.stateTint()));
    percent_->setText(percentLine(battery_.percent()));
    limit_->setText(limitLine(battery_.limit()));
    update();
}

void BatteryTile::paintEvent(QPaintEvent*)
{
    if (!battery_.hasBattery())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The layers go in order: glass background (lighter while hovered or pressed), then the active
    // disk, the glass overlay and the focus ring.
    const KVMGlass glass = kvmGlass(continuousRoundedRect(QRectF(rect()), kBatteryRadius), std::nullopt, true);
    glass.paintBackground(p, this, hovered_ || pressed_);
    if (active_) {
        const QWidget* area = ring_->parentWidget();
        p.setPen(Qt::NoPen);
        p.setBrush(stateColor());
        // The disk is placed at the ring square's position mapped into tile coordinates.
        p.drawEllipse(QRectF(area->mapTo(this, QPoint(0, 0)), QSizeF(area->size())));
    }
    glass.paintOverlay(p, this);
    // The focus ring is inset by one point so it is not clipped at the tile's edge.
    design::a11y::paintFocusRing(p, this, continuousRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kBatteryRadius));
}

void BatteryTile::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update();
}

void BatteryTile::leaveEvent(QEvent*)
{
    hovered_ = false;
    // Leaving clears the press, so a release that follows cannot count as a click.
    pressed_ = false;
    update();
}

void BatteryTile::mousePressEvent(QMouseEvent* e)
{
    if (!battery_.hasBattery() || e->button() != Qt::LeftButton) {
        // Ignoring the press lets it pass on to the parent.
        e->ignore();
        return;
    }
    pressed_ = true;
    update();
}

void BatteryTile::mouseReleaseEvent(QMouseEvent* e)
{
    // A click needs a left press and a left release, with the release inside the tile.
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    update();
    // The battery is checked again here because it may vanish between press and release.
    if (click && battery_.hasBattery() && action_)
        action_();
}
