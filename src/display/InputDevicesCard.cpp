/*
 * Lists the selected monitor's inputs as editable rows, where the user names each input's device,
 * picks its symbol, hides it from the menu or switches the monitor to it. The card takes its
 * choices from InputSourceMenu::choices, puts this Mac's input first and splits them into two
 * KeyedRows lists, shown and hidden, keyed by each input's code text. Every DisplayManager change
 * triggers sync, which adds or drops rows by key and then pushes the newest choice into each row.
 * Rows never keep edits themselves: each edit goes through DisplayManager::setInputDevice, and the
 * change it causes comes back through sync.
 */
#include "display/InputDevicesCard.h"

#include "app/Texts.h"
#include "design/Accessibility.h"
#include "design/Card.h"
#include "design/Controls.h"
#include "design/Paint.h"
#include "design/Rows.h"
#include "design/Shapes.h"
#include "design/Symbols.h"
#include "design/TextLine.h"
#include "design/Theme.h"
#include "design/ViewSync.h"
#include "display/InputSourceMenu.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The row key for an input; visibleCodes and hiddenCodes read these keys back as base 16.
QString codeKey(uint16_t code) { return DisplayManager::codeText(code); }

} // namespace

// ---- InputSymbolMenu

InputSymbolMenu::InputSymbolMenu(QWidget* parent) : GlassMenuButton(QString(), "cable.connector", parent)
{
    setForm(Form::plain);
    setIndicatorVisible(false);
    setFixedSize(30, 30);
    setToolTip(Texts::tr("Simgeyi değiştir"));
    // The focus ring follows the round button, grown by the outset the accessibility helper asks
    // for.
    design::a11y::ringOutside(this, [this](qreal outset) {
        return circle(QRectF(rect()).adjusted(0.5 - outset, 0.5 - outset, outset - 0.5, outset - 0.5));
    });
}

// Refreshes the symbol, the spoken name and description, and the filled look that marks the input
// the monitor now shows.
void InputSymbolMenu::setShown(const QString& symbol, bool active, const QString& port)
{
    setSymbol(symbol);
    setAccessibleName(Texts::tr("%1 girişinin simgesi", port));
    setAccessibleDescription(InputDeviceRow::symbolName(symbol));
    active_ = active;
    update();
}

void InputSymbolMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the antialiased circle's edge stays inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The active input gets a solid accent disc with a white symbol; the others get a faint disc
    // with a secondary-colored symbol.
    design::fillShape(p, circle(r), active_ ? kvmAccent(this) : primaryColor(this, 0.08));
    if (isDown())
        design::fillShape(p, circle(r), QColor(0, 0, 0, 30));
    Symbols::draw(p, symbol(), Symbols::boxFor(13, r.center()), active_ ? QColor(Qt::white) : secondaryColor(this),
                  SymbolWeight::semibold);
}

// ---- InputDeviceRow

const std::vector<std::pair<QString, QString>>& InputDeviceRow::symbolChoices()
{
    // Built on the first call and kept; the order here is the order of the symbol menu, and
    // fillSymbols matches menu actions to it by index.
    static const std::vector<std::pair<QString, QString>> all{
        {"laptopcomputer", Texts::tr("Dizüstü")},   {"desktopcomputer", Texts::tr("Masaüstü")},
        {"macmini", "Mac mini"},                    {"pc", "PC"},
        {"gamecontroller", Texts::tr("Oyun konsolu")}, {"tv", Texts::tr("TV kutusu")},
        {"appletv", "Apple TV"},                    {"play.rectangle", Texts::tr("Medya oynatıcı")},
        {"display", Texts::tr("Ekran")},            {"cable.connector", Texts::tr("Genel")},
    };
    return all;
}

QString InputDeviceRow::symbolName(const QString& symbol)
{
    for (const auto& [s, name] : symbolChoices())
        if (s == symbol)
            return name;
    // An unknown symbol is read out as "Genel", the name of the cable.connector entry.
    return Texts::tr("Genel");
}

