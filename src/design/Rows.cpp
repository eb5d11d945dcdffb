/*
 * Builds the rows that sit inside cards. StatRow and SwitchRow are laid out from child widgets
 * (TextLine, WrappingText, SymbolView and a Switch), while Switch, SelectableRow and StatusChip
 * paint themselves with fillShape and drawLine, reading their colours from the widget at each
 * paint. Switch keeps no state of its own: it reads and writes its BoolBinding, so what it shows
 * is whatever the binding holds after a set. SelectableRow never changes its own selection; a
 * click or an accessibility action only calls its action, and the owner builds the new state.
 */
#include "design/Rows.h"

#include "design/Accessibility.h"
#include "design/Controls.h"
#include "design/Glass.h"
#include "design/Paint.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/TextLine.h"
#include "design/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

// ---- StatRow

StatRow::StatRow(QString label, QString value, std::optional<QString> secondary, QWidget* parent) : QWidget(parent)
{
    // row_ is kept so that setSecondary can later append the secondary line at the trailing end,
    // after the value.
    auto* row = row_ = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    label_ = new TextLine(std::move(label), design::calloutFont(), TextLine::Tone::secondary);
    row->addWidget(label_);
    // The expanding spacer pushes the value and the secondary line to the trailing edge and keeps
    // at least 12 points between label and value, on top of the 8-point spacing.
    row->addSpacerItem(new QSpacerItem(12, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    value_ = new TextLine(std::move(value), design::calloutFont());
    row->addWidget(value_);
    // With nullopt nothing is created and secondary_ stays null, which is what secondaryLine()
    // promises.
    setSecondary(secondary);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StatRow::setLabel(const QString& label) { label_->setText(label); }

void StatRow::setValue(const QString& value) { value_->setText(value); }

void StatRow::setValueColor(const Tint& color) { value_->setColor(color); }

void StatRow::setSecondary(const std::optional<QString>& secondary)
{
    // The secondary line is created once, on the first value it gets. A later nullopt only hides
    // it, so the widget and its place in the layout remain.
    if (secondary && !secondary_) {
        secondary_ = new TextLine(QString(), design::calloutFont(), TextLine::Tone::secondary);
        // The 52-point minimum and the right alignment give short values a slot of the same size,
        // so "5" and "120" end at the same edge.
        secondary_->setMinimumWidth(52);
        secondary_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row_->addWidget(secondary_);
    }
    if (secondary_) {
        // While hidden, the line holds an empty text.
        secondary_->setText(secondary.value_or(QString()));
        secondary_->setVisible(secondary.has_value());
    }
}

// ---- Switch

Switch::Switch(QString accessibleTitle, BoolBinding isOn, QWidget* parent) : QWidget(parent), isOn_(std::move(isOn))
{
    // The checked state reads the binding live, and activation goes through toggle, so an
    // assistive press announces itself just as a click does.
    design::a11y::describe(this, {.role = QAccessible::CheckBox, .checked = [this] { return this->isOn(); },
                                  .activate = [this] { toggle(); }});
    setAccessibleName(accessibleTitle);
    // Fixed at the hint of 32 by 18; the layout never stretches the switch.
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::TabFocus); // a click toggles without leaving a focus ring
    setCursor(Qt::PointingHandCursor);
    followTheme(this);
    // The focus ring follows the capsule, grown by the outset the ring asks for.
    design::a11y::ringOutside(this, [this](qreal outset) {
        return capsule(QRectF(0.5, 0.5, width() - 1, height() - 1).adjusted(-outset, -outset, outset, outset));
    });
}

void Switch::toggle()
{
    // Asks the binding to flip, then reads it back, because a binding may refuse the new value.
    // The repaint happens either way.
    const bool was = isOn_.get();
    isOn_.set(!was);
    update();
    if (isOn_.get() != was) { // a refused change is no change
        QAccessible::State changed;
        changed.checked = true;
        design::a11y::announceState(this, changed);
    }
}

void Switch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, width() - 1, height() - 1);
    const bool on = isOn_.get();
    // The track shows the accent when on and a faint primary tint when off.
    design::fillShape(p, capsule(r), on ? kvmAccent(this) : primaryColor(this, 0.12));
    // The knob diameter is the track height less 3. For the 18-point widget, r is 17 tall, so d is
    // 14; the knob's x is 2 when off and 31.5 - 1.5 - 14 = 16 when on.
    const qreal d = r.height() - 3;
    const QRectF knob(on ? r.right() - 1.5 - d : r.left() + 1.5, r.top() + 1.5, d, d);
    // A translucent black circle half a point lower, drawn before the white knob, forms its
    // shadow.
    design::fillShape(p, circle(knob.translated(0, 0.5)), QColor(0, 0, 0, 45));
    design::fillShape(p, circle(knob), Qt::white);
    // When disabled, half-transparent window colour over the whole capsule washes out track and
    // knob alike.
    if (!isEnabled())
        design::fillShape(p, capsule(r), withAlpha(palette().color(QPalette::Window), 0.5));
}

