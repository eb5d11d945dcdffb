/*
 * Draws the application's own push buttons and the menus they open. GlassButton paints one of
 * three forms (glass, a solid prominent fill, or plain text) and lays out a leading symbol, the
 * label with its shortcut markers removed, and a trailing element that GlassMenuButton supplies
 * through trailingWidth and paintTrailing; sizeHint and paintEvent add up the content the same
 * way, so what is drawn fits the size asked for. DrawnButton paints a small glass button inside
 * another widget's paint, with sizes cached per title and font. LiveMenu empties and refills
 * itself through a fill function each time it is about to show; GlassMenuButton owns one and opens
 * it on click, and MenuPickerView fills it with exclusive choices and shows the chosen title.
 */
#include "design/Buttons.h"

#include "design/Accessibility.h"
#include "design/Glass.h"
#include "design/Paint.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/TextLine.h"
#include "design/Theme.h"

#include <QActionGroup>
#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QScreen>
#include <cmath>

namespace {

// The room between the symbol, the text and the trailing element, used alike by sizeHint,
// paintEvent and the indicator.
constexpr qreal kSymbolGap = 5;
// A small button's room beside and above its label; a drawn button keeps the same.
constexpr qreal kSmallPadding = 10;
constexpr qreal kSmallVertical = 4;
// The room a symbol takes at a font's size; a button's height allows for one.
qreal symbolRoom(const QFont& font) { return std::ceil(font.pixelSize() * 1.15); }

// The text as a button shows it: "&x" is a shortcut marker (drawn as "x"), "&&" a literal "&".
QString withoutMnemonics(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The '&' is dropped and the character after it copied, so "&&x" gives "&x" and "a&b"
        // gives "ab"; a '&' at the very end has nothing after it and is kept.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

} // namespace

// ---- GlassButton

GlassButton::GlassButton(const QString& text, QWidget* parent) : GlassButton(text, QString(), Form::glass, parent) {}

GlassButton::GlassButton(const QString& text, const QString& symbol, Form form, QWidget* parent)
    : QPushButton(text, parent), form_(form), symbol_(symbol)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus); // as on the platform: buttons take focus from the keyboard only
    setCursor(Qt::PointingHandCursor);
    setFont(design::bodyFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this);
    // The ring follows the button's outline: a capsule for glass and prominent, and for plain a
    // rectangle whose 4-point corners grow with the outset so the ring stays concentric.
    design::a11y::ringOutside(this, [this](qreal outset) {
        const QRectF r = QRectF(rect()).adjusted(-outset, -outset, outset, outset);
        if (form_ != Form::plain)
            return capsule(r);
        QPainterPath path;
        path.addRoundedRect(r, 4 + outset, 4 + outset);
        return path;
    });
}

void GlassButton::setForm(Form form)
{
    form_ = form;
    // Padding and height depend on the form, so the layout must ask for the size again.
    updateGeometry();
    update();
}

void GlassButton::setTint(const Tint& tint)
{
    tint_ = tint;
    update();
}

void GlassButton::setDestructive(bool destructive)
{
    destructive_ = destructive;
    update();
}

void GlassButton::setSymbol(const QString& symbol)
{
    // An unchanged symbol returns early and spares a relayout.
    if (symbol == symbol_)
        return;
    symbol_ = symbol;
    updateGeometry();
    update();
}

void GlassButton::setControlSize(ControlSize size)
{
    size_ = size;
    // The small size takes the subheadline font and, through padding() and sizeHint, 10 points
    // beside and 4 above the label instead of 14 and 6.
    setFont(size == ControlSize::small ? design::subheadlineFont() : design::bodyFont());
    updateGeometry();
    update();
}

void GlassButton::changeEvent(QEvent* e)
{
    // Every measure in sizeHint comes from the font, so a new font means a new size.
    if (e->type() == QEvent::FontChange)
        updateGeometry();
    QPushButton::changeEvent(e);
}

bool GlassButton::event(QEvent* e)
{
    // A button showing only a symbol is named by its hover hint, unless its owner named it.
    if (e->type() == QEvent::ToolTipChange && text().isEmpty()
        && (accessibleName().isEmpty() || accessibleName() == namedByHint_)) {
        // The name set here is remembered so the next hint can replace it, while a name the owner
        // set itself (different from the last hint) is left alone.
        namedByHint_ = toolTip();
        setAccessibleName(namedByHint_);
    }
    return QPushButton::event(e);
}

