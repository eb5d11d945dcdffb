/*
 * Gives Qt's accessibility layer interfaces for widgets the rest of the program describes, and
 * draws a contrast-checked focus ring around marked controls. describe, describeItems and
 * ringOutside attach small child QObjects (FaceHolder, ItemsHolder, RingOutline) to a widget, so
 * the data is destroyed with it; lookups find them among the widget's children by dynamic_cast.
 * The factory registered by install reads those holders when Qt first asks for a widget's
 * interface and builds a Described, ItemsAccessible or slider interface from them, and it also
 * extends the application object with visible popup panels. For the ring, a single RingFrame
 * overlay follows the application's focus changes to any widget that has an outline and paints it
 * in a colour searched once per accent and appearance.
 */
#include "design/Accessibility.h"

#include "design/Theme.h"

#include <QAbstractScrollArea>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QMenu>
#include <QEvent>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QPainterPath>
#include <QPointer>
#include <QSlider>
#include <QWindow>
#include <vector>
#include <cmath>

namespace design::a11y {
namespace {

// Only reported as minimumStepSize for drawn sliders; the increase and decrease themselves go
// through the slider's own accessibilityIncrement and accessibilityDecrement.
constexpr double kStep = 5; // what one increase or decrease moves a drawn slider by

// Carries a widget's face; a child, so it goes with the widget. It also takes Space and
// Return for the widget, so every described control activates alike from the keyboard.
class FaceHolder : public QObject {
public:
    // Parented to the widget, so Qt deletes it with the widget; the filter sees the widget's key
    // presses before the widget does.
    FaceHolder(QWidget* w, Face f) : QObject(w)
    {
        w->installEventFilter(this);
        setFace(std::move(f));
    }
    void setFace(Face f)
    {
        face = std::move(f);
        // A face may name another widget as its owner; otherwise the widget it is attached to is
        // the owner that alive() checks.
        owner_ = face.owner ? face.owner : static_cast<QWidget*>(parent());
        // Recorded while the owner is whole; alive() later compares the owner's current dynamic
        // type against this.
        kind_ = owner_->metaObject();
    }
    // While an object is destroyed its dynamic type falls back class by class, so once the
    // owner's own destructor has run it no longer is the kind it was described as.
    bool alive() const { return owner_ && owner_->metaObject()->inherits(kind_); }
    Face face;

private:
    QPointer<const QWidget> owner_;
    const QMetaObject* kind_ = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Passing the event on (false) is the default: only an activatable face on a live owner
        // can take a key.
        if (e->type() != QEvent::KeyPress || !face.activate || !alive())
            return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        // Keypad Enter arrives with KeypadModifier, so that one bit is masked off; any other
        // modifier, such as Shift or Control, lets the key through untouched.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        if (key->key() != Qt::Key_Space && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        const auto* w = static_cast<QWidget*>(watched);
        if (!w->isEnabled())
            return false;
        // Returning true eats the key, so the widget's own key handling does not act on the same
        // press a second time.
        face.activate();
        return true;
    }
};

// Not findChild: without a meta-object of its own a holder would match any child.
template <class Holder>
Holder* childOfType(QObject* object)
{
    // Returns the first match in child order; describe and ringOutside reuse an existing holder,
    // so a widget normally carries at most one of each kind.
    for (QObject* child : object->children())
        if (auto* holder = dynamic_cast<Holder*>(child))
            return holder;
    return nullptr;
}

FaceHolder* holderOf(QObject* object) { return childOfType<FaceHolder>(object); }

class Described : public QAccessibleWidget {
public:
    // The role is taken once from the face here; name, state and actions below read the face
    // afresh on every query.
    Described(QWidget* w, FaceHolder* holder) : QAccessibleWidget(w, holder->face.role), holder_(holder) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const Face* f = face();
            // Order: the face's name, then Qt's own text for the widget, then the tooltip when
            // both are empty.
            QString name = f && f->name ? f->name() : QAccessibleWidget::text(t); // a window: its title
            return name.isEmpty() ? widget()->toolTip() : name;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // face() is null once the owner is past its own destructor, so a dying widget reports only
        // the base state.
        if (const Face* f = face()) {
            if (f->checked) {
                s.checkable = true;
                s.checked = f->checked();
            }
            if (f->selected) {
                s.selectable = true;
                s.selected = f->selected();
            }
            if (f->expanded) {
                s.expandable = true;
                s.expanded = f->expanded();
                // collapsed is kept as the exact opposite of expanded so a screen reader never
                // sees both or neither.
                s.collapsed = !s.expanded;
            }
        }
        return s;
    }
    QStringList actionNames() const override
    {
        QStringList names;
        // The main action is listed only while the widget is enabled; doAction checks the same
        // conditions, so a disabled control ignores a press.
        if (const Face* f = face(); f && f->activate && widget()->isEnabled())
            names << mainAction(*f);
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        const Face* f = face();
        if (f && f->activate && widget()->isEnabled() && name == mainAction(*f))
            f->activate();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    const Face* face() const { return holder_ && holder_->alive() ? &holder_->face : nullptr; }
    // A switch toggles; a radio button or a list item is pressed to choose it.
    QString mainAction(const Face& f) const
    {
        // For example, a checkbox face with checked set gets toggle; a radio button with checked
        // set still gets press.
        return f.checked && role() != QAccessible::RadioButton ? toggleAction() : pressAction();
    }
    QPointer<FaceHolder> holder_;
};

// Carries a drawn list's items and the elements made for them so far (made on first query,
// registered with Qt, let go with the list or when their item goes).
class ItemsHolder : public QObject {
public:
    // The owner and its kind are captured the same way as in FaceHolder, so count() drops to zero
    // once the list's own destructor has run.
    ItemsHolder(QWidget* w, Items i) : QObject(w), items(std::move(i)), owner_(w), kind_(w->metaObject()) {}
    // Deletes every element interface registered for this list, so none outlives the widget in
    // Qt's registry.
    ~ItemsHolder() override { trim(0); }
    bool alive() const { return owner_ && owner_->metaObject()->inherits(kind_); }
    QWidget* widget() const { return owner_; }
    // Zero when the owner is dying or the list gave no count function, which makes every
    // ItemAccessible report itself invalid.
    int count() const { return alive() && items.count ? items.count() : 0; }
    QAccessibleInterface* element(int index);
    // A linear search over elements made so far; an element never queried, or one already trimmed
    // away, gives -1.
    int indexOf(const QAccessibleInterface* element) const
    {
        for (size_t i = 0; i < ids_.size(); ++i)
            if (ids_[i] && QAccessible::accessibleInterface(ids_[i]) == element)
                return int(i);
        return -1;
    }
    // Drops slots from the end down to count, deleting each registered interface; a list shrinking
    // from 5 items to 3 loses slots 4 and 3. Slots still 0 were never made and are simply popped.
    void trim(int count)
    {
        while (int(ids_.size()) > count) {
            if (ids_.back())
                QAccessible::deleteAccessibleInterface(ids_.back());
            ids_.pop_back();
        }
    }
    Items items;

private:
    QPointer<QWidget> owner_;
    const QMetaObject* kind_;
    // One slot per index up to the highest index asked for; 0 means no element was made for that
    // index yet.
    std::vector<QAccessible::Id> ids_;
};

ItemsHolder* itemsHolderOf(QObject* object)
{
    for (QObject* child : object->children())
        if (auto* holder = dynamic_cast<ItemsHolder*>(child))
            return holder;
    return nullptr;
}

// A list item with no QObject behind it: every answer goes through the holder and its index, and
// it turns invalid once the index reaches the list's current count or the holder is gone.
class ItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ItemAccessible(ItemsHolder* holder, int index) : holder_(holder), index_(index) {}

