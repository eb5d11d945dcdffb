/*
 * Implements the check box, disclosure group, text field, divider and wrapping text, all drawn in
 * the application's own style. The check box and disclosure group read and write their state
 * through bindings, repaint from what the binding reports, and announce a state flip to assistive
 * technology only when the state really changed. WrappingText lays out its paragraphs at a given
 * width and keeps both the layouts and their line counts in shared caches keyed by font,
 * alignment, width and text, so heightForWidth, sizeHint and paint reuse one layout. ErrorText is
 * wrapping text in orange that shows only while an error is set.
 */
#include "design/Controls.h"

#include "design/Accessibility.h"
#include "design/Paint.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/Theme.h"
#include "design/ViewSync.h"

#include <QCache>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

namespace {
// The check box's square is 14 points, with 6 points before its title.
constexpr qreal kBox = 14;
constexpr qreal kBoxGap = 6;
constexpr qreal kDisabledOpacity = TextLine::kDisabledOpacity;

// What names a disclosure header: its label, or the first named part of the caller's row.
QString accessibleNameOf(const QWidget* label)
{
    if (!label)
        return {};
    if (!label->accessibleName().isEmpty())
        return label->accessibleName();
    // findChildren searches all descendants, so a name set anywhere in the caller's row is found.
    for (const QWidget* part : label->findChildren<QWidget*>())
        if (!part->accessibleName().isEmpty())
            return part->accessibleName();
    return {};
}
} // namespace

// ---- CheckBox

CheckBox::CheckBox(QString title, BoolBinding isOn, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), isOn_(std::move(isOn))
{
    // Described first, before setAccessibleName below names the widget and so makes its interface.
    design::a11y::describe(this, {.role = QAccessible::CheckBox, .checked = [this] { return this->isOn(); },
                                  .activate = [this] { toggle(); }});
    setFont(design::calloutFont());
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title_);
    followTheme(this);
    design::a11y::ringOutside(this, [this](qreal outset) {
        return continuousRoundedRect(boxRect().adjusted(-outset, -outset, outset, outset), 4 + outset);
    });
}

void CheckBox::setTitle(const QString& title)
{
    title_ = title;
    setAccessibleName(title_);
    updateGeometry();
    update();
}

QSize CheckBox::sizeHint() const
{
    const QFontMetricsF fm(font());
    const qreal text = title_.isEmpty() ? 0 : kBoxGap + fm.horizontalAdvance(title_);
    // With a title 50 points wide: 14 + 6 + 50 + 1 = 71 wide, and at least 16 high so the box
    // never touches the edges.
    return {int(std::ceil(kBox + text + 1)), int(std::ceil(std::max(fm.height(), kBox + 2)))};
}

// Vertically centred; the half-point offset keeps the outline's left edge inside the widget.
QRectF CheckBox::boxRect() const { return QRectF(0.5, (height() - kBox) / 2, kBox, kBox); }

void CheckBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(kDisabledOpacity);
    const QRectF box = boxRect();
    const QPainterPath shape = continuousRoundedRect(box, 4);
    if (isOn()) {
        p.fillPath(shape, kvmAccent(this));
        if (pressed_)
            p.fillPath(shape, QColor(0, 0, 0, 40));
        Symbols::draw(p, "checkmark", box.adjusted(2, 2, -2, -2), Qt::white, SymbolWeight::bold);
    } else {
        // Off: a faint fill, stronger in the dark appearance and while pressed, under a 1-point
        // outline inset by half a point.
        p.fillPath(shape, primaryColor(this, pressed_ ? 0.14 : isDark(this) ? 0.1 : 0.04));
        p.setPen(QPen(primaryColor(this, 0.3), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3.5));
    }
    if (!title_.isEmpty()) {
        p.setPen(primaryColor(this));
        const qreal left = box.right() + kBoxGap;
        // The title gets whatever width is left right of the box.
        design::drawLine(p, QRectF(left, 0, width() - left, height()), title_, font());
    }
}

