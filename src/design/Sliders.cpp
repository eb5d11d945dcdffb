/*
 * Provides the level controls: ControlSlider and MiniSlider draw themselves and turn presses,
 * drags and arrow keys into levels, while ValueSlider wraps a LevelSlider of kSteps integer steps
 * and maps those steps onto the caller's range. ControlSlider and ValueSlider write each change
 * straight into a DoubleBinding and then re-read it through refresh. MiniSlider reports each level
 * through onChange and redraws only from setValue or its own drag. While a drag runs, each control
 * keeps showing the pointer's level and takes the owner's value again on release. ControlSlider's
 * drawing chases its value through a Spring.
 */
#include "design/Sliders.h"

#include "app/Texts.h"
#include "design/Accessibility.h"
#include "design/Glass.h"
#include "design/Paint.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/NumericText.h"
#include "design/TextLine.h"
#include "design/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace {
// Step for arrow keys and assistive increments on ControlSlider and MiniSlider, in value units
// rather than a share of the range; results are clamped, so 98 in 0...100 steps to 100.
constexpr double kAccessibilityStep = 5;
// The platform slider's arrow and accessibility step, as a share of its range.
constexpr double kLevelStepShare = 0.05;
// Page Up/Down and a press on the groove: a bigger move than an arrow's.
constexpr double kLevelPageShare = 0.2;

// Moves a pointer has to make before a press on the symbol stops being a tap.
constexpr qreal kTapSlop = 4;

// Right and Up raise the level, Left and Down lower it; the widget's layout direction plays no
// part.
bool isIncrement(int key) { return key == Qt::Key_Right || key == Qt::Key_Up; }
bool isDecrement(int key) { return key == Qt::Key_Left || key == Qt::Key_Down; }

} // namespace

// ---- ControlSlider

