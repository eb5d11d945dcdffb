/*
 * Draws three animated power gauges: a ring and a capsule bar for the charge level, each with a
 * mark at the charge limit, and a split bar that shows how the system's draw divides between
 * adapter and battery, with a header and a legend. Each widget keeps its last readings, and its
 * setValues skips unchanged input; otherwise it moves a Spring's target, and the spring's moved
 * signal repaints. Paint reads the spring's current value, not the stored reading, so the fill
 * eases toward each new value. Before retargeting, setValues sets the spring's resolution to one
 * device pixel of the drawn length, in the spring's own units. A limit above 99 draws no mark on
 * either battery gauge.
 */
#include "design/Gauges.h"

#include "app/Prefs.h"
#include "app/Texts.h"
#include "design/Accessibility.h"
#include "design/Paint.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {
constexpr double kGaugeResponse = 0.5;
// Non-finite readings (NaN, infinity) become 0 and others are clamped, so 130 draws as 100 and -5
// as 0.
double clampPercent(double p) { return std::isfinite(p) ? std::clamp(p, 0.0, 100.0) : 0.0; }
} // namespace

// ---- BatteryRing

BatteryRing::BatteryRing(int percent, int limit, Tint tint, qreal size, qreal lineWidth, QWidget* parent)
    : QWidget(parent), percent_(percent), limit_(limit), tint_(std::move(tint)), size_(size), lineWidth_(lineWidth),
      spring_(kGaugeResponse)
{
    // One element, labelled as the bar is.
    design::a11y::describe(this, {.role = QAccessible::ProgressBar});
    // The ring borrows the bar's label, so both gauges read the same to assistive tools.
    setAccessibleName(BatteryBar::accessibilityLabel(percent_, limit_));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    spring_.drawnBy(this);
    connect(&spring_, &Spring::moved, this, qOverload<>(&QWidget::update));
    spring_.setTarget(percent_);
    followTheme(this);
}

void BatteryRing::setValues(int percent, int limit)
{
    if (percent == percent_ && limit == limit_)
        return; // a re-read that changed nothing repaints nothing
    setAccessibleName(BatteryBar::accessibilityLabel(percent, limit));
    percent_ = percent;
    limit_ = limit;
    // A device pixel along the ring, in percent.
    spring_.setResolution(100.0 / std::max(1.0, 2 * M_PI * radius() * devicePixelRatioF()));
    spring_.setTarget(percent_);
    update();
}

void BatteryRing::setTint(const Tint& tint)
{
    if (tint == tint_)
        return;
    tint_ = tint;
    update();
}

// For example, 45 gives 0.45 and 120 gives 1.
double BatteryRing::arcFraction(int percent) { return clampPercent(percent) / 100.0; }

// The stroke is centred on the circle of the square's side, so it reaches half a stroke (and
// the limit mark 1.5 more) past the square; the widget leaves room for that around it.
QSize BatteryRing::sizeHint() const
{
    // For example, size 40 and line width 4 give ceil(47), a 47 by 47 square.
    const int side = int(std::ceil(size_ + lineWidth_ + 3));
    return {side, side};
}

QPointF BatteryRing::centre() const { return QRectF(rect()).center(); }

std::optional<QPointF> BatteryRing::limitMarkCentre() const
{
    // A limit of 100 or more has nothing to mark; paint uses the same test.
    if (limit_ > 99)
        return std::nullopt;
    // The y axis points down, hence the minus on the cosine. Limit 25 gives a = π/2, so the mark
    // sits at centre + (r, 0), three o'clock.
    const double a = limit_ / 100.0 * 2 * M_PI; // clockwise from twelve o'clock
    return centre() + QPointF(radius() * std::sin(a), -radius() * std::cos(a));
}

void BatteryRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = centre();
    const QRectF ring(c.x() - radius(), c.y() - radius(), 2 * radius(), 2 * radius());
    p.setBrush(Qt::NoBrush);
    // The track is the same on every paint: drawn once, copied after.
    const QColor track = primaryColor(this, 0.12);
    const qreal reach = lineWidth_ / 2 + 1;
    // The key holds radius, width and track colour, so a resize or theme change makes a new
    // picture instead of reusing an old one.
    design::paintCached(p, ring.adjusted(-reach, -reach, reach, reach),
                        QStringLiteral("ring track|%1|%2|%3").arg(radius()).arg(lineWidth_).arg(track.rgba64(), 0, 16),
                        [&](QPainter& q) {
                            q.setPen(QPen(track, lineWidth_, Qt::SolidLine, Qt::FlatCap));
                            q.drawEllipse(ring);
                        });
    // The spring's value, not percent_, so the arc grows or shrinks smoothly after setValues.
    const double f = clampPercent(spring_.current()) / 100.0;
    if (f > 0) {
        p.setPen(QPen(tint_.resolve(this, Tint::accent()), lineWidth_, Qt::SolidLine, Qt::RoundCap));
        // Qt angles are in sixteenths of a degree: 90*16 starts at twelve o'clock and a negative
        // span runs clockwise, so f = 0.5 gives -2880, the right half of the circle.
        p.drawArc(ring, 90 * 16, -int(std::lround(f * 360 * 16)));
    }
    if (limit_ <= 99) {
        p.save();
        p.translate(c);
        // The mark is built at twelve o'clock and rotated clockwise into place; limit 80 turns it
        // 288°.
        p.rotate(limit_ / 100.0 * 360);
        const qreal h = lineWidth_ + 3;
        // The mark is 1.5 wide and three longer than the stroke, centred on the ring line, so it
        // shows 1.5 past each side of the stroke.
        p.fillPath(capsule(QRectF(-0.75, -radius() - h / 2, 1.5, h)), primaryColor(this, 0.7));
        p.restore();
    }
}

// ---- BatteryBar

BatteryBar::BatteryBar(int percent, int limit, Tint tint, qreal height, QWidget* parent)
    : QWidget(parent), percent_(percent), limit_(limit), tint_(std::move(tint)), height_(height), spring_(kGaugeResponse)
{
    // Eight more than the bar's height, the same value that sizeHint and paint use.
    setFixedHeight(int(std::ceil(height_ + 8)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    design::a11y::describe(this, {.role = QAccessible::ProgressBar});
    setAccessibleName(accessibilityLabel(percent_, limit_));
    spring_.drawnBy(this);
    connect(&spring_, &Spring::moved, this, qOverload<>(&QWidget::update));
    spring_.setTarget(percent_);
    followTheme(this);
}

void BatteryBar::setValues(int percent, int limit)
{
    if (percent == percent_ && limit == limit_)
        return;
    percent_ = percent;
    limit_ = limit;
    setAccessibleName(accessibilityLabel(percent_, limit_));
    // Here the drawn length is the width, so a 200-pixel bar at ratio 1 gives a resolution of 0.5
    // percent.
    spring_.setResolution(100.0 / std::max(1.0, width() * devicePixelRatioF()));
    spring_.setTarget(percent_);
    update();
}

void BatteryBar::setTint(const Tint& tint)
{
    if (tint == tint_)
        return;
    tint_ = tint;
    update();
}

qreal BatteryBar::chargeWidth(double percent, qreal w, qreal height)
{
    // A reading outside 0-100 still draws inside the track.
    return std::min(std::max(height, w * clampPercent(percent) / 100.0), std::max<qreal>(w, 0));
}

std::optional<qreal> BatteryBar::limitMarkLeft(int limit, qreal w)
{
    if (limit > 99)
        return std::nullopt;
    // The 2-wide mark is centred on the limit: limit 80 on w 200 puts its left edge at 159.
    return w * limit / 100.0 - 1;
}

QString BatteryBar::accessibilityLabel(int percent, int limit)
{
    return Texts::tr("Pil yüzde %1, şarj sınırı yüzde %2", percent, limit);
}

QSize BatteryBar::sizeHint() const { return {200, int(std::ceil(height_ + 8))}; }

void BatteryBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height_ + 8;
    p.fillPath(capsule(QRectF(0, 0, w, h)), primaryColor(this, 0.1));
    p.fillPath(capsule(QRectF(0, 0, drawnChargeWidth(), h)), tint_.resolve(this, Tint::accent()));
    if (const auto left = limitMarkLeft(limit_, w))
        p.fillPath(capsule(QRectF(*left, 0, 2, h)), primaryColor(this));
}

// ---- PowerSplitBar

namespace {
constexpr qreal kBarHeight = 8;
constexpr qreal kRowSpacing = 6;
QFont rowFont(QFont::Weight weight = QFont::Normal) { return design::calloutFont(weight); }
// One text row, rounded up, used for both the header and the legend.
qreal rowHeight() { return std::ceil(QFontMetricsF(rowFont()).height()); }
} // namespace

PowerSplitBar::PowerSplitBar(double adapter, double battery, double system, QWidget* parent)
    : QWidget(parent), adapter_(adapter), battery_(battery), system_(system), share_(kGaugeResponse)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Two text rows, two spacings and the bar, from sizeHint.
    setFixedHeight(sizeHint().height());
    share_.drawnBy(this);
    connect(&share_, &Spring::moved, this, qOverload<>(&QWidget::update));
    // The members already equal the arguments, but hasValues_ is still false, so this first call
    // goes through and sets the spring.
    setValues(adapter, battery, system);
    followTheme(this);
}