    bool isValid() const override { return holder_ && index_ < holder_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        // The item's window is that of the list widget's top-level window; invalid items report
        // none.
        return isValid() && holder_->widget()->window() ? holder_->widget()->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        return isValid() ? QAccessible::queryAccessibleInterface(holder_->widget()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const Items& items = holder_->items;
        if (t == QAccessible::Name && items.name)
            return items.name(index_);
        if (t == QAccessible::Description && items.description)
            return items.description(index_);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid() || !holder_->items.rect)
            return {};
        const QRect r = holder_->items.rect(index_);
        // items.rect gives widget-local coordinates; only the top-left corner is mapped, so the
        // size is kept as given.
        return {holder_->widget()->mapToGlobal(r.topLeft()), r.size()};
    }
    // Reported even for an invalid item while the holder exists, since the role does not depend on
    // the index.
    QAccessible::Role role() const override { return holder_ ? holder_->items.itemRole : QAccessible::NoRole; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const Items& items = holder_->items;
        // Without an enabled function every item counts as enabled; a disabled list widget still
        // disables all of them.
        const bool enabled = !items.enabled || items.enabled(index_);
        s.disabled = !enabled || !holder_->widget()->isEnabled();
        s.focusable = !s.disabled;
        // Only the item whose index equals items.focused() is focused, and only while the list
        // widget itself holds focus.
        s.focused = holder_->widget()->hasFocus() && items.focused && items.focused() == index_;
        if (items.selected) {
            s.selectable = true;
            s.selected = items.selected(index_);
        }
        s.invisible = !holder_->widget()->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override
    {
        // The press action is offered only when the list can activate items and this item is not
        // disabled; doAction reuses this list as its guard.
        return isValid() && holder_->items.activate && !state().disabled ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && !actionNames().isEmpty())
            holder_->items.activate(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<ItemsHolder> holder_;
    int index_;
};

// Elements are made on first request and registered with Qt, which keeps them by id; the holder
// only remembers ids.
QAccessibleInterface* ItemsHolder::element(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    // For example, asking for index 3 while ids_ has one slot grows it to four; slots 1 and 2 stay
    // 0 until asked for.
    if (size_t(index) >= ids_.size())
        ids_.resize(size_t(index) + 1, 0);
    if (!ids_[size_t(index)])
        ids_[size_t(index)] = QAccessible::registerAccessibleInterface(new ItemAccessible(this, index));
    return QAccessible::accessibleInterface(ids_[size_t(index)]);
}

class ItemsAccessible : public QAccessibleWidget {
public:
    // The list's own role comes from the items description; each item's role comes from itemRole.
    ItemsAccessible(QWidget* w, ItemsHolder* holder) : QAccessibleWidget(w, holder->items.role), holder_(holder) {}

    int childCount() const override { return holder_ ? holder_->count() : 0; }
    QAccessibleInterface* child(int index) const override { return holder_ ? holder_->element(index) : nullptr; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return holder_ ? holder_->indexOf(child) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (!holder_ || !holder_->items.rect)
            return nullptr;
        // Qt passes screen coordinates; the first item whose widget-local rectangle contains the
        // point wins.
        const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
        for (int i = 0, n = holder_->count(); i < n; ++i)
            if (holder_->items.rect(i).contains(at))
                return holder_->element(i);
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        if (!holder_ || !widget()->hasFocus() || !holder_->items.focused)
            return nullptr;
        // element's range check turns an out-of-range index, such as a negative one meaning no
        // focused item, into no child.
        return holder_->element(holder_->items.focused());
    }

private:
    QPointer<ItemsHolder> holder_;
};

// A control without a name of its own takes the one its row (or field) was given.
QString ownerName(const QWidget* w)
{
    // Walks from the parent upward through the window itself, so a name from another window is
    // never borrowed.
    for (const QWidget* up = w->parentWidget(); up; up = up->isWindow() ? nullptr : up->parentWidget())
        if (!up->accessibleName().isEmpty())
            return up->accessibleName();
    return {};
}

// The drawn sliders: one adjustable element whose value is the level, set, increased and
// decreased through the same path as a drag.
class DrawnLevelAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit DrawnLevelAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Slider) {}
    // None once the slider's own destructor has run.
    DrawnLevel* slider() const { return dynamic_cast<DrawnLevel*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return slider() ? slider()->accessibilityValue() : QString();
        // A drawn slider with no accessible name of its own is heard by the nearest named
        // ancestor, such as its row.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return ownerName(widget());
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return slider() ? slider()->accessibilityValue().toLongLong() : QVariant(); }
    void setCurrentValue(const QVariant& v) override
    {
        bool ok = false;
        const double level = v.toDouble(&ok);
        // Values that are not numbers, infinite or NaN are ignored instead of reaching the slider.
        if (DrawnLevel* s = slider(); s && ok && std::isfinite(level))
            s->accessibilitySet(level);
    }
    QVariant maximumValue() const override { return slider() ? slider()->range().upper : QVariant(); }
    QVariant minimumValue() const override { return slider() ? slider()->range().lower : QVariant(); }
    QVariant minimumStepSize() const override { return kStep; }