void Switch::mouseReleaseEvent(QMouseEvent* e)
{
    // Only a left release inside the widget toggles, so dragging off before releasing cancels.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        toggle();
}

// ---- SwitchRow

SwitchRow::SwitchRow(QString title, std::optional<QString> subtitle, std::optional<QString> symbol, BoolBinding isOn,
                     QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    if (symbol) {
        // The 13-point symbol sits in a fixed 20-point column, so titles in rows with icons start
        // at the same x.
        icon_ = new SymbolView(std::move(*symbol), 13, SymbolWeight::regular);
        icon_->setFixedWidth(20);
        row->addWidget(icon_, 0, Qt::AlignVCenter);
    }
    auto* textsBox = new QWidget;
    auto* texts = new QVBoxLayout(textsBox);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    // Titles and explanations run long (and longer in some languages): they wrap, and the row
    // grows, rather than lose words.
    title_ = new WrappingText(title, design::systemFont(13), TextLine::Tone::primary);
    texts->addWidget(title_);
    if (subtitle) {
        subtitle_ = new WrappingText(std::move(*subtitle), design::calloutFont(), TextLine::Tone::secondary);
        texts->addWidget(subtitle_);
    }
    // The texts take the width the switch leaves, so they wrap only where they must.
    row->addWidget(textsBox, 1, Qt::AlignVCenter);
    row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    // title was copied into the WrappingText, so it is still here to name the switch for
    // accessibility.
    switch_ = new Switch(title, std::move(isOn));
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    // The height comes from the width; a fixed vertical policy would cap it at one line.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets the wrapped texts ask for more lines as the row narrows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// ---- SelectableRow

SelectableRow::SelectableRow(QString title, QString symbol, bool selected, std::function<void()> action,
                             QWidget* parent)
    : QWidget(parent), title_(std::move(title)), symbol_(std::move(symbol)), selected_(selected),
      action_(std::move(action))
{
    // Activation calls the same action as a click. The checked state reports selected_, which is
    // fixed when the row is built.
    design::a11y::describe(this, {.role = QAccessible::RadioButton, .checked = [this] { return selected_; },
                                  .activate = [this] {
                                      if (action_)
                                          action_();
                                  }});
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(title_);
    followTheme(this);
}

QSize SelectableRow::sizeHint() const
{
    // Width is a 6 margin, the 24 badge, a 10 gap, the text, a 10 gap, 16 for the check and a 6
    // margin; a 100-point title gives 172 by 32.
    const qreal text = design::textWidth(design::systemFont(13), title_);
    return {int(std::ceil(6 + 24 + 10 + text + 10 + 16 + 6)), 24 + 8};
}

// The badge is centred vertically: at height 32 its top is 4.
QRectF SelectableRow::badgeRect() const { return QRectF(6, (height() - 24) / 2.0, 24, 24); }

// The check mark's 14-point box sits 6 points from the right edge.
QRectF SelectableRow::checkRect() const { return QRectF(width() - 6 - 14, (height() - 14) / 2.0, 14, 14); }

void SelectableRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = kvmAccent(this);
    if (hovering_)
        design::fillShape(p, continuousRoundedRect(QRectF(rect()), 12), primaryColor(this, 0.06));
    const QRectF badge = badgeRect();
    design::fillShape(p, circle(badge), selected_ ? accent : primaryColor(this, 0.08));
    Symbols::draw(p, symbol_, Symbols::boxFor(12, badge.center()), selected_ ? QColor(Qt::white) : secondaryColor(this),
                  SymbolWeight::semibold);
    const qreal textLeft = badge.right() + 10;
    // The text stops 8 points before the check mark when selected, or else at the 6-point margin.
    // The max with 0 keeps the width from going negative when the row is narrow.
    const qreal textRight = selected_ ? checkRect().left() - 8 : width() - 6;
    p.setPen(primaryColor(this));
    design::drawLine(p, QRectF(textLeft, 0, std::max<qreal>(0, textRight - textLeft), height()), title_,
                     design::systemFont(13));
    if (selected_)
        Symbols::draw(p, "checkmark", checkRect(), accent, SymbolWeight::bold);
    // The ring is inset by 1 so that it stays inside the row's own pixels.
    design::a11y::paintFocusRing(p, this, continuousRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12));
}

