/*
 * Shows a level indicator panel and draws its contents. show writes the symbol, title and clamped
 * level into the shared model, makes the panel on first use, tells the view, restyles it, places
 * it under the status item and starts the hide timer. fadeOut then lowers the window opacity on a
 * timer running about 60 times a second and hides the panel at zero. HUDView holds a reference to
 * HUD's model, so modelChanged must follow every model write for the number, symbol and bar
 * animation to pick up the new values.
 */
#include "app/HUD.h"

#include "design/Glass.h"
#include "design/Spring.h"
#include "design/Symbols.h"
#include "design/Theme.h"
#include "platform/DisplayServices.h"
#include "platform/Windowing.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kPadding = 16;
constexpr double kSpacing = 10;
constexpr double kSymbolWidth = 18;
constexpr double kNumberWidth = 26;
constexpr double kBarHeight = 5;
// Nothing behind the indicator is blurred, so an underlay of the window's colour keeps what
// shows through to 15 %: over black, white or a busy picture the number keeps 4.5:1 and the
// symbol and bar 3:1.
constexpr double kUnderlay = 0.85;

// Length of the level bar between the symbol column and the number column; for the 260-wide panel:
// 260 - 32 - 18 - 26 - 20 = 164.
double trackWidth(double width) { return width - 2 * kPadding - kSymbolWidth - kNumberWidth - 2 * kSpacing; }

} // namespace

HUD& HUD::shared()
{
    static HUD* hud = new HUD; // lives for the process, like its panel
    return *hud;
}

void HUD::show(const QString& symbol, const QString& title, double level)
{
    model_.symbol = symbol;
    model_.title = title;
    // Out-of-range input is pinned: 130 becomes 100 and -5 becomes 0, so the bar never outgrows
    // its track.
    model_.level = std::clamp(level, 0.0, 100.0);
    if (!panel_)
        panel_ = makePanel();
    // The view reads model_ through its reference, so this must come after the fields above are
    // written.
    static_cast<HUDView*>(panel_)->modelChanged();
    applyStyle();

    const QPointF o = origin();
    const auto screens = platform::screens::screens();
    // Global bottom-left coordinates flip around the first screen, the one with the menu bar.
    const double flipHeight = screens.empty() ? 0 : screens.front().frame.bottom();
    // Converts bottom-up to top-down coordinates. With flipHeight 1080, o.y 1000 and height 44,
    // the panel's top edge is at 1080 - 1000 - 44 = 36.
    panel_->move(int(std::lround(o.x())), int(std::lround(flipHeight - o.y() - size.height())));

    // A show during the fade takes the panel back: the fade stops, so its end finds the
    // alpha above 0 and the panel stays up.
    fade_.stop();
    // A panel that is already fully shown is neither re-shown nor re-raised; only a hidden or
    // fading one is reset to opaque.
    if (!(panel_->isVisible() && panel_->windowOpacity() >= 1.0)) {
        setAlpha(1.0);
        panel_->show();
        panel_->raise();
    }

    // Every show calls start again with kStay, so the fade follows the latest show rather than the
    // first.
    hideWork_.start(kStay, [this] { fadeOut(); });
}

QWidget* HUD::makePanel()
{
    auto* view = new HUDView(model_);
    // A tool-tip window: on top of everything, on every workspace, never activated.
    view->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                         | Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint);
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->setAttribute(Qt::WA_ShowWithoutActivating);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setFocusPolicy(Qt::NoFocus);
    // The fixed size matches size, which origin and show use for placement.
    view->setFixedSize(size.toSize());
    return view;
}

void HUD::applyStyle()
{
    auto* view = static_cast<HUDView*>(panel_);
    // The system's appearance, as every window of the application takes it.
    view->setPalette(Theme::appearancePalette(Theme::systemIsDark()));
    const GlassStyle style = GlassStyle::current();
    // Solid glass is tinted with the window colour, the accent option uses the accent colour at 20
    // % alpha, and otherwise there is no tint.
    if (style == GlassStyle::solid)
        view->setGlassTint(view->palette().color(QPalette::Window));
    else if (Theme::glassAccentTint())
        view->setGlassTint(withAlpha(AccentChoice::current().nsColor(isDark(view)), 0.2));
    else
        view->setGlassTint(std::nullopt);
    view->update();
}