    QStringList actionNames() const override
    {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        DrawnLevel* s = slider();
        // Both step actions are listed even without a live slider, but then they do nothing.
        if (s && name == increaseAction())
            s->accessibilityIncrement();
        else if (s && name == decreaseAction())
            s->accessibilityDecrement();
        else
            QAccessibleWidget::doAction(name);
    }
};

// A platform slider to assistive technology: a value, stepped by its own single step.
class PlatformSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit PlatformSliderAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Slider) {}
    QSlider* slider() const { return static_cast<QSlider*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QStringList actionNames() const override
    {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        // triggerAction moves by the slider's single step and emits its action and value signals
        // as a key step does.
        if (name == increaseAction())
            slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        else if (name == decreaseAction())
            slider()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else
            QAccessibleWidget::doAction(name);
    }
};

// The platform slider inside a level row: named by the row's title, its value the level (not
// the slider's internal steps).
class LevelSliderAccessible : public PlatformSliderAccessible {
public:
    using PlatformSliderAccessible::PlatformSliderAccessible;
    // The slider's parent when it is a LevelRow; null otherwise, and then each override below
    // falls back to the base slider answers.
    LevelRow* row() const { return dynamic_cast<LevelRow*>(widget()->parentWidget()); }

    QString text(QAccessible::Text t) const override
    {
        if (const LevelRow* r = row()) {
            if (t == QAccessible::Value)
                return r->readout();
            if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
                return r->title();
        }
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return row() ? row()->level() : QVariant(); }
    void setCurrentValue(const QVariant& v) override
    {
        bool ok = false;
        const double level = v.toDouble(&ok);
        // The level is handed to the row as a level, not written into the slider's internal step
        // positions.
        if (LevelRow* r = row(); r && ok && std::isfinite(level))
            r->setLevelAsDragged(level);
    }
    QVariant maximumValue() const override { return row() ? row()->range().upper : QVariant(); }
    QVariant minimumValue() const override { return row() ? row()->range().lower : QVariant(); }
    // The row's own step, in level units, rather than the platform slider's single step.
    QVariant minimumStepSize() const override { return row() ? row()->step() : QVariant(); }
};

