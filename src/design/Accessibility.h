#pragma once
// What assistive technology sees of the controls we draw ourselves. Qt knows its own widgets;
// ours are plain QWidgets to it, so each says what it is: the sliders through their own
// interfaces, the rest by a `Face` (role, name, states, the one action) given in the
// constructor. Interfaces are made on first query and cached, so `install()` must run before
// any control exists and after the QApplication (Qt asks the factory installed last first):
// main calls it, and every control's constructor calls it first.
#include "design/Bindings.h"

#include <QAccessible>
#include <QColor>
#include <QString>
#include <functional>
#include <vector>

class QPainter;
class QPainterPath;
class QWidget;

namespace design::a11y {

void install();

struct Face {
    QAccessible::Role role = QAccessible::Button;
    std::function<QString()> name{};   // empty: the widget's accessible name
    std::function<bool()> checked{};   // set: a checkable control in this state
    std::function<bool()> selected{};  // set: a selectable item in this state
    std::function<bool()> expanded{};  // set: an expandable header in this state
    std::function<void()> activate{};  // the press (or toggle, for a checkable one)
    // Set on a platform slider: what a reader hears as its value, in place of the position.
    std::function<QString()> valueText{};
    // Whose members the functions read (null: the widget itself). They are not called once its
    // destructor has begun: Qt still asks for the state while it takes a dying widget down.
    const QWidget* owner = nullptr;
};

// Gives `widget` its face; call before anything names the widget (that makes the interface).
void describe(QWidget* widget, Face face);

// A level control drawn by us (the capsule and the knob slider): a reader hears its rounded
// level, sets it as a drag would, and steps it within its range.
class DrawnLevel {
public:
    virtual ~DrawnLevel() = default;
    virtual ClosedRange range() const = 0;
    virtual QString accessibilityValue() const = 0;
    virtual void accessibilitySet(double value) = 0;
    virtual void accessibilityIncrement() = 0;
    virtual void accessibilityDecrement() = 0;
};

// The labelled row around a platform slider of the class "LevelSlider": a reader hears the
// row's title and level, not the slider's internal steps.
class LevelRow {
public:
    virtual ~LevelRow() = default;
    virtual QString title() const = 0;
    virtual QString readout() const = 0;
    virtual double level() const = 0;
    virtual ClosedRange range() const = 0;
    // What one arrow press or accessibility step moves the level by.
    virtual double step() const = 0;
    // A level from assistive technology, applied as a drag to it would apply it.
    virtual void setLevelAsDragged(double level) = 0;
};

// A widget that draws a list of items itself (rather than one widget per item) shows each item
// as a child element: named, in its place, enabled or not, pressed through `activate`.
struct Items {
    QAccessible::Role role = QAccessible::List; // the widget's own
    QAccessible::Role itemRole = QAccessible::Button;
    std::function<int()> count;
    std::function<QString(int)> name;
    std::function<QString(int)> description;
    std::function<bool(int)> enabled;
    std::function<bool(int)> selected; // set: the items are chosen, one at a time, by pressing
    std::function<int()> focused;      // the item the keyboard is on (-1: none)
    std::function<QRect(int)> rect;   // in the widget's coordinates
    std::function<void(int)> activate;
};
void describeItems(QWidget* widget, Items items);
// The number of items changed: elements of items that are gone are let go.
void itemsChanged(QWidget* widget);
// The keyboard moved to item `index` while the widget has focus.
void announceItemFocus(QWidget* widget, int index);
// Item `index` was chosen or let go.
void announceItemSelection(QWidget* widget, int index);

// Announce a change a screen reader follows: a checked/selected/expanded flip, a new value.
void announceState(QWidget* widget, QAccessible::State changed);
void announceValue(QWidget* widget, double value);

// The keyboard focus ring around `shape`, in `focusRingColor`; draws nothing unless the widget
// has focus. Called last in the paint of a control whose ring lies inside it (a row of a list,
// around what is not filled).
void paintFocusRing(QPainter& p, const QWidget* widget, const QPainterPath& shape);

// The colour of every focus ring: the accent of the window the widget is in, darkened (light
// appearance) or lightened (dark) as far as it must go to stand 3:1 against every surface a
// control sits on in that appearance, whatever the accent.
QColor focusRingColor(const QWidget* widget);
QColor focusRingColor(const QColor& accent, bool dark);
// The surfaces that colour is held against: the window, cards and buttons of each glass style,
// a hovered or selected row on them, the glass tinted with the accent.
std::vector<QColor> ringSurfaces(const QColor& accent, bool dark);
inline constexpr qreal kRingGap = 2;   // of the surface, between a control and its ring
inline constexpr qreal kRingWidth = 2;

// A control's outline in its own coordinates, grown by `outset` points on every side.
using Outline = std::function<QPainterPath(qreal outset)>;
// While `widget` has the keyboard focus, a ring is drawn outside `around` (default: the widget)
// along `outline` (default: its rectangle), with a gap of the surface between: it stands apart
// from a filled control (an accent fill, a switch that is on) as well as from the card.
void ringOutside(QWidget* widget, Outline outline = {}, QWidget* around = nullptr);
// The widget the ring is drawn around now, and its frame, for tests (null: no ring shown).
QWidget* ringedWidget();
QWidget* ringFrame();

} // namespace design::a11y