QPointF HUD::origin() const
{
    using platform::screens::Screen;
    std::optional<QRectF> item;
    for (const auto& w : platform::windowing::appWindows())
        if (w.className.contains("StatusBarWindow") && w.visible && w.frame.height() < 60) {
            item = w.frame;
            break;
        }

    const auto screens = platform::screens::screens();
    const Screen* screen = nullptr;
    if (item)
        for (const auto& s : screens)
            if (s.frame.intersects(*item)) {
                screen = &s;
                break;
            }
    // Screen choice in order: the screen holding the item, then the one under the mouse, then the
    // first screen; with no screens the origin is (0, 0).
    if (!screen) {
        const QPointF mouse = platform::screens::mouseLocation();
        for (const auto& s : screens)
            if (platform::screens::mouseInRect(mouse, s.frame)) {
                screen = &s;
                break;
            }
    }
    if (!screen && !screens.empty())
        screen = &screens.front();
    if (!screen)
        return {0, 0};

    const QRectF visible = platform::windowing::visibleFrame(*screen);
    // Without an item, the panel centres 142 points left of the visible area's right edge.
    const double centre = item ? item->center().x() : visible.right() - 142;
    const double halfWidth = size.width() / 2;
    // Keeps an 8-point margin on both sides. With visible 0 to 1440 and centre 1420: max(1290, 8)
    // = 1290, then min(1290, 1172) = 1172.
    const double x = std::min(std::max(centre - halfWidth, visible.left() + 8), visible.right() - size.width() - 8);
    const double y = visible.bottom() - size.height() - 8; // bottom() is the top edge: y grows upwards
    return {x, y};
}

void HUD::fadeOut()
{
    if (!panel_)
        return;
    fadeStart_ = platform::clock::now();
    fade_.start(1.0 / 60, [this] {
        // t is the share of kFade that has passed: after 0.15 s, t = 0.5 and the opacity is 0.5.
        const double t = (platform::clock::now() - fadeStart_) / kFade;
        if (t < 1.0) {
            setAlpha(1.0 - t);
            return;
        }
        fade_.stop();
        setAlpha(0.0);
        if (panel_->windowOpacity() == 0.0)
            panel_->hide();
    }, true);
}

void HUD::setAlpha(double alpha) { panel_->setWindowOpacity(alpha); }

HUDView::HUDView(const HUD::Model& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      levelAnimation_(new QVariantAnimation(this)),
      number_(new NumericRoll(numberText(), this)),
      symbol_(new SymbolReplace(model.symbol, this))
{
    // A 120 ms eased ramp that drives shownLevel_, the level the bar actually draws.
    levelAnimation_->setDuration(120);
    levelAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(levelAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shownLevel_ = v.toDouble();
        update();
    });
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void HUDView::modelChanged()
{
    setToolTip(model_.title); // the title is not drawn, only offered as help text
    number_->setText(numberText());
    levelAnimation_->stop();
    // Starts from the level on screen, not the old model level, so a show mid-ramp continues from
    // where the bar is.
    levelAnimation_->setStartValue(shownLevel_);
    levelAnimation_->setEndValue(model_.level);
    levelAnimation_->start();
    symbol_->setName(model_.symbol);
    update();
}

HUDView::Crossover HUDView::numberCrossover() const
{
    const NumericRoll::State s = number_->state();
    return {s.from, s.to, s.progress};
}

HUDView::Crossover HUDView::symbolCrossover() const { return symbol_->state(); }

// Uses the model's target level, not the animated one. At level 0 it still gives a 5-point dot,
// and at 50 on a 164 track it gives 82.
double HUDView::fillWidth() const { return std::max(kBarHeight, trackWidth(width()) * model_.level / 100.0); }

// Rounded to the nearest whole number, so 49.5 shows as 50.
QString HUDView::numberText() const { return QString::number(std::llround(model_.level)); }

void HUDView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), 22, 22);
    const KVMGlass glass = kvmGlass(capsule, tint_, false);
    // The underlay goes down before the glass background so that the glass blends over it.
    p.fillPath(capsule, withAlpha(palette().color(QPalette::Window), kUnderlay));
    glass.paintBackground(p, this);

    const double midY = height() / 2.0;
    const QColor primary = primaryColor(this);
    symbol_->paint(p, Symbols::boxFor(13, QPointF(kPadding + kSymbolWidth / 2, midY)), primary, SymbolWeight::semibold);

    const double trackX = kPadding + kSymbolWidth + kSpacing;
    const double track = trackWidth(width());
    const QRectF trackRect(trackX, midY - kBarHeight / 2, track, kBarHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(primaryColor(this, 0.18));
    p.drawRoundedRect(trackRect, kBarHeight / 2, kBarHeight / 2);
    // Drawn from the animated shownLevel_, so while the ramp runs this can differ from fillWidth.
    const double fill = std::max(kBarHeight, track * shownLevel_ / 100.0);
    p.setBrush(primary);
    p.drawRoundedRect(QRectF(trackX, trackRect.y(), fill, kBarHeight), kBarHeight / 2, kBarHeight / 2);

    paintNumber(p, QRectF(width() - kPadding - kNumberWidth, 0, kNumberWidth, height()), primary);
    glass.paintOverlay(p, this);
}

void HUDView::paintNumber(QPainter& p, const QRectF& box, const QColor& color) const
{
    QFont font = p.font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    font.setStyleHint(QFont::Monospace); // steady digits while the number counts
    p.setFont(font);
    p.setPen(color);
    // Clipped to the number's own row, widened by a digit for a count that passes 100.
    p.save();
    // The clip is widened leftwards by one '0' advance, so a third digit is not cut off.
    p.setClipRect(box.adjusted(-QFontMetricsF(font).horizontalAdvance(QLatin1Char('0')), 0, 0, 0));
    number_->paint(p, box, Qt::AlignRight | Qt::AlignVCenter);
    p.restore();
}
