/*
 * Draws a card that plots one value from timed samples as a smoothed line, with round time and
 * value grid marks, an optional dashed reference line and a hover readout. HistoryChart turns
 * samples into points through its value function, keeps the chosen domain and the selected point,
 * and shows either the headline or the selected value and time in its header. HistoryPlot keeps
 * the grid, labels, curve and reference in one cached image (still_), and paints only the hover
 * rule and dot over it on each paint. When data changes while an image is shown, a Still snapshot
 * is drawn on the global thread pool and swapped in by drawn(); otherwise paintEvent redraws the
 * image at once. The data_ counter versions each change, so an older background result never
 * replaces a newer image.
 */
#include "battery/HistoryChart.h"

#include "app/Prefs.h"
#include "app/Texts.h"
#include "design/Paint.h"
#include "design/Symbols.h"
#include "design/NumericText.h"
#include "design/TextLine.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QThreadPool>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>

namespace historychart {

// Pads the lowest and highest value by a fifth of their spread, at least 1: values 40 to 90 give
// pad 10 and {30, 100}; a single value 50 gives {49, 51}.
Range autoDomain(const std::vector<Point>& points)
{
    if (points.empty())
        return {-1.0, 2.0}; // lo 0 and hi 1, padded by 1
    double lo = points.front().value, hi = lo;
    for (const Point& p : points) {
        lo = std::min(lo, p.value);
        hi = std::max(hi, p.value);
    }
    const double pad = std::max((hi - lo) * 0.2, 1.0);
    return {lo - pad, hi + pad};
}

// Returns the point closest in time to the date, the earlier one on a tie; an empty list gives
// nullopt. With points at 100 and 200, date 150 picks 100.
std::optional<Point> nearest(const std::vector<Point>& points, double date)
{
    std::optional<Point> best;
    double bestDistance = 0;
    for (const Point& p : points) {
        const double d = std::fabs(p.date - date);
        if (!best || d < bestDistance || (d == bestDistance && p.date < best->date)) {
            best = p;
            bestDistance = d;
        }
    }
    return best;
}

// Chooses the smallest step in kSteps that yields at most five marks, counted on the local clock
// by shifting by utcOffset, so marks fall on round local times. Example: t0 0, t1 3600, offset 0:
// 600 gives 7 marks, 900 gives 5, so the marks are 0, 900, 1800, 2700 and 3600.
std::vector<double> timeMarks(double t0, double t1, int utcOffset)
{
    static constexpr std::array<double, 13> kSteps{60,    120,   300,   600,   900,   1800, 3600,
                                                   7200,  10800, 14400, 21600, 43200, 86400};
    // An empty, reversed or NaN span has no marks.
    if (!(t1 > t0))
        return {};
    auto count = [&](double step) {
        return std::floor((t1 + utcOffset) / step) - std::ceil((t0 + utcOffset) / step) + 1;
    };
    // A day is the fallback when even it gives more than five marks.
    double step = kSteps.back();
    for (double s : kSteps) {
        if (count(s) <= 5) {
            step = s;
            break;
        }
    }
    std::vector<double> marks;
    // Each mark is turned back into UTC with the same single offset, taken by the caller at the
    // range's start.
    for (double k = std::ceil((t0 + utcOffset) / step); k * step - utcOffset <= t1; k += 1)
        marks.push_back(k * step - utcOffset);
    return marks;
}

namespace {
// Counts the multiples of the step inside the range, edges included: {0, 100} with step 50 gives
// 3.
double markCount(Range range, double step)
{
    const double eps = step * 1e-9; // keeps a mark that sits on an edge up to rounding
    return std::floor((range.hi + eps) / step) - std::ceil((range.lo - eps) / step) + 1;
}
} // namespace

// Example: {30, 100} has span 70 and top 100 (1 mark); step 50 gives 2 marks, 25 gives 3 (50, 75,
// 100), 20 gives 4, so 25 wins.
double valueStep(Range range)
{
    const double span = range.hi - range.lo;
    // A zero, negative or NaN span falls back to step 1.
    if (!(span > 0))
        return 1;
    // The round step (1, 2, 2.5 or 5 times a power of ten) whose marks come nearest to three;
    // between two equally near, the one with more marks.
    const double top = std::pow(10.0, std::ceil(std::log10(span)));
    double best = top;
    double bestMiss = std::fabs(markCount(range, top) - 3);
    // Magnitudes go from the span's power of ten down by a thousandth, so steps range from top/2
    // to top/10000.
    for (double magnitude = top; magnitude >= top / 1000; magnitude /= 10) {
        for (double nice : {5.0, 2.5, 2.0, 1.0}) {
            const double step = nice * magnitude / 10;
            const double miss = std::fabs(markCount(range, step) - 3);
            if (miss < bestMiss || (miss == bestMiss && step < best)) {
                best = step;
                bestMiss = miss;
            }
        }
    }
    return best;
}

// Lists the multiples of valueStep inside the range, using the same rounding tolerance as
// markCount so both agree on edge marks.
std::vector<double> valueMarks(Range range)
{
    const double step = valueStep(range);
    const double eps = step * 1e-9;
    std::vector<double> marks;
    for (double k = std::ceil((range.lo - eps) / step); k * step <= range.hi + eps; k += 1)
        marks.push_back(k * step == 0 ? 0.0 : k * step);
    return marks;
}

namespace {
// An empty or reversed range becomes one of width 2·half around its middle, so Mapping never
// divides by zero; a single point at date d then spans d−60 to d+60 and sits mid-plot.
Range widened(Range r, double half)
{
    if (r.hi > r.lo)
        return r;
    const double mid = (r.lo + r.hi) / 2;
    return {mid - half, mid + half};
}
} // namespace

Mapping::Mapping(QRectF plot, Range time, Range values)
    : plot(plot), time(widened(time, 60)), values(widened(values, 1))
{
}

// Linear in both axes, with y flipped so larger values sit higher: values {0, 100} on a plot with
// bottom 110 and height 100 put 25 at y 85.
QPointF Mapping::map(double date, double value) const
{
    return {plot.left() + (date - time.lo) / (time.hi - time.lo) * plot.width(),
            plot.bottom() - (value - values.lo) / (values.hi - values.lo) * plot.height()};
}

// Inverse of map's x; a plot without width answers the range's start.
double Mapping::dateAt(qreal x) const
{
    if (plot.width() <= 0)
        return time.lo;
    return time.lo + (x - plot.left()) / plot.width() * (time.hi - time.lo);
}

// Expects points in ascending x; a step with no width gets slope 0 and is joined by a straight
// line.
QPainterPath curve(const std::vector<QPointF>& pts)
{
    QPainterPath path;
    const size_t n = pts.size();
    if (n == 0)
        return path;
    path.moveTo(pts[0]);
    if (n == 1)
        return path;
    // Secant slopes, then tangents limited so that each segment stays monotone (Steffen's method).
    std::vector<double> h(n - 1), s(n - 1), t(n);
    for (size_t i = 0; i + 1 < n; ++i) {
        h[i] = pts[i + 1].x() - pts[i].x();
        s[i] = h[i] > 0 ? (pts[i + 1].y() - pts[i].y()) / h[i] : 0.0;
    }
    auto sign = [](double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; };
    for (size_t i = 1; i + 1 < n; ++i) {
        const double hs = h[i - 1] + h[i];
        const double p = hs > 0 ? (s[i - 1] * h[i] + s[i] * h[i - 1]) / hs : 0.0;
        // Differing secant signs (a local peak or dip) give a flat tangent; equal signs give the
        // least of twice either secant and the weighted mean p.
        t[i] = (sign(s[i - 1]) + sign(s[i])) * std::min({std::fabs(s[i - 1]), std::fabs(s[i]), 0.5 * std::fabs(p)});
    }
    // End tangents come from a one-sided estimate, half of three times the end secant minus the
    // neighbouring tangent.
    t[0] = h[0] > 0 ? (3 * s[0] - t[1]) / 2 : 0.0;
    t[n - 1] = h[n - 2] > 0 ? (3 * s[n - 2] - t[n - 2]) / 2 : 0.0;
    // Two points have no interior tangent, so both ends take the secant and the segment is
    // straight.
    if (n == 2)
        t[0] = t[1] = s[0];
    // The end tangents keep the sign of their segment, or the first and last bends overshoot.
    if (sign(t[0]) != sign(s[0]))
        t[0] = 0;
    if (sign(t[n - 1]) != sign(s[n - 2]))
        t[n - 1] = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        const QPointF& a = pts[i];
        const QPointF& b = pts[i + 1];
        if (h[i] <= 0) {
            path.lineTo(b);
            continue;
        }
        const double d = h[i] / 3;
        // Control points a third of the step along each tangent turn the Hermite segment into the
        // equivalent cubic Bézier.
        path.cubicTo(a.x() + d, a.y() + d * t[i], b.x() - d, b.y() - d * t[i + 1], b.x(), b.y());
    }
    return path;
}

} // namespace historychart