// A platform slider whose positions a person knows by a text (a display mode's label): the
// value interface moves it as a key step does, and the value heard is the text.
class TextValueSliderAccessible : public PlatformSliderAccessible {
public:
    TextValueSliderAccessible(QWidget* w, FaceHolder* holder) : PlatformSliderAccessible(w), holder_(holder) {}

    QString text(QAccessible::Text t) const override
    {
        // The face's text is used only while its owner is alive and the face gives one; otherwise
        // Qt's own value text is used.
        if (t == QAccessible::Value && holder_ && holder_->alive() && holder_->face.valueText)
            return holder_->face.valueText();
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return slider()->value(); }
    void setCurrentValue(const QVariant& v) override
    {
        bool ok = false;
        const int value = v.toInt(&ok);
        // Non-integer values are ignored; QSlider::setValue clamps the rest to the slider's
        // minimum and maximum.
        if (ok)
            slider()->setValue(value);
    }
    QVariant maximumValue() const override { return slider()->maximum(); }
    QVariant minimumValue() const override { return slider()->minimum(); }
    QVariant minimumStepSize() const override { return slider()->singleStep(); }

private:
    QPointer<FaceHolder> holder_;
};

// Qt leaves popup windows out of the application's children, which hides a panel dropped
// from the menu bar from every screen reader. A shown popup that is not a menu (menus are
// announced on their own) is listed after the ordinary windows.
class ApplicationAccessible : public QAccessibleApplication {
public:
    // Ordinary windows keep their indexes; panels follow them.
    int childCount() const override { return QAccessibleApplication::childCount() + int(panels().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        const QList<QWidget*> extra = panels();
        // For example, with two ordinary windows and one panel, index 2 gives the panel and index
        // 3 gives none.
        return index - windows < extra.size() ? QAccessible::queryAccessibleInterface(extra[index - windows]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const int windows = QAccessibleApplication::childCount();
        // An element without a QObject, or one that is not a listed panel, is left to the base
        // lookup.
        const int at = child ? int(panels().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
        return at >= 0 ? windows + at : QAccessibleApplication::indexOfChild(child);
    }

private:
    // Computed afresh on each call, so a panel appears as soon as it is shown and disappears when
    // hidden.
    static QList<QWidget*> panels()
    {
        QList<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowType() == Qt::Popup && w->isVisible() && !qobject_cast<QMenu*>(w))
                out.append(w);
        return out;
    }
};

// The checks run in order and the first match wins; returning null leaves the object to Qt's other
// factories.
QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (object && object == qApp && className == QLatin1String("QApplication"))
        return new ApplicationAccessible;
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* w = static_cast<QWidget*>(object);
    // Drawn sliders are handled before any face, so a face on one does not change its interface.
    if (dynamic_cast<DrawnLevel*>(w))
        return new DrawnLevelAccessible(w);
    // Only for a widget still whole: Qt asks for the parent's interface while a widget's
    // children are taken down, and an interface made then would outlive the widget in the cache.
    // Before the class name: a level slider described by a text is heard by its text.
    FaceHolder* holder = holderOf(object);
    // A holder whose owner is dying counts as no holder at all.
    if (holder && !holder->alive())
        holder = nullptr;
    if (holder && holder->face.valueText && qobject_cast<QSlider*>(object))
        return new TextValueSliderAccessible(w, holder);
    if (className == QLatin1String("LevelSlider"))
        return new LevelSliderAccessible(w);
    if (holder)
        return new Described(w, holder);
    // A list is described only when it has no face; a face takes precedence over items on the same
    // widget.
    if (ItemsHolder* holder = itemsHolderOf(object); holder && holder->alive())
        return new ItemsAccessible(w, holder);
    return nullptr;
}

} // namespace

