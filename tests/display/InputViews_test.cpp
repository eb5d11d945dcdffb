/*
 * Tests the input-source menu and the input-devices card against the default simulated desk, whose
 * selected monitor 2 shows this Mac on code 0x0F. The fixture starts that desk and keeps the
 * selected display's key, which together with a code in hexadecimal text (such as "11") indexes
 * manager->inputDevices(). Menu tests refill the menu, trigger its actions, and check the
 * manager's current input and the writes under code 0x60. Card tests click row buttons, type names
 * and pick symbols, then check what the manager stored and how the card's rows and hidden group
 * change.
 */
#include "DisplayViewTest.h"

#include "app/Notifications.h"
#include "design/Controls.h"
#include "design/Rows.h"
#include "design/TextLine.h"
#include "display/InputDevicesCard.h"
#include "display/InputSourceMenu.h"
#include "window/Router.h"

#include <QAccessible>
#include <QApplication>

namespace {

class InputViewsTest : public DisplayViewTest {
protected:
    void SetUp() override
    {
        DisplayViewTest::SetUp();
        start(); // the default desk: monitor 2 shows this Mac on DisplayPort 1 (0x0F)
        // The key of the selected display's entry in inputDevices(); each test reads stored names,
        // symbols and hidden flags through it.
        key = manager->selected()->key;
    }
    // Matches by substring, since item labels may carry a device name before the port (as in "Oyun
    // PC · HDMI 1"); it returns null when nothing matches.
    static QAction* item(QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions())
            if (a->text().contains(text))
                return a;
        return nullptr;
    }
    static QStringList items(QMenu* menu)
    {
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() && a->text().isEmpty() ? "---" : a->text());
        return out;
    }
    void hide(uint16_t code)
    {
        // Stores an entry with empty name and symbol and only the hidden flag set, replacing
        // whatever was stored for that code.
        manager->setInputDevice(DisplayManager::InputDevice{"", "", true}, code);
        settle();
    }
    QString key;
};

TEST_F(InputViewsTest, MenuItemSwitchesTheMonitorsInputAndTheInputInUseSwitchesNothing)
{
    InputSourceMenu menu(*manager, Router::shared());
    EXPECT_EQ(menu.text(), DisplayManager::thisMacName());
    EXPECT_EQ(menu.symbol(), "laptopcomputer");
    menu.liveMenu()->refill();
    EXPECT_EQ(items(menu.liveMenu()),
              (QStringList{"Monitörü şuna geçir", DisplayManager::thisMacName() + " · DisplayPort 1", "HDMI 1",
                           "HDMI 2", "---", "Cihazları adlandır…"}));
    EXPECT_TRUE(item(menu.liveMenu(), "DisplayPort 1")->isChecked());
    clearTransfers();

    // Choosing HDMI 1 must write 0x11 under 0x60 and move the menu's label and symbol to that
    // input.
    item(menu.liveMenu(), "HDMI 1")->trigger();
    settle();
    EXPECT_EQ(manager->currentInput(), 0x11);
    ASSERT_FALSE(setsOf(2, 0x60).empty());
    EXPECT_EQ(setsOf(2, 0x60).back(), 0x11);
    EXPECT_EQ(menu.text(), "HDMI 1");
    EXPECT_EQ(menu.symbol(), "cable.connector");

    clearTransfers();
    menu.liveMenu()->refill();
    ASSERT_TRUE(item(menu.liveMenu(), "HDMI 1")->isChecked());
    // Triggering the input already in use must write nothing under 0x60.
    item(menu.liveMenu(), "HDMI 1")->trigger();
    settle();
    EXPECT_TRUE(setsOf(2, 0x60).empty());
}