using namespace historychart;

namespace {

QFont axisFont() { return design::captionFont(); }
constexpr qreal kGridOpacity = 0.15;
constexpr qreal kAxisGap = 6;
const qreal kPointDiameter = std::sqrt(70.0); // a point mark of symbol size 70 (its area)

// Seconds east of UTC for local time at that instant, used to put time marks on the local clock.
int utcOffsetAt(double date)
{
    return QDateTime::fromSecsSinceEpoch(qint64(std::floor(date))).offsetFromUtc();
}

// Uses the fewest decimals, up to three, that write the step exactly, so all labels on an axis
// match: 25 needs 0, 2.5 needs 1, 0.25 needs 2.
QString valueLabel(double v, double step, const QLocale& locale)
{
    int decimals = 0;
    while (decimals < 3 && std::fabs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-6)
        ++decimals;
    return locale.toString(v, 'f', decimals);
}

// Local wall-clock time of the instant in the locale's short format.
QString timeLabel(double date, const QLocale& locale)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(qint64(std::floor(date)));
    return locale.toString(at.time(), QLocale::ShortFormat);
}

// Room on the right for the widest value label and below for the time labels.
QRectF plotRect(QSizeF size, Range y, const QFont& font, const QLocale& locale)
{
    const QFontMetricsF fm(font);
    const double step = valueStep(y);
    qreal labels = 0;
    for (double v : valueMarks(y))
        labels = std::max(labels, fm.horizontalAdvance(valueLabel(v, step, locale)));
    const qreal top = fm.height() / 2; // half a label above the top mark
    // Width loses the widest value label plus the gap, never going below 0; height loses half a
    // label above and a full label plus 4 px below for the time labels.
    return QRectF(0, top, std::max<qreal>(0, size.width() - labels - kAxisGap), size.height() - top - fm.height() - 4);
}