void CheckBox::toggle()
{
    const bool was = isOn();
    // With no setter nothing changes and only a repaint follows.
    if (isOn_.set)
        isOn_.set(!was);
    update();
    // Read back, so a value the owner refused is neither shown nor announced.
    if (isOn() != was) {
        QAccessible::State changed;
        changed.checked = true;
        design::a11y::announceState(this, changed);
    }
}

void CheckBox::mousePressEvent(QMouseEvent* e)
{
    // Only a left press arms a click; any other button disarms it.
    pressed_ = e->button() == Qt::LeftButton;
    update();
}

void CheckBox::mouseReleaseEvent(QMouseEvent* e)
{
    // A click needs the press to have started here and the release to end inside the widget.
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (click)
        toggle();
    else
        update();
}

void CheckBox::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(e);
}

// ---- DisclosureGroup

namespace {

// The header row: the whole row is the tap target.
class DisclosureHeader : public QWidget {
public:
    DisclosureHeader(std::function<void()> toggle, std::function<bool()> expanded, std::function<QString()> name,
                     QWidget* parent = nullptr)
        : QWidget(parent), toggle_(std::move(toggle))
    {
        // The group is the owner, so the name and expanded state it computes are not asked for
        // once the group is being destroyed.
        design::a11y::describe(this, {.role = QAccessible::Button, .name = std::move(name),
                                      .expanded = std::move(expanded), .activate = [this] { toggle_(); },
                                      .owner = parent});
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { pressed_ = e->button() == Qt::LeftButton; }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
        pressed_ = false;
        if (click)
            toggle_();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
        // The chevron and label are child widgets; the header itself draws only the focus ring.
        design::a11y::paintFocusRing(p, this, ring);
    }

private:
    std::function<void()> toggle_;
    bool pressed_ = false;
};

} // namespace

DisclosureGroup::DisclosureGroup(QString title, BoolBinding expanded, QWidget* content, QWidget* parent)
    : QWidget(parent), expanded_(std::move(expanded)), content_(content)
{
    title_ = new TextLine(std::move(title), design::calloutFont(), TextLine::Tone::secondary);
    build(title_);
}

DisclosureGroup::DisclosureGroup(QWidget* header, BoolBinding expanded, QWidget* content, QWidget* parent)
    : QWidget(parent), expanded_(std::move(expanded)), content_(content)
{
    build(header);
}

void DisclosureGroup::build(QWidget* label)
{
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(8);
    // The header only flips the state; setExpanded decides where it is stored.
    header_ = new DisclosureHeader([this] { setExpanded(!isExpanded()); }, [this] { return isExpanded(); },
                                   [label] { return accessibleNameOf(label); }, this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    chevron_ = new SymbolView("chevron.right", 9, SymbolWeight::bold);
    // Mouse events pass through the chevron and label, so a click anywhere on the row reaches the
    // header.
    chevron_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
    if (label) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label, 1);
    }
    column_->addWidget(header_);
    if (content_)
        column_->addWidget(content_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    refresh();
}

// Without a getter, the group keeps the state itself in own_.
bool DisclosureGroup::isExpanded() const { return expanded_.get ? expanded_.get() : own_; }

void DisclosureGroup::setExpanded(bool expanded)
{
    // A binding with a getter but no setter stores nothing, and refresh then shows the unchanged
    // state.
    if (expanded_.set)
        expanded_.set(expanded);
    else if (!expanded_.get)
        own_ = expanded;
    refresh();
}

void DisclosureGroup::setTitle(const QString& title)
{
    if (title_)
        title_->setText(title);
}

void DisclosureGroup::setContent(QWidget* content)
{
    if (content == content_)
        return;
    retireWidget(content_);
    content_ = content;
    if (content_)
        column_->addWidget(content_);
    refresh();
}

void DisclosureGroup::refresh()
{
    const bool open = isExpanded();
    // Announced only when the content's visibility is about to change, checked before it is
    // changed.
    if (content_ && content_->isVisibleTo(this) != open) {
        QAccessible::State changed;
        changed.expanded = true;
        design::a11y::announceState(header_, changed);
    }
    chevron_->setSymbol(open ? "chevron.down" : "chevron.right");
    if (content_)
        content_->setVisible(open);
}