TEST_F(InputViewsTest, NamingDevicesChoosesTheDisplayPageBeforeAskingForTheWindow)
{
    Router::shared().setPage(Router::Page::overview);
    std::vector<std::pair<QString, Router::Page>> posted;
    const auto connection = QObject::connect(&Notifications::shared(), &Notifications::posted,
                                             [&](const QString& name) { posted.push_back({name, Router::shared().page()}); });
    InputSourceMenu menu(*manager, Router::shared());
    menu.liveMenu()->refill();
    item(menu.liveMenu(), "Cihazları adlandır")->trigger();
    // Disconnects before the checks, so the lambda cannot outlive the local vector it writes to.
    QObject::disconnect(connection);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].first, Notifications::kOpenMainWindow);
    EXPECT_EQ(posted[0].second, Router::Page::display);
}

TEST_F(InputViewsTest, HiddenInputsLeaveTheMenuButTheOneInUseStaysItsLabel)
{
    // Hides every input, including 0x0F, the one in use: the menu keeps only its header, separator
    // and naming item, while the label still names this Mac.
    for (uint16_t code : {0x0F, 0x11, 0x12})
        hide(code);
    InputSourceMenu menu(*manager, Router::shared());
    menu.liveMenu()->refill();
    EXPECT_EQ(items(menu.liveMenu()), (QStringList{"Monitörü şuna geçir", "---", "Cihazları adlandır…"}));
    EXPECT_EQ(menu.text(), DisplayManager::thisMacName());
}

TEST_F(InputViewsTest, MenuLabelWithoutAnInputAndNamesWithAnAmpersand)
{
    manager->setInputDevice(DisplayManager::InputDevice{"Ev & İş", "pc", false}, 0x0F);
    InputSourceMenu menu(*manager, Router::shared());
    // The ampersand is doubled so the label shows it as written instead of treating it as a
    // shortcut marker.
    EXPECT_EQ(menu.text(), "Ev && İş") << "shown as written, not as a shortcut";
    EXPECT_EQ(menu.symbol(), "pc");
    // With no current input, sync() falls back to the generic "Giriş" label and symbol.
    manager->setCurrentInput(std::nullopt);
    menu.sync();
    EXPECT_EQ(menu.text(), "Giriş");
    EXPECT_EQ(menu.symbol(), "rectangle.on.rectangle");
}

class InputCardTest : public InputViewsTest {
protected:
    InputDevicesCard* card()
    {
        auto* c = show(new InputDevicesCard(*manager), {420, 0});
        idle();
        return c;
    }
};

TEST_F(InputCardTest, TypingANameStoresItOnEveryEditAndKeepsTheField)
{
    auto* c = new InputDevicesCard(*manager);
    // The card is owned here instead of through show(), so it is freed when the test ends.
    std::unique_ptr<QWidget> owner(c);
    c->resize(420, 400);
    c->show();
    c->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(c));
    InputDeviceRow* row = c->row(0x11);
    TextField* field = row->nameField();
    EXPECT_EQ(field->placeholderText(), "Cihaz adı ekle");
    EXPECT_EQ(c->row(0x0F)->nameField()->placeholderText(), DisplayManager::thisMacName());
    field->setFocus();

    QTest::keyClicks(field, "Oyun");
    // The name is stored after each typed key, not only when editing ends.
    EXPECT_EQ(manager->inputDevices().at(key).at("11").name, "Oyun");
    idle(); // the manager published: the card syncs
    manager->reload(); // and publishes again while the person types
    idle();
    QTest::keyClicks(field, " PC");
    idle();

    EXPECT_EQ(manager->inputDevices().at(key).at("11").name, "Oyun PC");
    // After the manager published twice, the card must keep the same row and field, with focus and
    // text intact, so typing is not interrupted.
    EXPECT_EQ(c->row(0x11), row);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->text(), "Oyun PC");
    InputSourceMenu menu(*manager, Router::shared());
    menu.liveMenu()->refill();
    EXPECT_TRUE(item(menu.liveMenu(), "Oyun PC · HDMI 1"));
}