// The time range runs from the first to the last point; the hover overlay and the background
// drawing both map through here, so the rule lines up with the cached curve.
Mapping mappingOf(QSizeF size, const std::vector<Point>& pts, Range values, const QFont& font, const QLocale& locale)
{
    const Range time = pts.empty() ? Range{0, 0} : Range{pts.front().date, pts.back().date};
    return Mapping(plotRect(size, values, font, locale), time, values);
}

} // namespace

// ---- HistoryChart

HistoryChart::HistoryChart(QString title, QString headline, QString symbol, SystemColor color,
                           std::vector<Sample> samples, Value value, Format format, std::optional<Range> domain,
                           std::optional<Reference> reference, bool area, QWidget* parent)
    : Card(14, parent), headline_(std::move(headline)), color_(color), valueOf_(std::move(value)),
      format_(std::move(format)), domain_(domain), reference_(std::move(reference)), area_(area)
{
    // Header: title and value on the left; on the right the symbol, or the selected point's time
    // instead of it while one is selected.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto* caption = new TextLine(std::move(title), design::calloutFont(), TextLine::Tone::secondary);
    caption->setMinimumScale(0.8);
    texts->addWidget(caption);
    value_ = new NumericText(design::valueFont(22));
    texts->addWidget(value_);
    header->addLayout(texts, 1);
    symbol_ = new SymbolView(std::move(symbol), 15, SymbolWeight::medium);
    header->addWidget(symbol_, 0, Qt::AlignTop | Qt::AlignRight);
    time_ = new TextLine(QString(), design::calloutFont(), TextLine::Tone::secondary);
    time_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    time_->hide();
    header->addWidget(time_, 0, Qt::AlignTop | Qt::AlignRight);
    addLayout(header);

    plot_ = new HistoryPlot(this);
    addWidget(plot_);

    // Fills points_ and the header from the first samples.
    setContent(std::move(samples), headline_, reference_);
}