// ---- TextField

TextField::TextField(const QString& placeholder, QWidget* parent) : QLineEdit(parent)
{
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder); // what the field is for, also once it holds a text
    setFrame(false);
    setFont(design::bodyFont());
    // Only the base is set: the text and placeholder colours come from the palette the field
    // inherits, so it follows the appearance.
    QPalette clear;
    clear.setBrush(QPalette::Base, Qt::transparent);
    setPalette(clear);
    setTextMargins(2, 1, 2, 1);
    design::a11y::ringOutside(this, [this](qreal outset) {
        return continuousRoundedRect(QRectF(rect()).adjusted(-outset, -outset, outset, outset), 5 + outset);
    });
}

void TextField::syncText(const QString& text)
{
    // A text from outside never replaces what the user is typing; an equal text is not set again,
    // which would move the cursor.
    if (hasFocus() || text == this->text())
        return;
    setText(text);
    // Shows the start of a text longer than the field.
    setCursorPosition(0);
}

void TextField::paintEvent(QPaintEvent* e)
{
    if (hasFocus()) {
        // Editing shows as a faint well, with the focus ring round it.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        p.fillPath(continuousRoundedRect(r, 5), primaryColor(this, 0.05));
    }
    QLineEdit::paintEvent(e);
}

void TextField::changeEvent(QEvent* e)
{
    // Faded when disabled, as the other controls: the line edit draws its own text, so the
    // whole field is faded as one.
    if (e->type() == QEvent::EnabledChange) {
        // The fade effect is made once, when first disabled, and removed when enabled again.
        if (isEnabled()) {
            setGraphicsEffect(nullptr);
        } else if (!graphicsEffect()) {
            auto* fade = new QGraphicsOpacityEffect(this);
            fade->setOpacity(kDisabledOpacity);
            setGraphicsEffect(fade);
        }
    }
    QLineEdit::changeEvent(e);
}