void SelectableRow::enterEvent(QEnterEvent*)
{
    hovering_ = true;
    update();
}

void SelectableRow::leaveEvent(QEvent*)
{
    hovering_ = false;
    update();
}

// A click needs both the press and the release from the left button, with the release inside the
// row.
void SelectableRow::mousePressEvent(QMouseEvent* e) { pressed_ = e->button() == Qt::LeftButton; }

void SelectableRow::mouseReleaseEvent(QMouseEvent* e)
{
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (click && action_)
        action_();
}

// ---- StatusChip

namespace {
// Medium weight at the callout size, used both to measure and to draw, so the hint and the
// painting agree.
QFont chipFont() { return design::calloutFont(QFont::Medium); }
constexpr qreal kChipSymbol = 13; // box of the label's symbol at the callout size
constexpr qreal kChipGap = 5;
} // namespace

StatusChip::StatusChip(QString text, QString symbol, Tint tint, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), symbol_(std::move(symbol)), tint_(std::move(tint))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
    followTheme(this);
}

QSize StatusChip::sizeHint() const
{
    // Width is 10 + symbol 13 + gap 5 + text + 10; height is 5 + the larger of font height and 13
    // + 5.
    const QFontMetricsF fm(chipFont());
    return {int(std::ceil(10 + kChipSymbol + kChipGap + fm.horizontalAdvance(text_) + 10)),
            int(std::ceil(5 + std::max(fm.height(), kChipSymbol) + 5))};
}

void StatusChip::setText(const QString& text)
{
    // Setting the same text again triggers no relayout and no announcement.
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text_);
    // Only the text changes the chip's size, so only setText calls updateGeometry; setSymbol and
    // setTint just repaint.
    updateGeometry();
    update();
}

void StatusChip::setSymbol(const QString& symbol)
{
    symbol_ = symbol;
    update();
}

void StatusChip::setTint(const Tint& tint)
{
    tint_ = tint;
    update();
}

void StatusChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A chip without a tint is drawn in the secondary colour.
    const QColor tint = tint_.resolve(this, Tint::secondary());
    // The glass is filled with the tint at 15% alpha; its background goes under the content and
    // its overlay on top, at the end.
    const KVMGlass glass = kvmGlass(capsule(QRectF(rect())), withAlpha(tint, 0.15), false);
    glass.paintBackground(p, this);
    const qreal mid = height() / 2.0;
    Symbols::draw(p, symbol_, QRectF(10, mid - kChipSymbol / 2, kChipSymbol, kChipSymbol), tint, SymbolWeight::medium);
    p.setPen(tint);
    const qreal left = 10 + kChipSymbol + kChipGap;
    // The text runs from after the symbol and gap to 10 points before the right edge.
    design::drawLine(p, QRectF(left, 0, width() - left - 10 + 1, height()), text_, chipFont());
    glass.paintOverlay(p, this);
}