InputDeviceRow::InputDeviceRow(DisplayManager& display, DisplayManager::InputChoice choice, QWidget* parent)
    : QWidget(parent), display_(display), choice_(std::move(choice))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 5, 6, 5);
    row->setSpacing(10);

    symbolMenu_ = new InputSymbolMenu;
    symbolMenu_->setMenuFill([this](QMenu& menu) { fillSymbols(menu); });
    row->addWidget(symbolMenu_);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    name_ = new TextField;
    name_->setFont(design::bodyFont(QFont::Medium));
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        edit([&](DisplayManager::InputDevice& d) { d.name = text; });
    });
    texts->addWidget(name_);
    port_ = new TextLine(QString(), design::subheadlineFont(), TextLine::Tone::secondary);
    auto* portRow = new QHBoxLayout;
    portRow->addSpacing(4); // under the field's text, which the field insets by its margins
    portRow->addWidget(port_, 1);
    texts->addLayout(portRow);
    row->addLayout(texts, 1);
    row->addSpacing(8);

    chip_ = new StatusChip(QString(), "checkmark.circle.fill", SystemColor::green);
    row->addWidget(chip_);
    switch_ = new GlassButton(Texts::tr("Geç"));
    switch_->setFont(design::calloutFont());
    switch_->setToolTip(Texts::tr("Monitörü bu girişe geçir"));
    connect(switch_, &QPushButton::clicked, this, [this] { InputSourceMenu::switchTo(display_, choice_.code); });
    row->addWidget(switch_);

    hide_ = new GlassButton(QString(), "eye.slash", GlassButton::Form::plain);
    hide_->setFixedSize(22, 22);
    connect(hide_, &QPushButton::clicked, this, [this] {
        edit([](DisplayManager::InputDevice& d) { d.hidden = !d.hidden; });
    });
    row->addWidget(hide_);

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Fills every control from the choice, so a new row looks like one updated by sync.
    setChoice(choice_);
}

// False when the monitor's current input is unknown, so then no row counts as active.
bool InputDeviceRow::isActive() const { return display_.currentInput() == choice_.code; }

void InputDeviceRow::setChoice(const DisplayManager::InputChoice& choice)
{
    choice_ = choice;
    const bool active = isActive();
    symbolMenu_->setShown(InputSourceMenu::shownSymbol(choice_), active, choice_.port);
    name_->setPlaceholderText(choice_.isThisMac ? DisplayManager::thisMacName() : Texts::tr("Cihaz adı ekle"));
    // Each row's controls carry their input in their names, so a screen reader tells the rows apart.
    name_->setAccessibleName(Texts::tr("%1 için cihaz adı", choice_.port));
    name_->syncText(choice_.device.name);
    port_->setText(choice_.port);

    // This Mac's chip wins over the active one: an input that is both shows "Bu Mac" in green.
    chip_->setVisible(choice_.isThisMac || active);
    if (choice_.isThisMac) {
        chip_->setText(Texts::tr("Bu Mac"));
        chip_->setTint(SystemColor::green);
    } else if (active) {
        chip_->setText(Texts::tr("Etkin"));
        chip_->setTint(Tint::accent());
    }
    // The switch is offered only for another device's input that is not already shown and is not
    // hidden.
    switch_->setVisible(!choice_.isThisMac && !active && !choice_.device.hidden);
    switch_->setAccessibleName(Texts::tr("%1 girişine geç", choice_.port));

    hide_->setSymbol(choice_.device.hidden ? "eye" : "eye.slash");
    hide_->setTint(Tint::secondary());
    hide_->setToolTip(choice_.device.hidden ? Texts::tr("Menüde göster") : Texts::tr("Menüde gizle"));
    hide_->setAccessibleName(choice_.device.hidden ? Texts::tr("%1 girişini menüde göster", choice_.port)
                                                   : Texts::tr("%1 girişini menüde gizle", choice_.port));
    // The hide button is disabled for this Mac's input and for the active one, so neither can be
    // moved to the hidden list.
    const bool locked = choice_.isThisMac || active; // this Mac's and the active input stay in the menu
    hide_->setEnabled(!locked);
    // The button draws itself at 0.45 when disabled; this brings it to 0.3.
    if (locked && !hide_->graphicsEffect()) {
        auto* dim = new QGraphicsOpacityEffect(hide_);
        // Opacity effects multiply, so 0.3 / 0.45 ≈ 0.667 on top of the disabled 0.45 gives 0.3.
        // The checks keep one effect while locked and remove it once unlocked.
        dim->setOpacity(0.3 / 0.45);
        hide_->setGraphicsEffect(dim);
    } else if (!locked && hide_->graphicsEffect()) {
        hide_->setGraphicsEffect(nullptr);
    }
}


void InputDeviceRow::edit(const std::function<void(DisplayManager::InputDevice&)>& change)
{
    // Starts from the newest stored device for this code rather than the row's copy, so an edit
    // made since the last sync (say a name typed just before a hide click) is kept. The row's copy
    // is used only when the code is no longer offered.
    DisplayManager::InputDevice device = choice_.device;
    for (const auto& c : InputSourceMenu::choices(display_))
        if (c.code == choice_.code)
            device = c.device;
    change(device);
    display_.setInputDevice(device, choice_.code);
}

void InputDeviceRow::fillSymbols(QMenu& menu)
{
    addMenuSection(menu, Texts::tr("Simge"));
    QStringList titles;
    // Stays -1 when the shown symbol is not in the list, so no entry is checked.
    int checked = -1;
    const QString shown = InputSourceMenu::shownSymbol(choice_);
    const auto& all = symbolChoices();
    for (size_t i = 0; i < all.size(); ++i) {
        titles << all[i].second;
        if (all[i].first == shown)
            checked = int(i);
    }
    const auto actions = addMenuChoices(menu, titles, checked, [this](int i) {
        const QString symbol = symbolChoices()[size_t(i)].first;
        edit([&](DisplayManager::InputDevice& d) { d.symbol = symbol; });
    });
    // Actions are in the same order as the titles, so index i has the icon of symbolChoices()[i].
    for (qsizetype i = 0; i < actions.size(); ++i)
        actions[i]->setIcon(Symbols::icon(all[size_t(i)].first, &menu));
}