QColor HistoryChart::color() const { return systemColor(color_, this); }

// A fixed domain wins; otherwise the domain follows the current points.
Range HistoryChart::yDomain() const { return domain_ ? *domain_ : autoDomain(points_); }

// Samples for which the value function gives nothing are dropped. Only a change in points or
// reference redraws the plot; a new headline alone just refreshes the header.
void HistoryChart::setContent(std::vector<Sample> samples, QString headline, std::optional<Reference> reference)
{
    std::vector<Point> points;
    points.reserve(samples.size());
    for (const Sample& s : samples) {
        if (const auto v = valueOf_(s))
            points.push_back({s.date, *v});
    }
    const bool plotChanged = points != points_ || reference != reference_;
    points_ = std::move(points);
    reference_ = std::move(reference);
    headline_ = std::move(headline);
    if (plotChanged) {
        // The selection is found again from the remembered date, so a hovering pointer stays on
        // the nearest new point.
        selectedPoint_ = selected_ ? nearest(points_, *selected_) : std::nullopt;
        plot_->dataChanged();
    }
    syncHeader();
}

// The raw date is kept for setContent; when the nearest point stays the same nothing is redrawn,
// so small mouse moves are cheap.
void HistoryChart::setSelected(std::optional<double> date)
{
    selected_ = date;
    const auto point = date && !points_.empty() ? nearest(points_, *date) : std::nullopt;
    if (point == selectedPoint_)
        return;
    const auto previous = selectedPoint_;
    selectedPoint_ = point;
    syncHeader();
    plot_->selectionMoved(previous, point);
}

// Shows the selected value when one is picked, else the headline.
QString HistoryChart::valueText() const { return selectedPoint_ ? format_(selectedPoint_->value) : headline_; }

QString HistoryChart::timeText(double date) { return timeLabel(date, Locale::ui()); }

void HistoryChart::syncHeader()
{
    value_->setText(valueText());
    symbol_->setColor(color_);
    symbol_->setVisible(!selectedPoint_);
    time_->setVisible(bool(selectedPoint_));
    if (selectedPoint_) {
        time_->setText(timeText(selectedPoint_->date));
        // The time label is fixed at its natural size, so the value column gets the rest of the
        // row.
        time_->setFixedSize(time_->sizeHint());
    }
}

// ---- HistoryPlot

HistoryPlot::HistoryPlot(HistoryChart* chart) : QWidget(chart), chart_(chart)
{
    // A finished background drawing goes to drawn(); mouse tracking lets hovering move the
    // selection without a press.
    connect(&drawing_, &QFutureWatcher<QImage>::finished, this, &HistoryPlot::drawn);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(HistoryChart::kPlotHeight));
}

QSize HistoryPlot::sizeHint() const { return {272, int(HistoryChart::kPlotHeight)}; }

