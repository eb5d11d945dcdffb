/*
 * Draws a row of equal-width capsule segments, filled with the accent where selected, and turns
 * taps and arrow keys into calls to the select callback. It never changes selected_ itself: the
 * owner hands the new state back through setSelected. Invisible child Segment widgets, one per
 * title, exist only for keyboard focus and accessibility. They ignore the mouse and forward arrow
 * keys to step. syncSegments matches their count, geometry and focus policy to titles_ and
 * selected_ after each resize, title change and selection change. selected_ may be shorter than
 * titles_; each lookup treats a missing entry as unselected.
 */
#include "design/SegmentedChoice.h"

#include "design/Accessibility.h"
#include "design/Paint.h"
#include "design/Shapes.h"
#include "design/Theme.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
// Inset of the segments from the row's capsule.
constexpr qreal kPadding = 2;
// Space between neighbouring segments.
constexpr qreal kGap = 2;
constexpr qreal kMinSegmentHeight = 24;
QFont segmentFont() { return design::calloutFont(QFont::Medium); }

class Segment : public QWidget {
public:
    Segment(std::function<void(int)> step, QWidget* parent) : QWidget(parent), step_(std::move(step))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents); // the row takes the taps
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Left and Up step back, Right and Down step forward. Other keys go to QWidget, so that
        // Tab and the rest still reach the parent.
        if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Up)
            step_(-1);
        else if (e->key() == Qt::Key_Right || e->key() == Qt::Key_Down)
            step_(1);
        else
            QWidget::keyPressEvent(e);
    }
private:
    std::function<void(int)> step_;
};
} // namespace