ControlSlider::ControlSlider(QString symbol, DoubleBinding value, ClosedRange range, std::function<void()> onSymbolTap,
                             qreal height, QWidget* parent)
    : QWidget((design::a11y::install(), parent)), symbol_(new SymbolReplace(symbol, this)), value_(std::move(value)),
      range_(range), onSymbolTap_(std::move(onSymbolTap)), height_(height), spring_(0.15)
{
    // height_ stays a qreal because it is also the side of the square symbol area that the press
    // and tap tests use.
    setFixedHeight(int(std::lround(height_)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus); // from the keyboard only: a drag leaves no focus ring
    // The spring learns its widget so it can snap to the target when the slider is hidden; each
    // moved signal repaints.
    spring_.drawnBy(this);
    connect(&spring_, &Spring::moved, this, qOverload<>(&QWidget::update));
    followTheme(this);
    // The ring's shape is the capsule of the slider's height, grown on every side by whatever
    // outset is passed in.
    design::a11y::ringOutside(this, [this](qreal outset) {
        return capsule(QRectF(0, 0, width(), height_).adjusted(-outset, -outset, outset, outset));
    });
    // The spring's first target jumps there at once, and the starting level is announced.
    refresh();
}

QString ControlSlider::symbol() const { return symbol_->name(); }

void ControlSlider::setSymbol(const QString& symbol)
{
    // An unchanged name returns early, so setName and a repaint happen only on a real change.
    if (symbol == symbol_->name())
        return;
    symbol_->setName(symbol);
    update();
}

// Called after every write the slider makes and by the owner after its own changes. Assistive
// technology hears the rounded level, and only when that text changes: 42.2 to 42.4 stays silent,
// while 42.4 to 42.6 announces 43.
void ControlSlider::refresh()
{
    spring_.setTarget(shownValue()); // a new target repaints as the spring moves
    const QString heard = accessibilityValue();
    if (heard != announced_) {
        announced_ = heard;
        design::a11y::announceValue(this, heard.toDouble());
    }
}

double ControlSlider::fraction(double value, ClosedRange range)
{
    const double span = range.upper - range.lower;
    // !(span > 0) also catches NaN bounds and an inverted range. Over 0...100, 42 gives 0.42, 150
    // gives 1.0 and -5 gives 0.0.
    if (!(span > 0) || !std::isfinite(value))
        return 0.0; // equal bounds draw an empty track rather than NaN
    return std::clamp((value - range.lower) / span, 0.0, 1.0);
}

// A linear map of x across w, then clamped: x 60 in a 240-wide slider over 0...100 gives 25. Any x
// past either end gives that bound, and a width of zero or less gives the lower bound.
double ControlSlider::valueAt(double x, double w, ClosedRange range)
{
    if (!(w > 0))
        return range.lower;
    return range.clamp(range.lower + (range.upper - range.lower) * (x / w));
}

// Never narrower than height_, so at low levels the fill is a full circle behind the symbol: with
// height 40 and width 240, a fraction of 0.1 would give 24 and 40 is drawn instead.
qreal ControlSlider::fillWidth() const
{
    return std::max(height_, width() * fraction(spring_.current(), range_));
}

// Measures the true fill, without the minimum: at 240 by 40, a fraction of 0.2 gives 48, which is
// more than 36, so the symbol is dark; 0.1 gives 24, so it is not.
bool ControlSlider::symbolOnFill() const { return width() * fraction(spring_.current(), range_) > 0.9 * height_; }

QSize ControlSlider::sizeHint() const { return {240, int(std::lround(height_))}; }

void ControlSlider::paintEvent(QPaintEvent*)
{
    // Catches a bound value that the owner changed without calling refresh, so a repaint still
    // aims the spring at what should be shown.
    if (spring_.target() != shownValue())
        spring_.setTarget(shownValue());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, width(), height_);
    const KVMGlass glass = kvmGlass(capsule(r), std::nullopt, false);
    glass.paintBackground(p, this);

    // fillWidth can exceed width() when the widget is narrower than it is tall, so the fill is cut
    // to the widget.
    const QRectF fill(0, 0, std::min<qreal>(fillWidth(), width()), height_);
    p.save();
    // The shadow is the fill grown by half a pixel and moved half a pixel down, painted beneath
    // the white fill.
    p.translate(0, 0.5);
    p.fillPath(capsule(fill.adjusted(-0.5, -0.5, 0.5, 0.5)), QColor(0, 0, 0, 31)); // shadow
    p.restore();
    p.fillPath(capsule(fill), Qt::white);
    glass.paintOverlay(p, this);

    const QColor symbolColor = symbolOnFill() ? QColor(0, 0, 0, 179) : secondaryColor(this);
    symbol_->paint(p, Symbols::boxFor(14, QPointF(height_ / 2, height_ / 2)), symbolColor, SymbolWeight::semibold);
}

// Every press and move lands here. Each x writes its value straight into the binding, and the
// spring follows dragValue_ through shownValue.
void ControlSlider::dragChanged(qreal x)
{
    if (!dragStart_) {
        // A press that began on the symbol belongs to the symbol's action, for the whole drag.
        if (pressX_ && *pressX_ < height_ && onSymbolTap_)
            return;
        // This is reached only when the press is off the symbol or there is no symbol action. A
        // press that stays on the symbol leaves dragStart_ empty, so every later move returns
        // early too.
        dragStart_ = value_.get();
    }
    dragValue_ = valueAt(x, width(), range_);
    value_.set(*dragValue_);
    refresh();
}

void ControlSlider::mousePressEvent(QMouseEvent* e)
{
    // The press itself sets the level, so a click on the track jumps there.
    if (e->button() != Qt::LeftButton)
        return;
    pressX_ = e->position().x();
    moved_ = false;
    dragChanged(e->position().x());
}

void ControlSlider::mouseMoveEvent(QMouseEvent* e)
{
    if (!pressX_)
        return;
    // Once the pointer has gone more than kTapSlop pixels from the press, the press can no longer
    // count as a tap, even if the pointer comes back.
    if (std::abs(e->position().x() - *pressX_) > kTapSlop)
        moved_ = true;
    dragChanged(e->position().x());
}