QSize HistoryPlot::minimumSizeHint() const { return {120, int(HistoryChart::kPlotHeight)}; }

// Since the cached image covers everything else, only the strips under the old and new rule need
// repainting.
void HistoryPlot::selectionMoved(const std::optional<Point>& from, const std::optional<Point>& to)
{
    if (!showsChart())
        return;
    // Only the strips of the old and the new rule are drawn again.
    const Mapping m = mapping();
    for (const auto& p : {from, to}) {
        if (!p)
            continue;
        const qreal x = m.map(p->date, p->value).x();
        // Half a dot plus 2 px each side, and the strip extends beyond the plot's top and bottom
        // so a dot on either edge is repainted whole.
        const qreal half = kPointDiameter / 2 + 2;
        update(QRectF(x - half, m.plot.top() - half, 2 * half, m.plot.height() + 2 * half).toAlignedRect());
    }
}

// Drops the image so the next paint redraws it with the new colours or fonts; bumping data_ means
// a background result still in flight is older and gets refused.
void HistoryPlot::invalidate()
{
    still_ = QImage();
    ++data_;
    update();
}

// With no image yet, a hidden plot or the empty view, the image is just dropped and the next paint
// draws it at once; otherwise the old image stays up while a new one is drawn in the background.
void HistoryPlot::dataChanged()
{
    ++data_;
    // The image on screen stays until its successor is drawn; one not shown is drawn when it is.
    if (still_.isNull() || !isVisible() || !showsChart()) {
        still_ = QImage();
        update();
        return;
    }
    startDrawing();
}

// One job at a time. The snapshot, taken at the shown image's pixel ratio, carries copies of
// everything the drawing needs, so the worker reads no widget state.
void HistoryPlot::startDrawing()
{
    if (drawing_.isRunning())
        return; // drawn() starts the next one
    auto job = std::make_shared<QPromise<QImage>>();
    drawing_.setFuture(job->future());
    const Still s = still(still_.devicePixelRatio());
    drawingData_ = s.data;
    ++stillPaints_;
    QThreadPool::globalInstance()->start([job, s] {
        job->start();
        job->addResult(draw(s));
        job->finish();
    });
}

// An image is accepted only if its version is newer than the one shown and it still matches the
// cached image's size and pixel ratio.
void HistoryPlot::drawn()
{
    const QImage image = drawing_.result();
    // Taken unless a paint already drew newer data at once, or at another size.
    if (drawingData_ > stillData_ && !still_.isNull() && image.size() == still_.size() &&
        image.devicePixelRatio() == still_.devicePixelRatio()) {
        still_ = image;
        stillData_ = drawingData_;
        update();
    }
    // Another job starts only while an image exists and the plot is visible and shows the chart.
    if (stillPending() && !still_.isNull() && isVisible() && showsChart())
        startDrawing();
}

void HistoryPlot::changeEvent(QEvent* e)
{
    // Colours and fonts are baked into the cached image, so palette and font changes force a
    // redraw.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::FontChange)
        invalidate();
    QWidget::changeEvent(e);
}

Mapping HistoryPlot::mapping() const
{
    return mappingOf(size(), chart_->points(), chart_->yDomain(), axisFont(), Locale::ui());
}

// Copies the chart's current points, domain, reference, colours, fonts and locale into a value the
// thread pool can draw from; data tags its version.
HistoryPlot::Still HistoryPlot::still(qreal dpr) const
{
    Still s;
    s.size = size();
    s.dpr = dpr;
    s.points = chart_->points();
    s.values = chart_->yDomain();
    s.reference = chart_->reference();
    s.area = chart_->area();
    s.color = chart_->color();
    s.secondary = secondaryColor(this);
    s.axisFont = axisFont();
    s.labelFont = design::subheadlineFont();
    s.locale = Locale::ui();
    s.data = data_;
    return s;
}