TEST_F(InputCardTest, ThisMacComesFirstAndEachRowShowsItsStatus)
{
    QJsonObject m = monitorJson(2);
    QJsonObject ddc = m["ddc"].toObject();
    // Capabilities list the inputs as 11, 12, 0F, yet this Mac's 0F must come first in the card.
    ddc["capabilities"] = "vcp(10 60(11 12 0F))";
    m["ddc"] = ddc;
    useDisplays({builtinJson(1), m});
    manager.reset();
    start();
    auto* c = card();
    EXPECT_EQ(c->visibleCodes(), (std::vector<uint16_t>{0x0F, 0x11, 0x12}));
    EXPECT_FALSE(c->hiddenGroup()->isVisibleTo(c));

    // Returns the chip text (empty when the chip is hidden), whether the switch button is visible,
    // and whether the hide button is enabled.
    auto status = [&](uint16_t code) {
        InputDeviceRow* r = c->row(code);
        const QString chip = r->statusChip()->isVisibleTo(r) ? r->statusChip()->text() : QString();
        return std::tuple(chip, r->switchButton()->isVisibleTo(r), r->hideButton()->isEnabled());
    };
    EXPECT_EQ(status(0x0F), std::tuple(QString("Bu Mac"), false, false));
    EXPECT_EQ(status(0x11), std::tuple(QString(), true, true));

    clearTransfers();
    QTest::mouseClick(c->row(0x12)->switchButton(), Qt::LeftButton);
    idle();
    EXPECT_EQ(setsOf(2, 0x60).back(), 0x12);
    // After switching, 0x12 shows "Etkin" and loses both its switch button and the ability to be
    // hidden.
    EXPECT_EQ(status(0x12), std::tuple(QString("Etkin"), false, false)) << "the active input cannot be hidden";
    EXPECT_EQ(status(0x0F), std::tuple(QString("Bu Mac"), false, false));
}

TEST_F(InputCardTest, EachRowsControlsAreNamedWithTheirInput)
{
    auto* c = card();
    struct Case {
        uint16_t code;
        const char* port;
    };
    // The switch button, hide button, name field and symbol menu of each row carry their port in
    // the accessible name.
    for (const Case& k : {Case{0x11, "HDMI 1"}, Case{0x12, "HDMI 2"}}) {
        SCOPED_TRACE(k.port);
        InputDeviceRow* r = c->row(k.code);
        ASSERT_EQ(r->choice().port, k.port);
        EXPECT_EQ(r->switchButton()->accessibleName(), QString("%1 girişine geç").arg(k.port));
        EXPECT_EQ(r->hideButton()->accessibleName(), QString("%1 girişini menüde gizle").arg(k.port));
        EXPECT_EQ(r->nameField()->accessibleName(), QString("%1 için cihaz adı").arg(k.port));
        QAccessibleInterface* symbol = QAccessible::queryAccessibleInterface(r->symbolMenu());
        EXPECT_EQ(symbol->text(QAccessible::Name), QString("%1 girişinin simgesi").arg(k.port));
        EXPECT_EQ(symbol->text(QAccessible::Description), "Genel") << "the symbol it shows";
    }
    QTest::mouseClick(c->row(0x11)->hideButton(), Qt::LeftButton);
    idle();
    // After hiding, the hide button's name changes to the "show in menu" wording.
    EXPECT_EQ(c->row(0x11)->hideButton()->accessibleName(), "HDMI 1 girişini menüde göster");
}