void ControlSlider::mouseReleaseEvent(QMouseEvent* e)
{
    if (!pressX_ || e->button() != Qt::LeftButton)
        return;
    // With height 40, a press at x 12 released at x 14, y 20 is a tap; the same press released at
    // y 45, or after a move of 5 px, is not.
    const bool tapOnSymbol = *pressX_ < height_ && !moved_ && e->position().x() < height_
        && e->position().y() >= 0 && e->position().y() <= height_;
    // The drag state is cleared before refresh, so shownValue falls back to the binding, and
    // before the tap callback, so the callback sees a slider that is not dragging.
    pressX_.reset();
    dragStart_.reset();
    dragValue_.reset();
    refresh(); // what the owner made of the drag
    if (tapOnSymbol && onSymbolTap_)
        onSymbolTap_();
}

QString ControlSlider::accessibilityValue() const { return QString::number(std::lround(value_.get())); }

void ControlSlider::accessibilitySet(double value)
{
    // Clamped, written and refreshed as a drag would be, without any drag state.
    value_.set(range_.clamp(value));
    refresh();
}

void ControlSlider::accessibilityIncrement()
{
    value_.set(range_.clamp(value_.get() + kAccessibilityStep));
    refresh();
}

void ControlSlider::accessibilityDecrement()
{
    value_.set(range_.clamp(value_.get() - kAccessibilityStep));
    refresh();
}

void ControlSlider::keyPressEvent(QKeyEvent* e)
{
    // Other keys go on to QWidget's own handling.
    if (isIncrement(e->key()))
        accessibilityIncrement();
    else if (isDecrement(e->key()))
        accessibilityDecrement();
    else
        QWidget::keyPressEvent(e);
}

// ---- MiniSlider

MiniSlider::MiniSlider(double value, std::function<void(double)> onChange, qreal knob, QWidget* parent)
    : MiniSlider(value, {0, 100}, std::move(onChange), knob, parent)
{
}

// The comma expression calls design::a11y::install() before the QWidget base is built and then
// passes parent on; the constructor without a range delegates here with 0...100.
MiniSlider::MiniSlider(double value, ClosedRange range, std::function<void(double)> onChange, qreal knob,
                       QWidget* parent)
    : QWidget((design::a11y::install(), parent)), value_(value), range_(range), onChange_(std::move(onChange)), knob_(knob)
{
    setFixedHeight(22);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus); // from the keyboard only: a drag leaves no focus ring
    followTheme(this);
    // Round the whole slider: a ring round the knob alone would touch its white.
    design::a11y::ringOutside(this, [this](qreal outset) {
        return capsule(QRectF(rect()).adjusted(-outset, -outset, outset, outset));
    });
}

void MiniSlider::setValue(double value)
{
    // During a drag the owner's value waits in held_ and is applied on release, so the knob is not
    // pulled from under the pointer; the last value given wins.
    if (dragging_) {
        held_ = value;
        return;
    }
    const bool heard = std::lround(value) != std::lround(value_);
    value_ = value;
    update();
    if (heard)
        design::a11y::announceValue(this, double(std::lround(value_)));
}

void MiniSlider::setRange(ClosedRange range)
{
    // value_ is not clamped: a value outside the new range is drawn at the nearer end, because
    // fraction clamps.
    range_ = range;
    update();
}

qreal MiniSlider::knobOffset(double value, qreal w, qreal knob, ClosedRange range)
{
    const qreal usable = std::max<qreal>(w - knob, 1);
    return usable * ControlSlider::fraction(value, range); // NaN draws at the left
}

// The inverse of knobOffset, aimed at the knob's centre: in the same slider, x 60 gives (60 - 8) /
// 104 = 0.5, so 50; any x below 8 gives the lower bound.
double MiniSlider::levelAt(qreal x, qreal w, qreal knob, ClosedRange range)
{
    const qreal usable = std::max<qreal>(w - knob, 1);
    const double f = std::clamp((x - knob / 2) / usable, 0.0, 1.0);
    return range.clamp(range.lower + f * (range.upper - range.lower));
}

void MiniSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal mid = height() / 2.0;
    const qreal x = knobOffset(value_, w, knob_, range_);
    p.fillPath(capsule(QRectF(0, mid - 2, w, 4)), primaryColor(this, 0.14));
    // The accent part of the track ends at the knob's centre.
    p.fillPath(capsule(QRectF(0, mid - 2, x + knob_ / 2, 4)), kvmAccent(this));
    const QRectF knob(x, mid - knob_ / 2, knob_, knob_);
    // Two faint shadow circles sit half a pixel low beneath the white knob, one of them a pixel
    // larger all round.
    p.fillPath(circle(knob.translated(0, 0.5).adjusted(-1, -1, 1, 1)), QColor(0, 0, 0, 40));
    p.fillPath(circle(knob.translated(0, 0.5)), QColor(0, 0, 0, 40));
    p.fillPath(circle(knob), Qt::white);
}

void MiniSlider::dragTo(qreal x)
{
    // The level is drawn at once from the local value_ and sent to onChange_; the owner's answer
    // comes back through setValue and is held while the drag lasts.
    value_ = levelAt(x, width(), knob_, range_);
    update();
    if (onChange_)
        onChange_(value_);
}

void MiniSlider::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    // A value left over from an earlier drag must not be applied when this one ends.
    held_.reset();
    dragTo(e->position().x());
}

void MiniSlider::mouseMoveEvent(QMouseEvent* e)
{
    // The drag flag and a left button that is still held are both needed.
    if (dragging_ && (e->buttons() & Qt::LeftButton))
        dragTo(e->position().x());
}

void MiniSlider::mouseReleaseEvent(QMouseEvent* e)
{
    if (!dragging_ || e->button() != Qt::LeftButton)
        return;
    // dragging_ must be false before setValue, or the held value would only be held again.
    dragging_ = false;
    // The owner's last word during the drag is what it made of it.
    if (held_)
        setValue(*held_);
    held_.reset();
}

QString MiniSlider::accessibilityValue() const { return QString::number(std::lround(value_)); }

// These only ask the owner: value_ and the drawing change when the owner answers through setValue.
// With no onChange_ they do nothing.
void MiniSlider::accessibilitySet(double value)
{
    if (onChange_)
        onChange_(range_.clamp(value));
}

void MiniSlider::accessibilityIncrement()
{
    // Steps from the shown value_, so presses made before the owner answers all start from the
    // same level.
    if (onChange_)
        onChange_(range_.clamp(value_ + kAccessibilityStep));
}

void MiniSlider::accessibilityDecrement()
{
    if (onChange_)
        onChange_(range_.clamp(value_ - kAccessibilityStep));
}

void MiniSlider::keyPressEvent(QKeyEvent* e)
{
    if (isIncrement(e->key()))
        accessibilityIncrement();
    else if (isDecrement(e->key()))
        accessibilityDecrement();
    else
        QWidget::keyPressEvent(e);
}

// ---- LevelSlider

void LevelSlider::paintWithFocusRing(QSlider& slider)
{
    QStylePainter p(&slider);
    // The option is filled field by field from the slider's state, so the style draws the groove
    // and handle at the slider's current position.
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    option.singleStep = slider.singleStep();
    option.pageStep = slider.pageStep();
    option.upsideDown = slider.invertedAppearance();
    // A pressed handle is drawn active and sunken, as the style shows a drag.
    if (slider.isSliderDown()) {
        option.activeSubControls = QStyle::SC_SliderHandle;
        option.state |= QStyle::State_Sunken;
    }
    option.state &= ~QStyle::State_HasFocus; // the ring below says it, in the accent
    p.drawComplexControl(QStyle::CC_Slider, option);
    // The accent ring follows a capsule inset one pixel inside the slider's rect.
    design::a11y::paintFocusRing(p, &slider, capsule(QRectF(slider.rect()).adjusted(1, 1, -1, -1)));
}

void LevelSlider::wheelEvent(QWheelEvent* e)
{
    e->ignore(); // goes on to what lies under the slider
}

// ---- ValueSlider