QColor GlassButton::labelColor() const
{
    // A prominent button's label sits on its fill, so it is white whatever the tint; otherwise red
    // for destructive, else the tint with the primary colour as its default.
    if (form_ == Form::prominent)
        return Qt::white;
    if (destructive_)
        return systemColor(SystemColor::red, this);
    return tint_.resolve(this, Tint::primary());
}

std::optional<QColor> GlassButton::fillColor() const
{
    // Only the prominent form has a fill; paintEvent dereferences this only in that branch.
    if (form_ != Form::prominent)
        return std::nullopt;
    if (destructive_)
        return systemColor(SystemColor::red, this);
    return tint_.resolve(this, Tint::accent());
}

qreal GlassButton::padding() const
{
    // Plain 2, small 10, regular 14 points beside the content.
    if (form_ == Form::plain)
        return 2;
    return size_ == ControlSize::small ? kSmallPadding : 14;
}

qreal GlassButton::symbolSize() const { return symbolRoom(font()); }

QSize GlassButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    const QString shown = withoutMnemonics(text());
    qreal content = fm.horizontalAdvance(shown);
    if (!symbol_.isEmpty())
        content += symbolSize() + (shown.isEmpty() ? 0 : kSymbolGap);
    // The trailing element adds a gap only when a symbol or text comes before it.
    if (const qreal t = trailingWidth(); t > 0)
        content += (content > 0 ? kSymbolGap : 0) + t;
    // Room above and below the content: plain 2, small 4, regular 6 points; the height allows a
    // symbol even when there is only text.
    const qreal vertical = form_ == Form::plain ? 2 : size_ == ControlSize::small ? kSmallVertical : 6;
    const qreal h = std::ceil(std::max(fm.height(), symbolSize()) + 2 * vertical);
    // A symbol alone makes a round button.
    const qreal w = shown.isEmpty() && trailingWidth() == 0 && form_ != Form::plain ? h : std::ceil(content + 2 * padding());
    // For example, a regular glass button with text 20 points wide and no symbol gets ceil(20 +
    // 2·14) = 48; a symbol alone makes the width equal to the height.
    return {int(w), int(h)};
}

QRectF GlassButton::labelRect() const { return QRectF(rect()).adjusted(padding(), 0, -padding(), 0); }

void GlassButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(TextLine::kDisabledOpacity);
    // Inset by half a pixel so the antialiased edge of the capsule stays inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = capsule(r);
    // A disabled button shows no hover or press.
    const bool highlighted = isEnabled() && (underMouse() || isDown());

    std::optional<KVMGlass> glass;
    if (form_ == Form::glass) {
        // The glass is painted under the label and its overlay after it, so the object is kept
        // across the paint.
        glass = kvmGlass(shape, std::nullopt, true);
        glass->paintBackground(p, this, highlighted);
    } else if (form_ == Form::prominent) {
        p.fillPath(shape, *fillColor());
        // A press darkens the fill and a hover lightens it; the sheen is drawn in both cases.
        if (isDown())
            p.fillPath(shape, QColor(0, 0, 0, 40));
        else if (highlighted)
            p.fillPath(shape, QColor(255, 255, 255, 36));
        // The same light on the upper edge as the glass.
        QLinearGradient sheen(r.topLeft(), r.bottomLeft());
        sheen.setColorAt(0, QColor(255, 255, 255, 60));
        sheen.setColorAt(0.5, QColor(255, 255, 255, 0));
        p.fillPath(shape, sheen);
    }

    QColor label = labelColor();
    // A plain button has no background to darken, so its label fades while pressed.
    if (form_ == Form::plain && isDown())
        label = withAlpha(label, 0.6);
    const QFontMetricsF fm(font());
    const QString shown = withoutMnemonics(text());
    const qreal trailing = trailingWidth();
    const qreal sym = symbol_.isEmpty() ? 0 : symbolSize();
    const qreal textW = fm.horizontalAdvance(shown);
    // The same sum as sizeHint, so the content centred here matches the size the layout gave.
    qreal content = textW + sym + (sym > 0 && !shown.isEmpty() ? kSymbolGap : 0);
    content += trailing > 0 ? (content > 0 ? kSymbolGap : 0) + trailing : 0;
    const QRectF area = labelRect();
    // Centred in the label area, but never starting left of the padding: content wider than the
    // area starts at its left and the text is given less room.
    qreal x = std::max(area.left(), area.center().x() - content / 2);
    const qreal mid = height() / 2.0;
    if (sym > 0) {
        Symbols::draw(p, symbol_, QRectF(x, mid - sym / 2, sym, sym), label,
                      font().weight() >= QFont::DemiBold ? SymbolWeight::semibold : SymbolWeight::medium);
        x += sym + (shown.isEmpty() ? 0 : kSymbolGap);
    }
    if (!shown.isEmpty()) {
        p.setPen(label);
        // The text gets what is left after reserving the trailing element and its gap, never a
        // negative width.
        const qreal room = std::max<qreal>(0, area.right() - x - (trailing > 0 ? trailing + kSymbolGap : 0));
        design::drawLine(p, QRectF(x, 0, room, height()), shown, font());
        // Moves on by the width the text could take, so the trailing element follows the text even
        // when it was cut short.
        x += std::min(textW, room) + (trailing > 0 ? kSymbolGap : 0);
    }
    if (trailing > 0)
        paintTrailing(p, QRectF(x, mid - trailing / 2, trailing, trailing), label);

    if (glass)
        glass->paintOverlay(p, this);
}