void TextField::contextMenuEvent(QContextMenuEvent* e)
{
    // The editing menu in the appearance of the field's window: a menu is a window of its own,
    // and one of the field's (whose base is clear) would show the application's light palette.
    QMenu* menu = createStandardContextMenu();
    // Reparented to the window with its own flags kept, so it stays a popup window but follows the
    // window's appearance; it deletes itself once closed.
    menu->setParent(window(), menu->windowFlags());
    followParentAppearance(menu);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

// ---- Divider

Divider::Divider(qreal opacity, Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), opacity_(opacity), orientation_(orientation)
{
    if (orientation_ == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    followTheme(this);
}

QSize Divider::sizeHint() const { return orientation_ == Qt::Horizontal ? QSize(40, 1) : QSize(1, 20); }

void Divider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The separator colour at this divider's opacity, over its 1-point width or height.
    p.fillRect(rect(), withAlpha(separatorColor(this), opacity_));
}

// ---- WrappingText

WrappingText::WrappingText(QString text, QFont font, TextLine::Tone tone, QWidget* parent)
    : TextLine(std::move(text), std::move(font), tone, parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets layouts ask heightForWidth, so the text grows in height as its width shrinks.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAlignment(Qt::AlignLeft);
}

ErrorText::ErrorText(QWidget* parent) : WrappingText(QString(), design::calloutFont(), TextLine::Tone::secondary, parent)
{
    setColor(SystemColor::orange);
    // Hidden until setError is given an error.
    setVisible(false);
}

void ErrorText::setError(const std::optional<QString>& error)
{
    setVisible(error.has_value());
    // No error hides the text and empties it.
    setText(error.value_or(QString()));
}

namespace {
// The same key indexes both caches, so a change of font, alignment, width or text never finds an
// old layout.
struct WrapKey {
    QFont font;
    int alignment = 0;
    int width = 0;
    QString text;
    bool operator==(const WrapKey& o) const
    {
        return width == o.width && alignment == o.alignment && text == o.text && font == o.font;
    }
};
size_t qHash(const WrapKey& k, size_t seed = 0) { return qHashMulti(seed, k.font, k.alignment, k.width, k.text); }

// Line counts cost a few bytes and are asked for at many widths; laid-out paragraphs are kept
// for fewer, mostly the widths the texts are drawn at.
QCache<WrapKey, int>& lineCounts()
{
    // Each entry costs 1, so 8192 counts are kept against 512 layouts.
    static QCache<WrapKey, int> counts(8192);
    return counts;
}


WrapKey wrapKey(const WrappingText& t, int width) { return {t.textFont(), int(t.alignment()), width, t.text()}; }
} // namespace

const WrappingText::Layouts& WrappingText::laidOut(int width) const
{
    static QCache<WrapKey, Layouts> layouts(512);
    const WrapKey key = wrapKey(*this, width);
    if (const Layouts* kept = layouts.object(key))
        return *kept;
    auto* out = new Layouts;
    design::countTextShaping();
    const qreal lineSpacing = QFontMetricsF(textFont()).lineSpacing();
    qreal y = 0;
    int lines = 0;
    // Empty text has no paragraphs and no lines; heightForWidth still reserves one.
    for (const QString& paragraph : text().isEmpty() ? QStringList() : text().split('\n')) {
        auto layout = std::make_unique<QTextLayout>(paragraph, textFont());
        layout->setCacheEnabled(true); // drawn from its shaped glyphs, not shaped again at every paint
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setAlignment(alignment() & Qt::AlignHorizontal_Mask);
        layout->setTextOption(option);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            // At least 1 wide, so a zero or negative width still lays out, one piece per line.
            line.setLineWidth(std::max(1, width));
            // y runs across paragraphs, so each paragraph starts below the previous one's last
            // line.
            line.setPosition(QPointF(0, y));
            y += lineSpacing;
        }
        layout->endLayout();
        lines += layout->lineCount();
        out->push_back(std::move(layout));
    }
    // The count is stored apart, so lineCount still finds it after the layouts at this width are
    // dropped.
    lineCounts().insert(key, new int(lines));
    layouts.insert(key, out);
    return *out;
}

int WrappingText::lineCount(int width) const
{
    // When the count is not cached, laying out again refills both caches.
    if (const int* kept = lineCounts().object(wrapKey(*this, width)))
        return *kept;
    int lines = 0;
    for (const auto& layout : laidOut(width))
        lines += layout->lineCount();
    return lines;
}

int WrappingText::heightForWidth(int width) const
{
    const QFontMetricsF fm(textFont());
    const int lines = std::max(1, lineCount(width));
    // The leading below the last line is left out: 3 lines of spacing 17 with leading 1 give
    // ceil(51 − 1) = 50.
    return int(std::ceil(lines * fm.lineSpacing() - fm.leading()));
}

QSize WrappingText::sizeHint() const
{
    // As wide as the longest paragraph up to a comfortable measure; layouts narrow it.
    qreal widest = 0;
    for (const QString& paragraph : text().split('\n'))
        widest = std::max(widest, design::textWidth(textFont(), paragraph));
    // The widest paragraph plus 1, capped at 320 points.
    const int w = int(std::ceil(std::min<qreal>(widest + 1, 320)));
    return {w, heightForWidth(w)};
}

QSize WrappingText::minimumSizeHint() const
{
    // One line: the layouts ask heightForWidth for the height at the width they give, and a
    // minimum taken at the narrowest width would make every card around it needlessly tall.
    return {std::min(sizeHint().width(), 60), heightForWidth(QWIDGETSIZE_MAX)};
}

void WrappingText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (!isEnabled())
        p.setOpacity(TextLine::kDisabledOpacity);
    p.setPen(shownColor());
    // Drawn from the cached layout at the current width, the same one heightForWidth measured.
    for (const auto& layout : laidOut(width()))
        layout->draw(&p, QPointF(0, 0));
}