// ---- InputDevicesCard

std::vector<DisplayManager::InputChoice> InputDevicesCard::ordered(std::vector<DisplayManager::InputChoice> choices)
{
    // Stable sort: this Mac's input comes first and the other inputs keep the order choices gave
    // them.
    std::stable_sort(choices.begin(), choices.end(),
                     [](const auto& a, const auto& b) { return a.isThisMac && !b.isThisMac; });
    return choices;
}

InputDevicesCard::InputDevicesCard(DisplayManager& display, QWidget* parent) : QWidget(parent), display_(display)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card(14, this);
    outer->addWidget(card);

    card->addWidget(new CardHeader(Texts::tr("Bağlı cihazlar"), "rectangle.connected.to.line.below", Tint::secondary()));
    card->addWidget(new WrappingText(Texts::tr("Her girişe bağlı cihaza bir ad verin; menüde port yerine bu ad "
                                               "görünür. Başka bir cihaza geçmek KVM'i ona aktarır."),
                                     design::calloutFont()));

    auto* list = new QWidget;
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(2);
    visible_ = std::make_unique<KeyedRows>(listColumn);
    card->addWidget(list);
    error_ = new ErrorText;
    card->addWidget(error_);

    auto* hiddenList = new QWidget;
    auto* hiddenColumn = new QVBoxLayout(hiddenList);
    hiddenColumn->setContentsMargins(0, 4, 0, 0);
    hiddenColumn->setSpacing(2);
    hidden_ = std::make_unique<KeyedRows>(hiddenColumn);
    // The hidden list is folded in a disclosure group whose open state lives in showHidden_, so it
    // survives syncs.
    hiddenGroup_ = new DisclosureGroup(QString(), BoolBinding{[this] { return showHidden_; },
                                                              [this](bool open) { showHidden_ = open; }},
                                       hiddenList);
    card->addWidget(hiddenGroup_);

    // Every DisplayManager::changed runs sync; the direct call fills the card at construction.
    sync_ = new ViewSync(this, [this] { sync(); });
    sync_->follow(&display_, &DisplayManager::changed);
    sync();
}

InputDevicesCard::~InputDevicesCard() = default;

void InputDevicesCard::sync()
{
    const auto choices = ordered(InputSourceMenu::choices(display_));
    QStringList shownKeys, hiddenKeys;
    for (const auto& c : choices)
        (c.device.hidden ? hiddenKeys : shownKeys) << codeKey(c.code);
    // Builds a row only for a key that KeyedRows does not already hold; it returns nullptr if no
    // choice has that key.
    auto make = [this, &choices](const QString& key) -> QWidget* {
        for (const auto& c : choices)
            if (codeKey(c.code) == key)
                return new InputDeviceRow(display_, c);
        return nullptr;
    };
    // Shows the store's refusal only when the refused write was of the input-device names.
    error_->setError(display_.settingsError({DisplayManager::kInputDevicesKey}));
    visible_->sync(shownKeys, make);
    hidden_->sync(hiddenKeys, make);
    // KeyedRows keeps the rows whose keys remain, so each one gets its newest choice here; a new
    // row gets the same values it was built with.
    for (const auto& c : choices)
        if (auto* r = row(c.code))
            r->setChoice(c);
    // The group is shown only when at least one input is hidden, and its title counts them, for
    // example "Gizlenen girişler (2)".
    hiddenGroup_->setVisible(!hiddenKeys.isEmpty());
    hiddenGroup_->setTitle(Texts::tr("Gizlenen girişler (%1)", int(hiddenKeys.size())));
    hiddenGroup_->refresh();
}

InputDeviceRow* InputDevicesCard::row(uint16_t code) const
{
    // Looks in the shown list first, then in the hidden one; a code sits in only one of them after
    // a sync.
    if (auto* r = visible_->row<InputDeviceRow>(codeKey(code)))
        return r;
    return hidden_->row<InputDeviceRow>(codeKey(code));
}

std::vector<uint16_t> InputDevicesCard::visibleCodes() const
{
    std::vector<uint16_t> out;
    for (const QString& k : visible_->keys())
        out.push_back(uint16_t(k.toUInt(nullptr, 16)));
    return out;
}

std::vector<uint16_t> InputDevicesCard::hiddenCodes() const
{
    std::vector<uint16_t> out;
    for (const QString& k : hidden_->keys())
        out.push_back(uint16_t(k.toUInt(nullptr, 16)));
    return out;
}