// ---- DrawnButton

QSizeF DrawnButton::size(const QString& title)
{
    // Measured once per title and font: a list asks for every row's size.
    static QHash<QString, QSizeF> measured;
    const QFont font = design::subheadlineFont();
    // The NUL separates the title from the font key, so a change of font (or of its size) makes a
    // new entry rather than returning an old size; the padding matches a small GlassButton.
    const QString key = title + QChar(0) + font.key();
    if (const auto it = measured.constFind(key); it != measured.constEnd())
        return *it;
    const QFontMetricsF fm(font);
    const QSizeF size(std::ceil(fm.horizontalAdvance(title) + 2 * kSmallPadding),
                      std::ceil(std::max(fm.height(), symbolRoom(font)) + 2 * kSmallVertical));
    measured.insert(key, size);
    return size;
}

void DrawnButton::paint(QPainter& p, const QWidget* widget, const QRectF& box) const
{
    // Saved and restored because the painter belongs to the widget drawing this button among
    // others.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        p.setOpacity(p.opacity() * TextLine::kDisabledOpacity);
    const QRectF r = box.adjusted(0.5, 0.5, -0.5, -0.5);
    const KVMGlass glass = kvmGlass(capsule(r), std::nullopt, true);
    glass.paintBackground(p, widget, enabled && highlighted);
    p.setPen(primaryColor(widget));
    const QFont font = design::subheadlineFont();
    // The title is centred and given at most the box's width less the padding on both sides.
    const qreal textW = std::min(QFontMetricsF(font).horizontalAdvance(title), box.width() - 2 * kSmallPadding);
    design::drawLine(p, QRectF(box.center().x() - textW / 2, box.top(), textW, box.height()), title, font);
    glass.paintOverlay(p, widget);
    // Drawn here, inside the box inset by 1, because a drawn button is no widget and has no ring
    // of its own.
    if (focused) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(design::a11y::focusRingColor(widget), design::a11y::kRingWidth));
        p.drawPath(capsule(box.adjusted(1, 1, -1, -1)));
    }
    p.restore();
}

// ---- menus

QString menuText(const QString& text)
{
    // A menu reads '&' as a shortcut marker, so each one is doubled to show it as written.
    QString out = text;
    return out.replace('&', "&&");
}

LiveMenu::LiveMenu(std::function<void(QMenu&)> fill, QWidget* parent) : QMenu(parent), fill_(std::move(fill))
{
    followParentAppearance(this);
    // Refilling on every opening makes the items reflect the state at that moment.
    connect(this, &QMenu::aboutToShow, this, &LiveMenu::refill);
}

void LiveMenu::setFill(std::function<void(QMenu&)> fill) { fill_ = std::move(fill); }