void install()
{
    // The static's initialiser runs once, so repeated calls never install the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

void describe(QWidget* widget, Face face)
{
    install();
    // A second call replaces the face and rebinds owner and kind on the same holder rather than
    // adding another; an interface Qt already made keeps the role it was given.
    if (FaceHolder* old = holderOf(widget))
        old->setFace(std::move(face));
    else
        new FaceHolder(widget, std::move(face));
}

void describeItems(QWidget* widget, Items items)
{
    install();
    // The items are replaced but the elements already made are kept; itemsChanged trims those
    // beyond the new count.
    if (ItemsHolder* old = itemsHolderOf(widget))
        old->items = std::move(items);
    else
        new ItemsHolder(widget, std::move(items));
}

void itemsChanged(QWidget* widget)
{
    // Elements below the new count stay registered and now stand for whatever item has that index.
    if (ItemsHolder* holder = itemsHolderOf(widget))
        holder->trim(holder->count());
}

void announceItemFocus(QWidget* widget, int index)
{
    // Nothing is sent while no assistive technology is listening, which also avoids making element
    // interfaces for nobody.
    if (!QAccessible::isActive())
        return;
    ItemsHolder* holder = itemsHolderOf(widget);
    // The element is made on demand; an index outside the list sends nothing.
    if (QAccessibleInterface* element = holder ? holder->element(index) : nullptr) {
        QAccessibleEvent event(element, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void announceItemSelection(QWidget* widget, int index)
{
    if (!QAccessible::isActive())
        return;
    ItemsHolder* holder = itemsHolderOf(widget);
    if (QAccessibleInterface* element = holder ? holder->element(index) : nullptr) {
        QAccessible::State changed;
        // The event marks only that the selected flag changed; listeners read the new value from
        // the element's state().
        changed.selected = true;
        QAccessibleStateChangeEvent event(element, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void paintFocusRing(QPainter& p, const QWidget* widget, const QPainterPath& shape)
{
    // Nothing is drawn unless the widget has keyboard focus, so callers may call this on every
    // paint.
    if (!widget->hasFocus())
        return;
    // save and restore leave the caller's pen, brush, opacity and hints as they were.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(1.0); // a translucent ring falls below 3:1
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(focusRingColor(widget), kRingWidth));
    p.drawPath(shape);
    p.restore();
}

namespace {

double luminance(const QColor& c)
{
    // Each sRGB channel is linearised and weighted into relative luminance; alpha is ignored, so
    // translucent colours must be composited first.
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double x = luminance(a), y = luminance(b);
    // Lighter over darker, both offset by 0.05; black against white gives 1.05 / 0.05 = 21,
    // identical colours give 1.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

} // namespace

// The surfaces a focus ring can sit on in one appearance, composited over the window so their
// luminance is meaningful.
std::vector<QColor> ringSurfaces(const QColor& accent, bool dark)
{
    const QPalette palette = Theme::appearancePalette(dark);
    const QColor window = palette.color(QPalette::Window);
    const QColor primary = palette.color(QPalette::WindowText);
    const auto primaryAt = [&](qreal opacity) { return withAlpha(primary, opacity); };
    // The glass bodies of the clear, regular and solid styles.
    const QColor bodies[] = {dark ? QColor(255, 255, 255, 18) : QColor(255, 255, 255, 60),
                             dark ? QColor(46, 46, 50, 190) : QColor(248, 248, 250, 190), primaryAt(0.06)};
    // The sidebar's selected row, a pill of the accent.
    std::vector<QColor> all{window, palette.color(QPalette::Button), over(withAlpha(accent, dark ? 0.45 : 0.22), window)};
    // Three bodies, each giving two cards with three colours apiece: 18 surfaces, 21 with the
    // three above.
    for (const QColor& body : bodies) {
        // Each body is taken plainly over the window and with a 14% accent tint on top.
        for (const QColor& card : {over(body, window), over(withAlpha(accent, 0.14), over(body, window))}) {
            all.push_back(card);
            all.push_back(over(body, card));              // a glass button on the card
            all.push_back(over(primaryAt(0.10), card));   // a hovered or selected row
        }
    }
    return all;
}

namespace {
QColor searchRingColor(const QColor& accent, bool dark)
{
    const std::vector<QColor> surfaces = ringSurfaces(accent, dark);
    const QColor toward = dark ? QColor(Qt::white) : QColor(Qt::black);
    // A little above 3: the ring's antialiased edge and rounding take some of it.
    constexpr double kWanted = 3.1;
    // 51 blends from the accent (t = 0) to white in dark or black in light mode in steps of 0.02;
    // the first that clears every surface wins, and the accent itself wins when it already does.
    for (int step = 0; step <= 50; ++step) {
        const qreal t = step / 50.0;
        // Built from three channels only, so the ring is opaque whatever alpha the accent has.
        const QColor ring = QColor::fromRgbF(float(accent.redF() + (toward.redF() - accent.redF()) * t),
                                             float(accent.greenF() + (toward.greenF() - accent.greenF()) * t),
                                             float(accent.blueF() + (toward.blueF() - accent.blueF()) * t));
        bool enough = true;
        for (const QColor& s : surfaces)
            enough = enough && contrastRatio(ring, s) >= kWanted;
        if (enough)
            return ring;
    }
    // When no blend clears all surfaces, pure white or black is the last resort.
    return toward;
}
} // namespace

QColor focusRingColor(const QColor& accent, bool dark)
{
    // Asked at every paint of a ring, from the main thread; the accents and appearances are few.
    static QHash<QPair<QRgb, bool>, QColor> found;
    // The key includes alpha, so two accents differing only in alpha are searched separately;
    // entries are never removed.
    const auto key = qMakePair(accent.rgba(), dark);
    if (const auto it = found.constFind(key); it != found.constEnd())
        return *it;
    return *found.insert(key, searchRingColor(accent, dark));
}

QColor focusRingColor(const QWidget* widget) { return focusRingColor(kvmAccent(widget), isDark(widget)); }

namespace {

// Carries a widget's ring outline; a child, so it goes with the widget.
class RingOutline : public QObject {
public:
    // Without an around widget the ring goes around the widget itself.
    RingOutline(QWidget* widget, Outline outline, QWidget* around)
        : QObject(widget), outline(std::move(outline)), around(around ? around : widget)
    {
    }
    Outline outline;
    QPointer<QWidget> around;
};

RingOutline* ringOutlineOf(QObject* object) { return childOfType<RingOutline>(object); }

// One transparent widget laid over the focused control and the margin around it, which the
// control itself cannot paint: a child of the nearest scrolled page or window, so it moves
// and is clipped with the control, and above its siblings. A focus frame to Qt, so assistive
// technology passes over it; it places and draws itself.
class RingFrame : public QFocusFrame {
public:
    // The gap plus the pen width, truncated, plus one pixel so the ring's antialiased edge is not
    // clipped.
    static constexpr int kMargin = int(kRingGap + kRingWidth) + 1;

    explicit RingFrame(QWidget* parent) : QFocusFrame(parent)
    {
        // Clicks pass through to the controls below, and the frame never takes focus itself.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        followTheme(this);
    }

    QWidget* target() const { return target_; }

    void setTarget(QWidget* target, RingOutline* outline)
    {
        // Filters from the previous target's chain are removed first, so a widget no longer ringed
        // stops moving the frame.
        for (QObject* watched : std::as_const(watched_))
            if (watched)
                watched->removeEventFilter(this);
        watched_.clear();
        target_ = target;
        outline_ = outline;
        if (!target_) {
            hide();
            return;
        }
        QWidget* host = target_->window();
        // Watches every widget from the target upward; the first one whose parent is a scroll
        // area's viewport makes that viewport the host, so the ring scrolls and clips with the
        // page. Otherwise the window hosts it.
        for (QWidget* up = target_; up && !up->isWindow(); up = up->parentWidget()) {
            watched_.push_back(up);
            up->installEventFilter(this);
            QWidget* parent = up->parentWidget();
            if (parent && qobject_cast<QAbstractScrollArea*>(parent->parentWidget())
                && static_cast<QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent) {
                host = parent;
                break;
            }
        }
        if (parentWidget() != host)
            setParent(host);
        place();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Any move, resize, show, hide or restacking in the watched chain can shift or hide the
        // control, so the frame is placed again.
        switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            place();
            break;
        case QEvent::ParentChange:
            // A new parent may mean a different host, so the whole chain and host are found again.
            setTarget(target_, outline_);
            break;
        default: break;
        }
        // Events always continue to the watched widgets.
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        if (!target_ || !outline_ || !outline_->outline)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The outline path is in the around widget's coordinates; the offset between it and the
        // frame is found through the shared window.
        p.translate(outline_->around->mapTo(window(), QPoint()) - mapTo(window(), QPoint()));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(focusRingColor(target_), kRingWidth));
        // The outline grows by the gap plus half the pen width, so the stroke's inner edge sits
        // exactly the gap away from the control.
        p.drawPath(outline_->outline(kRingGap + kRingWidth / 2));
    }

private:
    void place()
    {
        QWidget* around = outline_ ? outline_->around.data() : nullptr;
        // The frame hides whenever the target, its outline widget or its host is missing, or the
        // target is not visible.
        if (!target_ || !around || !parentWidget() || !target_->isVisible()) {
            hide();
            return;
        }
        const QPoint at = around->mapTo(window(), QPoint()) - parentWidget()->mapTo(window(), QPoint());
        // For example, a 100×30 around widget gets a frame of (100 + 2·kMargin) × (30 +
        // 2·kMargin).
        setGeometry(QRect(at, around->size()).adjusted(-kMargin, -kMargin, kMargin, kMargin));
        // raise keeps the frame above siblings that were added or raised after it.
        raise();
        show();
        update();
    }

    QPointer<QWidget> target_;
    QPointer<RingOutline> outline_;
    std::vector<QPointer<QObject>> watched_;
};

QPointer<RingFrame>& ringFrameRef()
{
    // One frame for the whole application; it moves between hosts as focus moves.
    static QPointer<RingFrame> frame;
    return frame;
}

void followFocus(QWidget* now)
{
    RingOutline* outline = now ? ringOutlineOf(now) : nullptr;
    QPointer<RingFrame>& frame = ringFrameRef();
    // Focus moving to a widget with no outline, or to nothing, hides the frame.
    if (!outline || !outline->around) {
        if (frame)
            frame->setTarget(nullptr, nullptr);
        return;
    }
    if (!frame)
        frame = new RingFrame(now->window()); // goes with the window it was made in
    frame->setTarget(now, outline);
}

} // namespace

void ringOutside(QWidget* widget, Outline outline, QWidget* around)
{
    if (!outline) {
        QWidget* ringed = around ? around : widget;
        // The default outline is the widget's rectangle with 4-pixel corners, grown on each side
        // by the outset; an outset of 3 gives corners of 7.
        outline = [ringed](qreal outset) {
            QPainterPath path;
            path.addRoundedRect(QRectF(ringed->rect()).adjusted(-outset, -outset, outset, outset), 4 + outset,
                                4 + outset);
            return path;
        };
    }
    // A second call replaces the outline and around widget instead of adding another holder.
    if (RingOutline* existing = ringOutlineOf(widget)) {
        existing->outline = std::move(outline);
        existing->around = around ? around : widget;
    } else {
        new RingOutline(widget, std::move(outline), around);
    }
    // Connected once for the application, however many widgets are ringed.
    static const bool following = [] {
        QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) { followFocus(now); });
        return true;
    }();
    Q_UNUSED(following);
    // A widget already focused gets no focusChanged signal, so the ring is placed at once.
    if (widget->hasFocus())
        followFocus(widget);
}

QWidget* ringedWidget()
{
    const QPointer<RingFrame>& frame = ringFrameRef();
    // Null while the frame is hidden, even if it still remembers a target.
    return frame && frame->target() && frame->isVisible() ? frame->target() : nullptr;
}

QWidget* ringFrame() { return ringFrameRef().data(); }

void announceState(QWidget* widget, QAccessible::State changed)
{
    // Skipped while no assistive technology is listening.
    if (!QAccessible::isActive())
        return;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

void announceValue(QWidget* widget, double value)
{
    // Skipped likewise; the value is sent as given, with no range check here.
    if (!QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent event(widget, value);
    QAccessible::updateAccessibility(&event);
}

} // namespace design::a11y