SegmentedChoiceView::SegmentedChoiceView(QStringList titles, std::vector<bool> selected, qreal maxWidth,
                                         std::function<void(int)> select, QWidget* parent)
    : QWidget(parent), titles_(std::move(titles)), selected_(std::move(selected)), select_(std::move(select))
{
    // The fractional limit is floored, so the row never exceeds it.
    setMaximumWidth(int(std::floor(maxWidth)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is fixed at the hint; setTitles recomputes it.
    setFixedHeight(sizeHint().height());
    design::a11y::describe(this, {.role = QAccessible::Grouping});
    syncSegments();
    followTheme(this);
}

QWidget* SegmentedChoiceView::segment(int index) const
{
    return index >= 0 && size_t(index) < segments_.size() ? segments_[size_t(index)] : nullptr;
}

void SegmentedChoiceView::syncSegments()
{
    while (segments_.size() < size_t(titles_.size())) {
        // Adds a segment for each title that has none yet.
        auto* s = new Segment([this](int d) { step(d); }, this);
        const int i = int(segments_.size());
        // Name and checked state are looked up live by index and guarded, because the titles can
        // shrink while a segment still awaits its deferred deletion.
        design::a11y::describe(s, {.role = QAccessible::RadioButton,
                                   .name = [this, i] { return i < titles_.size() ? titles_[i] : QString(); },
                                   .checked = [this, i] { return size_t(i) < selected_.size() && selected_[size_t(i)]; },
                                   .activate = [this, i] { choose(i); }, .owner = this});
        // The ring goes round the whole row: the selected segment is filled with the accent.
        design::a11y::ringOutside(s, [this](qreal outset) {
            return capsule(QRectF(rect()).adjusted(-outset, -outset, outset, outset));
        }, this);
        segments_.push_back(s);
        s->show();
    }
    while (segments_.size() > size_t(titles_.size())) {
        // Later: an arrow press in this very segment may have led here.
        segments_.back()->hide();
        segments_.back()->deleteLater();
        segments_.pop_back();
    }
    bool anySelected = false;
    for (bool on : selected_)
        anySelected = anySelected || on;
    bool hadFocus = false;
    for (size_t i = 0; i < segments_.size(); ++i) {
        QWidget* s = segments_[i];
        hadFocus = hadFocus || s->hasFocus();
        const bool on = i < selected_.size() && selected_[i];
        // One tab stop for the row: the selected segment, or the first while none is.
        s->setFocusPolicy(on || (!anySelected && i == 0) ? Qt::TabFocus : Qt::NoFocus);
        // Each segment's invisible geometry matches the capsule drawn for its index.
        s->setGeometry(segmentRect(int(i)).toAlignedRect());
    }
    // If a segment held focus, focus moves to the selected one, so focus follows a selection made
    // with the arrows. If several are selected, the last one gets it.
    if (hadFocus)
        for (size_t i = 0; i < segments_.size(); ++i)
            if (i < selected_.size() && selected_[i])
                segments_[i]->setFocus(Qt::OtherFocusReason);
}

void SegmentedChoiceView::choose(int index)
{
    // Out-of-range indices and taps on a disabled row are ignored, and so is choosing a segment
    // that is already selected.
    if (index < 0 || index >= titles_.size() || !isEnabled())
        return;
    if (!(size_t(index) < selected_.size() && selected_[size_t(index)]) && select_)
        select_(index);
}

void SegmentedChoiceView::step(int delta)
{
    // current ends as the last selected index. With none, any step chooses the first segment.
    int current = -1;
    for (size_t i = 0; i < selected_.size(); ++i)
        if (selected_[i])
            current = int(i);
    const int n = int(titles_.size());
    if (n == 0)
        return;
    // There is no wrap-around: with 3 titles and the last selected, +1 clamps 3 back to 2, and
    // choose ignores it as already selected.
    choose(current < 0 ? 0 : std::clamp(current + delta, 0, n - 1));
}

void SegmentedChoiceView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    syncSegments();
}

void SegmentedChoiceView::setTitles(const QStringList& titles)
{
    if (titles == titles_)
        return;
    titles_ = titles;
    setFixedHeight(sizeHint().height());
    syncSegments();
    updateGeometry();
    update();
}

void SegmentedChoiceView::setSelected(std::vector<bool> selected)
{
    if (selected == selected_)
        return; // a sync that changed nothing repaints nothing
    // The old selection is kept so that each segment whose state flipped can be announced after
    // syncSegments has moved focus.
    const std::vector<bool> was = std::exchange(selected_, std::move(selected));
    syncSegments();
    update();
    for (size_t i = 0; i < segments_.size(); ++i) {
        const bool before = i < was.size() && was[i], now = i < selected_.size() && selected_[i];
        if (before != now) {
            QAccessible::State changed;
            changed.checked = true;
            design::a11y::announceState(segments_[i], changed);
        }
    }
}

QSize SegmentedChoiceView::sizeHint() const
{
    const QFontMetricsF fm(segmentFont());
    qreal widest = 0;
    for (const QString& t : titles_)
        widest = std::max(widest, fm.horizontalAdvance(t) + 16);
    const qreal n = titles_.size();
    // Three titles whose widest needs 60 give 2 + 3*60 + 2*2 + 2 = 190, capped at the maximum
    // width.
    const qreal w = 2 * kPadding + n * widest + std::max<qreal>(0, n - 1) * kGap;
    return {int(std::ceil(std::min<qreal>(w, maximumWidth()))),
            int(std::ceil(2 * kPadding + std::max(kMinSegmentHeight, fm.height())))};
}

// The minimum width is just the padding, so the titles shrink and then truncate before the row
// refuses to narrow.
QSize SegmentedChoiceView::minimumSizeHint() const { return {int(2 * kPadding), sizeHint().height()}; }

QRectF SegmentedChoiceView::segmentRect(int index) const
{
    const int n = int(titles_.size());
    if (index < 0 || index >= n)
        return {};
    // Segments share what padding and gaps leave: at width 190 with 3 titles, each is (190 - 4 -
    // 4) / 3 = 60.67 wide, and segment 1 starts at 2 + 62.67 = 64.67.
    const qreal w = std::max<qreal>(0, (width() - 2 * kPadding - kGap * (n - 1)) / n);
    return QRectF(kPadding + index * (w + kGap), kPadding, w, height() - 2 * kPadding);
}

int SegmentedChoiceView::segmentAt(const QPointF& pos) const
{
    for (int i = 0; i < titles_.size(); ++i)
        if (segmentRect(i).contains(pos))
            return i;
    // Points in the padding or the gaps belong to no segment.
    return -1;
}

void SegmentedChoiceView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A disabled row draws everything at half opacity.
    if (!isEnabled())
        p.setOpacity(0.5);
    design::fillShape(p, capsule(QRectF(rect())), primaryColor(this, 0.08));
    const QColor accent = kvmAccent(this);
    for (int i = 0; i < titles_.size(); ++i) {
        const QRectF r = segmentRect(i);
        const bool on = i < int(selected_.size()) && selected_[size_t(i)];
        if (on)
            design::fillShape(p, capsule(r), accent);
        p.setPen(on ? QColor(Qt::white) : primaryColor(this));
        // A title shrinks to 70% of its size before an ellipsis cuts it, inside 6 points of side
        // padding.
        design::drawLine(p, r.adjusted(6, 0, -6, 0), titles_[i], segmentFont(), 0.7, Qt::AlignCenter);
    }
}

void SegmentedChoiceView::mousePressEvent(QMouseEvent* e)
{
    // The press remembers its segment; the release must come in that same segment to count as a
    // tap.
    pressed_ = e->button() == Qt::LeftButton ? segmentAt(e->position()) : -1;
}

void SegmentedChoiceView::mouseReleaseEvent(QMouseEvent* e)
{
    const int i = segmentAt(e->position());
    const bool tap = e->button() == Qt::LeftButton && i >= 0 && i == pressed_;
    pressed_ = -1;
    // The highlighted segment does nothing: the selection is the one the row was built with.
    if (tap && !(i < int(selected_.size()) && selected_[size_t(i)]) && select_)
        select_(i);
}