QImage HistoryPlot::draw(const Still& s)
{
    // Sized in device pixels (logical size times ratio) and transparent, so the card's background
    // shows through.
    QImage image(s.size * s.dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(s.dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintStill(p, s);
    return image;
}

void HistoryPlot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!showsChart()) {
        paintEmpty(p);
        return;
    }
    const qreal dpr = p.device()->devicePixelRatioF();
    // A missing image, or one made at another size or pixel ratio (after a resize or a move to
    // another screen), is redrawn here at once.
    if (still_.isNull() || still_.devicePixelRatio() != dpr || still_.size() != size() * dpr) {
        still_ = draw(still(dpr));
        stillData_ = data_;
        ++stillPaints_;
    }
    p.drawImage(QPointF(0, 0), still_);

    // The hover rule and dot are drawn over the cached image on every paint and never cached.
    const auto selected = chart_->selectedPoint();
    if (!selected)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    const Mapping m = mapping();
    const QPointF at = m.map(selected->date, selected->value);
    p.setPen(QPen(withAlpha(secondaryColor(this), 0.5), 1));
    p.drawLine(QPointF(at.x(), m.plot.top()), QPointF(at.x(), m.plot.bottom()));
    p.setPen(Qt::NoPen);
    p.setBrush(chart_->color());
    p.drawEllipse(at, kPointDiameter / 2, kPointDiameter / 2);
}