void PowerSplitBar::setValues(double adapter, double battery, double system)
{
    // Equal readings are skipped only after the first values have been set.
    if (adapter == adapter_ && battery == battery_ && system == system_ && hasValues_)
        return;
    hasValues_ = true; // the first values always set the spring
    adapter_ = adapter;
    battery_ = battery;
    system_ = system;
    const Split s = split(battery_, system_);
    share_.setResolution(1.0 / std::max(1.0, width() * devicePixelRatioF()));
    // A negative adapter share counts as 0, and total is never below 0.01, so the division stays
    // finite.
    share_.setTarget(std::max(s.fromAdapter, 0.0) / s.total);
    update();
}

PowerSplitBar::Split PowerSplitBar::split(double battery, double system)
{
    // A negative battery reading is taken as the battery supplying power. Battery -5 and system 12
    // give 7 from the adapter, 5 from the battery and a total of 12. Battery +3 and system 15 give
    // 15, 0 and 15.
    const double a = battery < 0 ? system + battery : system;
    const double d = battery < 0 ? -battery : 0;
    return {a, d, std::max(std::max(a, 0.0) + d, 0.01)};
}

QString PowerSplitBar::watts(double value, const QLocale& locale) { return locale.toString(value, 'f', 1) + " W"; }

QString PowerSplitBar::consumptionText(const QLocale& locale) const { return watts(system_, locale); }

std::optional<QString> PowerSplitBar::chargingText(const QLocale& locale) const
{
    // The negated test also turns NaN away, and readings up to 0.05 W, which would print as 0.0,
    // show no text.
    if (!(battery_ > 0.05))
        return std::nullopt;
    return Texts::tr("Pile %1 W", locale.toString(battery_, 'f', 1));
}

QString PowerSplitBar::adapterLegend(const QLocale& locale) const
{
    return Texts::tr("Adaptör %1 W", locale.toString(std::max(split(battery_, system_).fromAdapter, 0.0), 'f', 1));
}

QString PowerSplitBar::batteryLegend(const QLocale& locale) const
{
    return Texts::tr("Pil %1 W", locale.toString(split(battery_, system_).fromBattery, 'f', 1));
}