void LiveMenu::refill()
{
    // Action groups made by addMenuChoices belong to the menu, not to its actions, so clear()
    // would leave them; without this they would pile up with each opening.
    qDeleteAll(findChildren<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly));
    clear();
    if (fill_)
        fill_(*this);
}

void LiveMenu::popUpBelow(QWidget* anchor)
{
    // QMenu moves a menu that would leave the screen back onto it.
    popup(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
}

QAction* addMenuAction(QMenu& menu, const QString& text, std::function<void()> action, const QString& symbol)
{
    QAction* a = menu.addAction(menuText(text));
    if (!symbol.isEmpty())
        a->setIcon(Symbols::icon(symbol, &menu));
    if (action)
        QObject::connect(a, &QAction::triggered, &menu, [action = std::move(action)] { action(); });
    return a;
}

QAction* addMenuSection(QMenu& menu, const QString& title) { return menu.addSection(menuText(title)); }

QList<QAction*> addMenuChoices(QMenu& menu, const QStringList& titles, int checked, std::function<void(int)> choose)
{
    auto* group = new QActionGroup(&menu);
    // Exclusive, so checking one choice unchecks the others; a `checked` outside the titles leaves
    // none checked.
    group->setExclusive(true);
    QList<QAction*> out;
    for (int i = 0; i < titles.size(); ++i) {
        QAction* a = menu.addAction(menuText(titles[i]));
        a->setCheckable(true);
        a->setChecked(i == checked);
        group->addAction(a);
        // Each action keeps its own index and a copy of `choose`; an empty `choose` makes the
        // choice do nothing.
        QObject::connect(a, &QAction::triggered, &menu, [choose, i] {
            if (choose)
                choose(i);
        });
        out << a;
    }
    return out;
}

// ---- GlassMenuButton

GlassMenuButton::GlassMenuButton(const QString& text, const QString& symbol, QWidget* parent)
    : GlassButton(text, symbol, Form::glass, parent), menu_(new LiveMenu({}, this))
{
    connect(this, &QPushButton::clicked, this, &GlassMenuButton::openMenu);
}

void GlassMenuButton::setMenuFill(std::function<void(QMenu&)> fill) { menu_->setFill(std::move(fill)); }

void GlassMenuButton::openMenu()
{
    // An opener set by the owner replaces the default popup below the button.
    if (opener_)
        opener_();
    else
        menu_->popUpBelow(this);
}

void GlassMenuButton::setIndicatorVisible(bool visible)
{
    indicator_ = visible;
    updateGeometry();
    update();
}

// The indicator takes three quarters of the font's pixel size: a 13-pixel font gives ceil(9.75) =
// 10.
qreal GlassMenuButton::trailingWidth() const { return indicator_ ? std::ceil(font().pixelSize() * 0.75) : 0; }

void GlassMenuButton::paintTrailing(QPainter& p, const QRectF& box, const QColor& color)
{
    Symbols::draw(p, indicatorSymbol(), box, withAlpha(color, 0.8), SymbolWeight::bold);
}

// ---- MenuPickerView

MenuPickerView::MenuPickerView(QStringList titles, int selected, std::function<void(int)> select, QWidget* parent)
    : GlassMenuButton(QString(), QString(), parent), titles_(std::move(titles)), selected_(selected),
      select_(std::move(select))
{
    setFont(design::calloutFont());
    // The fill reads titles_ and selected_ at each opening, so setItems and setSelectedIndex take
    // effect the next time the menu opens.
    setMenuFill([this](QMenu& menu) { addMenuChoices(menu, titles_, selected_, select_); });
    showSelection();
}

void MenuPickerView::setItems(const QStringList& titles, int selected)
{
    titles_ = titles;
    selected_ = selected;
    showSelection();
}

void MenuPickerView::setSelectedIndex(int selected)
{
    selected_ = selected;
    showSelection();
}

void MenuPickerView::setPlaceholder(const QString& text)
{
    placeholder_ = text;
    showSelection();
}

void MenuPickerView::showSelection()
{
    // A negative or too-large index shows the placeholder; the title is escaped because a button
    // reads '&' as a shortcut marker.
    const bool chosen = selected_ >= 0 && selected_ < titles_.size();
    setText(menuText(chosen ? titles_[selected_] : placeholder_));
    updateGeometry();
    update();
}