ValueSlider::ValueSlider(QString title, QString symbol, std::optional<QString> valueText, DoubleBinding value,
                         ClosedRange range, std::function<void()> onSymbolTap, QWidget* parent)
    : QWidget((design::a11y::install(), parent)), title_(std::move(title)), valueText_(std::move(valueText)),
      value_(std::move(value)), range_(range)
{
    // A margin-free column holds the title and right-aligned readout in the top row, and the
    // symbol (or its button) and the slider in the bottom row.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    titleLine_ = new TextLine(title_, design::calloutFont(), TextLine::Tone::secondary);
    top->addWidget(titleLine_, 1);
    readout_ = new NumericText(design::calloutFont(), TextLine::Tone::secondary);
    readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(readout_);
    column->addLayout(top);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    symbol_ = new SymbolView(std::move(symbol), 14, SymbolWeight::medium);
    symbol_->setFixedWidth(20);
    // With a tap action the symbol sits inside a flat tool button and lets mouse events pass, so
    // every click reaches the button. symbolButton_ is whichever widget goes in the row.
    if (onSymbolTap) {
        auto* button = new QToolButton;
        button->setAutoRaise(true);
        button->setFixedSize(20, 22);
        button->setStyleSheet("QToolButton { border: none; background: transparent; }");
        auto* inner = new QHBoxLayout(button);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->addWidget(symbol_);
        symbol_->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(button, &QToolButton::clicked, this, [tap = std::move(onSymbolTap)] { tap(); });
        symbolButton_ = button;
    } else {
        symbolButton_ = symbol_;
    }
    bottom->addWidget(symbolButton_);
    slider_ = new LevelSlider(Qt::Horizontal);
    slider_->setFocusPolicy(Qt::TabFocus); // from the keyboard only, as every control
    // kSteps (1000) integer steps stand for the whole range. The arrow step is lround(1000 × 0.05)
    // = 50 and the page step is lround(1000 × 0.2) = 200.
    slider_->setRange(0, kSteps);
    slider_->setSingleStep(int(std::lround(kSteps * kLevelStepShare)));
    slider_->setPageStep(int(std::lround(kSteps * kLevelPageShare)));
    slider_->setFixedHeight(22);
    bottom->addWidget(slider_, 1);
    column->addLayout(bottom);

    // Every slider value, whether from a drag, a key or setLevelAsDragged, is mapped back and
    // written at once: over 0...100, step 426 writes 42.6.
    connect(slider_, &QSlider::valueChanged, this, [this](int step) {
        const double span = range_.upper - range_.lower;
        value_.set(range_.clamp(range_.lower + span * step / kSteps));
        readout_->setText(readout());
    });
    // On release the owner's value is read back, and it may differ from what the drag wrote.
    connect(slider_, &QSlider::sliderReleased, this, &ValueSlider::refresh);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    refresh();
}

void ValueSlider::setTitle(const QString& title)
{
    title_ = title;
    titleLine_->setText(title);
}

void ValueSlider::setSymbol(const QString& symbol) { symbol_->setSymbol(symbol); }

void ValueSlider::setValueText(std::optional<QString> text)
{
    valueText_ = std::move(text);
    readout_->setText(readout());
}

void ValueSlider::refresh()
{
    // While the knob is held the pointer decides its place; the sliderReleased connection
    // refreshes afterwards.
    if (slider_->isSliderDown())
        return;
    // Blocked so that placing the knob does not fire valueChanged and write a rounded level back.
    // A value of 42.63 places step 426; unblocked, it would be overwritten with 42.6.
    const QSignalBlocker block(slider_);
    slider_->setValue(int(std::lround(ControlSlider::fraction(value_.get(), range_) * kSteps)));
    readout_->setText(readout());
}

QString ValueSlider::percentText(double value)
{
    // The value is rounded to a whole number first: 42.6 and 42.5 both give 43.
    return Texts::tr("%%1", std::lround(value));
}

// 5% of the range, which is 10 for 0...200; this is the same share as the slider's arrow step.
double ValueSlider::step() const { return (range_.upper - range_.lower) * kLevelStepShare; }

// A level outside the range lands on the nearer end: 150 over 0...100 sets step 1000. If the
// slider is already at that step, QSlider emits nothing and the binding is not written.
void ValueSlider::setLevelAsDragged(double level)
{
    // Through the slider, so the level takes the same path as a drag does.
    slider_->setValue(int(std::lround(ControlSlider::fraction(range_.clamp(level), range_) * kSteps)));
}

// A given value text replaces the percentage; passing no text brings the percentage back.
QString ValueSlider::readout() const { return valueText_ ? *valueText_ : percentText(value_.get()); }