// Paints in order: time grid and labels, value grid and labels, curve with optional area, then the
// reference line, so the reference sits on top.
void HistoryPlot::paintStill(QPainter& p, const Still& s)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Mapping m = mappingOf(s.size, s.points, s.values, s.axisFont, s.locale);
    const QColor& secondary = s.secondary;
    const QColor grid = withAlpha(secondary, kGridOpacity);
    const QFontMetricsF fm(s.axisFont);
    p.setFont(s.axisFont);

    // Time marks: grid lines and hour:minute labels, each at its natural width, kept inside.
    for (double t : timeMarks(m.time.lo, m.time.hi, utcOffsetAt(m.time.lo))) {
        const qreal x = m.map(t, m.values.lo).x();
        p.setPen(QPen(grid, 1));
        p.drawLine(QPointF(x, m.plot.top()), QPointF(x, m.plot.bottom()));
        const QString label = timeLabel(t, s.locale);
        const qreal w = fm.horizontalAdvance(label);
        // Each label is centred on its mark but kept from starting left of 0 or ending past the
        // plot's right edge; wider than the plot, it starts at 0.
        const qreal left = std::clamp(x - w / 2, 0.0, std::max(0.0, m.plot.right() - w));
        p.setPen(secondary);
        p.drawText(QRectF(left, m.plot.bottom() + 4, w + 1, fm.height()), Qt::AlignLeft | Qt::AlignTop, label);
    }

    // Value marks on the right.
    const double step = valueStep(m.values);
    for (double v : valueMarks(m.values)) {
        // Only y is used here, so any date serves.
        const qreal y = m.map(m.time.lo, v).y();
        p.setPen(QPen(grid, 1));
        p.drawLine(QPointF(m.plot.left(), y), QPointF(m.plot.right(), y));
        p.setPen(secondary);
        p.drawText(QRectF(m.plot.right() + kAxisGap, y - fm.height() / 2, s.size.width() - m.plot.right(), fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, valueLabel(v, step, s.locale));
    }

    std::vector<QPointF> pixels;
    pixels.reserve(s.points.size());
    for (const Point& pt : s.points)
        pixels.push_back(m.map(pt.date, pt.value));
    const QPainterPath line = curve(pixels);
    p.save();
    // The clip reaches 2 px past the plot so the 2 px stroke is not cut at the edges while
    // overshoot stays inside.
    p.setClipRect(m.plot.adjusted(-2, -2, 2, 2));
    if (s.area) {
        QPainterPath area = line;
        // The area closes down to the plot's bottom under the last and first points and fades from
        // 18% colour at the top to clear at the bottom.
        area.lineTo(pixels.back().x(), m.plot.bottom());
        area.lineTo(pixels.front().x(), m.plot.bottom());
        area.closeSubpath();
        QLinearGradient fill(0, m.plot.top(), 0, m.plot.bottom());
        fill.setColorAt(0, withAlpha(s.color, 0.18));
        fill.setColorAt(1, withAlpha(s.color, 0.0));
        p.fillPath(area, fill);
    }
    p.strokePath(line, QPen(s.color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.restore();

    if (const auto& ref = s.reference) {
        const qreal y = m.map(m.time.lo, ref->value).y();
        QPen dashed(withAlpha(secondary, 0.6), 1);
        dashed.setDashPattern({4, 4}); // in units of the pen width, which is 1
        p.setPen(dashed);
        p.drawLine(QPointF(m.plot.left(), y), QPointF(m.plot.right(), y));
        const QFontMetricsF sfm(s.labelFont);
        p.setFont(s.labelFont);
        p.setPen(secondary);
        // The label sits 2 px above the dashed line, moved down to the top edge if it would leave
        // the plot.
        const qreal top = std::max<qreal>(0, y - 2 - sfm.height());
        p.drawText(QRectF(m.plot.left() + 2, top, m.plot.width() - 2, sfm.height()), Qt::AlignLeft | Qt::AlignBottom,
                   ref->label);
    }
}

// Centres the symbol, the title and the wrapped description as one block; the description's height
// is measured wrapped to the box width inside a tall box.
void HistoryPlot::paintEmpty(QPainter& p) const
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QString title = Texts::tr("Veri toplanıyor");
    const QString description = Texts::tr("Grafik birkaç dakika içinde dolacak.");
    const QFont titleFont = design::title3Font(QFont::DemiBold);
    const QFont bodyFont = design::calloutFont();
    const qreal symbolSide = 28, gap = 6;
    const QRectF box(8, 0, width() - 16, 0);
    const qreal bodyHeight =
        QFontMetricsF(bodyFont).boundingRect(box.adjusted(0, 0, 0, 1000), Qt::AlignHCenter | Qt::TextWordWrap, description)
            .height();
    const qreal titleHeight = QFontMetricsF(titleFont).height();
    const qreal total = symbolSide + gap + titleHeight + gap / 2 + bodyHeight;
    qreal y = std::max<qreal>(0, (height() - total) / 2);
    const QColor secondary = secondaryColor(this);
    Symbols::draw(p, "chart.xyaxis.line", QRectF(width() / 2.0 - symbolSide / 2, y, symbolSide, symbolSide), secondary,
                  SymbolWeight::medium);
    y += symbolSide + gap;
    p.setPen(primaryColor(this));
    design::drawLine(p, QRectF(box.left(), y, box.width(), titleHeight), title, titleFont, 0.8, Qt::AlignCenter);
    y += titleHeight + gap / 2;
    p.setFont(bodyFont);
    p.setPen(secondary);
    p.drawText(QRectF(box.left(), y, box.width(), bodyHeight + 1), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               description);
}

// A pointer left or right of the plot clears the selection; inside, the date under it picks the
// nearest point.
void HistoryPlot::point(const QPointF& pos)
{
    if (!showsChart())
        return;
    const Mapping m = mapping();
    if (pos.x() < m.plot.left() || pos.x() > m.plot.right()) {
        chart_->setSelected(std::nullopt);
        return;
    }
    chart_->setSelected(m.dateAt(pos.x()));
}

void HistoryPlot::mouseMoveEvent(QMouseEvent* e) { point(e->position()); }

void HistoryPlot::mousePressEvent(QMouseEvent* e) { point(e->position()); }

// Leaving the plot clears the selection, which hides the rule and puts the headline back.
void HistoryPlot::leaveEvent(QEvent*) { chart_->setSelected(std::nullopt); }