PowerSplitBar::Segments PowerSplitBar::segments(double battery, double system, qreal w)
{
    const Split s = split(battery, system);
    // With w 240 and the 7/12 split, the adapter takes 140 and the battery starts at 142, after a
    // 2-pixel gap, with 98.
    const qreal adapter = s.fromAdapter > 0.05 ? w * std::max(s.fromAdapter, 0.0) / s.total : 0;
    if (!(battery < -0.05))
        return {adapter, 0, 0};
    const qreal left = adapter > 0 ? adapter + 2 : 0;
    return {adapter, left, std::max<qreal>(0, w - left)};
}

QRectF PowerSplitBar::barRect() const { return QRectF(0, rowHeight() + kRowSpacing, width(), kBarHeight); }

QSize PowerSplitBar::sizeHint() const
{
    return {240, int(rowHeight() * 2 + kRowSpacing * 2 + kBarHeight)};
}

void PowerSplitBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QLocale& locale = Locale::ui();
    const QColor accent = kvmAccent(this);
    const QColor orange = systemColor(SystemColor::orange, this);
    const qreal rh = rowHeight();

    // Header: "Mac", the consumption, and while charging the watts into the battery.
    qreal x = 0;
    p.setPen(secondaryColor(this));
    const QString mac = Texts::tr("Mac");
    design::drawLine(p, QRectF(x, 0, width(), rh), mac, rowFont());
    // The value starts eight past the end of the label.
    x += design::textWidth(rowFont(), mac) + 8;
    p.setPen(primaryColor(this));
    design::drawLine(p, QRectF(x, 0, std::max<qreal>(0, width() - x), rh), consumptionText(locale),
                     rowFont(QFont::DemiBold));
    if (const auto charging = chargingText(locale)) {
        const QColor green = systemColor(SystemColor::green, this);
        const qreal tw = design::textWidth(rowFont(), *charging);
        // The charging text is right-aligned, with its 13-point arrow 4 points to its left,
        // centred in the row.
        const qreal left = width() - tw;
        Symbols::draw(p, "arrow.down.to.line", QRectF(left - 17, (rh - 13) / 2, 13, 13), green);
        p.setPen(green);
        design::drawLine(p, QRectF(left, 0, tw + 1, rh), *charging, rowFont());
    }

    // Bar: the adapter's drawn share, then the battery's rest.
    const QRectF bar = barRect();
    const Split s = split(battery_, system_);
    // Clamped so any spring value outside 0 to 1 stays inside the bar.
    const qreal share = std::clamp(share_.current(), 0.0, 1.0);
    const qreal adapterWidth = s.fromAdapter > 0.05 ? bar.width() * share : 0;
    if (adapterWidth > 0)
        p.fillPath(capsule(QRectF(bar.left(), bar.top(), adapterWidth, bar.height())), accent);
    if (battery_ < -0.05) {
        // The orange part starts after the drawn adapter share, not the target, so it follows that
        // edge while the spring moves.
        const qreal left = adapterWidth > 0 ? adapterWidth + 2 : 0;
        if (bar.width() - left > 0)
            p.fillPath(capsule(QRectF(bar.left() + left, bar.top(), bar.width() - left, bar.height())), orange);
    }

    // Legend.
    const qreal ly = bar.bottom() + kRowSpacing;
    x = 0;
    // Each legend item is a 7-point dot, a 5-point gap and its text; the next item starts 12
    // points after the text.
    for (const auto& [color, text] : {std::pair{accent, adapterLegend(locale)}, std::pair{orange, batteryLegend(locale)}}) {
        p.fillPath(circle(QRectF(x, ly + (rh - 7) / 2, 7, 7)), color);
        x += 7 + 5;
        const qreal tw = design::textWidth(rowFont(), text);
        p.setPen(secondaryColor(this));
        design::drawLine(p, QRectF(x, ly, tw + 1, rh), text, rowFont());
        x += tw + 12;
    }
}