TEST_F(InputCardTest, HideButtonMovesAnInputToTheHiddenGroupAndBack)
{
    auto* c = card();
    QTest::mouseClick(c->row(0x11)->hideButton(), Qt::LeftButton);
    idle();
    EXPECT_TRUE(manager->inputDevices().at(key).at("11").hidden);
    EXPECT_EQ(c->visibleCodes(), (std::vector<uint16_t>{0x0F, 0x12}));
    EXPECT_EQ(c->hiddenCodes(), (std::vector<uint16_t>{0x11}));
    ASSERT_TRUE(c->hiddenGroup()->isVisibleTo(c));
    // The group's heading counts the hidden inputs.
    EXPECT_EQ(c->hiddenGroup()->findChild<TextLine*>()->text(), "Gizlenen girişler (1)");

    InputDeviceRow* hidden = c->row(0x11);
    EXPECT_FALSE(hidden->statusChip()->isVisibleTo(hidden)) << "hidden, not active, not this Mac: no status";
    EXPECT_FALSE(hidden->switchButton()->isVisibleTo(hidden));
    EXPECT_EQ(hidden->hideButton()->symbol(), "eye");
    EXPECT_EQ(hidden->hideButton()->toolTip(), "Menüde göster");

    // The group is expanded so that the hidden row's button can be clicked.
    c->hiddenGroup()->setExpanded(true);
    idle();
    QTest::mouseClick(hidden->hideButton(), Qt::LeftButton);
    idle();
    EXPECT_FALSE(manager->inputDevices().at(key).at("11").hidden);
    EXPECT_EQ(c->visibleCodes(), (std::vector<uint16_t>{0x0F, 0x11, 0x12}));
    EXPECT_FALSE(c->hiddenGroup()->isVisibleTo(c));
}

TEST_F(InputCardTest, ActiveHiddenInputKeepsItsChipAndEveryHiddenInputIsInTheGroup)
{
    for (uint16_t code : {0x11, 0x12})
        hide(code);
    // Stores an empty hidden entry for 0x0F as well, leaving all three inputs hidden, the active
    // one included.
    manager->setInputDevice(DisplayManager::InputDevice{"", "", true}, 0x0F); // this Mac's, active
    auto* c = card();
    EXPECT_TRUE(c->visibleCodes().empty());
    EXPECT_EQ(c->hiddenCodes(), (std::vector<uint16_t>{0x0F, 0x11, 0x12}));
    InputDeviceRow* active = c->row(0x0F);
    // Even inside the hidden group, the active input keeps its status chip.
    EXPECT_TRUE(active->statusChip()->isVisibleTo(active));
}

TEST_F(InputCardTest, SymbolMenuShowsTheDefaultSymbolAndStoresTheChosenOne)
{
    auto* c = card();
    EXPECT_EQ(c->row(0x0F)->symbolMenu()->shownSymbol(), "laptopcomputer");
    InputSymbolMenu* symbols = c->row(0x11)->symbolMenu();
    EXPECT_EQ(symbols->shownSymbol(), "cable.connector");
    symbols->liveMenu()->refill();
    EXPECT_TRUE(item(symbols->liveMenu(), "Genel")->isChecked());

    item(symbols->liveMenu(), "Oyun konsolu")->trigger();
    idle();
    EXPECT_EQ(manager->inputDevices().at(key).at("11").symbol, "gamecontroller");
    EXPECT_EQ(c->row(0x11)->symbolMenu()->shownSymbol(), "gamecontroller");
    symbols->liveMenu()->refill();
    EXPECT_TRUE(item(symbols->liveMenu(), "Oyun konsolu")->isChecked());
    // An unknown symbol is named as the generic "Genel".
    EXPECT_EQ(InputDeviceRow::symbolName("unknown.symbol"), "Genel");
}

TEST_F(InputCardTest, Gallery)
{
    manager->setInputDevice(DisplayManager::InputDevice{"Oyun PC", "gamecontroller", false}, 0x11);
    hide(0x12);
    // Writes the "display-inputs" gallery with a named HDMI 1, a hidden HDMI 2, the menu placed at
    // (8, 6) in a plain widget, and the card with its hidden group expanded.
    const QString path = ViewGallery::writeGallery(
        "display-inputs", {{"menu", {220, 40},
                            [this] {
                                auto* w = new QWidget;
                                auto* m = new InputSourceMenu(*manager, Router::shared(), w);
                                m->move(8, 6);
                                return w;
                            }},
                           {"card", {420, 300}, [this] {
                                auto* c = new InputDevicesCard(*manager);
                                c->hiddenGroup()->setExpanded(true);
                                return c;
                            }}});
    EXPECT_TRUE(QFile::exists(path));
}

} // namespace
