/*
 * Tests the overview page of the main window, from its pure row builders up to the live widgets.
 * Table-driven tests call KPIRow::tiles and the PowerSection builders on hand-made inputs and
 * check the Turkish strings they produce. Widget tests start a simulated hub through the
 * WindowTest fixture, then open a window or place a page at a fixed width. They drive time with
 * advance and events with processEvents. Tests that switch Texts to English, turn springs on,
 * install filters or change simulated controls undo this before they end, so the next test starts
 * from Turkish defaults.
 */
#include "WindowTest.h"

#include "app/Texts.h"

#include "app/ScrollManager.h"
#include "automation/AutomationManager.h"
#include "battery/BatteryManager.h"
#include "battery/HistoryChart.h"
#include "design/Gauges.h"
#include "design/LazySection.h"
#include "design/MoreLink.h"
#include "design/NumericText.h"
#include "design/Spring.h"
#include "design/Rows.h"
#include "design/Sliders.h"
#include <QSlider>
#include "design/TextLine.h"
#include "design/Controls.h"
#include "design/Buttons.h"
#include "platform/Clock.h"
#include "platform/sim/Battery.h"
#include "platform/sim/PowerSources.h"
#include "window/ControlsSection.h"
#include "window/KPIRow.h"
#include "window/OverviewPage.h"
#include "window/PowerSection.h"
#include "window/Router.h"

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Adds nothing of its own: startHub, openWindow, place, advance, click and the hub all come from
// WindowTest.
class OverviewTest : public WindowTest {};

KPIRow::Inputs batteryDesk()
{
    KPIRow::Inputs in;
    in.hasBattery = true;
    in.percent = 85;
    in.stateTint = SystemColor::green;
    in.shortStatus = "Şarj oluyor";
    in.onAC = true;
    in.systemLoad = 8.04;
    in.adapterPower = 12.34;
    in.temperature = 30.5;
    in.healthPercent = 92;
    in.cycleCount = 120;
    // 59.5 sits exactly on a half, so the expected "%60" pins rounding away from zero.
    in.brightness = 59.5;
    in.ddcAvailable = true;
    in.volume = 50;
    in.outputName = "Hoparlör";
    return in;
}

TEST(KPIRow, TilesReadTheManagersState)
{
    // tile indexes the six tiles a battery desk gets, and a detail of nullopt means the tile shows
    // no detail line at all.
    struct Case {
        const char* name;
        std::function<void(KPIRow::Inputs&)> edit;
        size_t tile;
        QString symbol, value;
        std::optional<QString> detail;
    };
    // The 35.0 and 35.1 pair pins the temperature edge: 35.0 still reads "Normal" and 35.1 reads
    // "Yüksek". The volume cases pin the symbols: 0.4 rounds to "%0" with the slashed speaker,
    // 33.9 gives "%34" with wave.1, 50 gives wave.2 and 67 gives wave.3. Muted shows "Sessiz" and
    // also uses the slashed speaker.
    const Case cases[] = {
        {"charge", [](auto&) {}, 0, "battery.75percent", "%85", "Şarj oluyor"},
        {"adapter with a decimal comma", [](auto&) {}, 1, "bolt.fill", "8,0 W", "Adaptör 12,3 W"},
        {"on battery", [](auto& in) { in.onAC = false; }, 1, "bolt.fill", "8,0 W", "Pilden"},
        {"35.0 °C is normal", [](auto& in) { in.temperature = 35.0; }, 2, "thermometer.medium", "35,0 °C", "Normal"},
        {"35.1 °C is high", [](auto& in) { in.temperature = 35.1; }, 2, "thermometer.medium", "35,1 °C", "Yüksek"},
        {"unknown temperature", [](auto& in) { in.temperature.reset(); }, 2, "thermometer.medium", "–", "Normal"},
        {"health with cycles", [](auto&) {}, 3, "heart.fill", "%92", "120 döngü"},
        {"no cycle count, no detail", [](auto& in) { in.cycleCount.reset(); }, 3, "heart.fill", "%92", std::nullopt},
        {"unknown health", [](auto& in) { in.healthPercent.reset(); }, 3, "heart.fill", "–", "120 döngü"},
        {"monitor brightness, half away from zero", [](auto&) {}, 4, "sun.max.fill", "%60", "Monitör"},
        {"software dimming",
         [](auto& in) { in.brightnessTarget = DisplayManager::BrightnessTarget::macOS; }, 4, "sun.max.fill", "%60",
         "macOS"},
        {"no DDC", [](auto& in) { in.ddcAvailable = false; }, 4, "sun.max.fill", "%60", "macOS"},
        {"volume 0.4", [](auto& in) { in.volume = 0.4; }, 5, "speaker.slash.fill", "%0", "Hoparlör"},
        {"volume 33.9", [](auto& in) { in.volume = 33.9; }, 5, "speaker.wave.1.fill", "%34", "Hoparlör"},
        {"volume 50", [](auto&) {}, 5, "speaker.wave.2.fill", "%50", "Hoparlör"},
        {"volume 67", [](auto& in) { in.volume = 67; }, 5, "speaker.wave.3.fill", "%67", "Hoparlör"},
        {"muted", [](auto& in) { in.muted = true; }, 5, "speaker.slash.fill", "Sessiz", "Hoparlör"},
        {"no default output", [](auto& in) { in.outputName.reset(); }, 5, "speaker.wave.2.fill", "%50",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh baseline, so one case's edit never reaches the next.
        KPIRow::Inputs in = batteryDesk();
        c.edit(in);
        const auto tiles = KPIRow::tiles(in);
        // An ASSERT inside the loop ends the whole test, so a wrong tile count stops it before
        // tiles[c.tile] is indexed.
        ASSERT_EQ(tiles.size(), 6u);
        EXPECT_EQ(tiles[c.tile].symbol, c.symbol);
        EXPECT_EQ(tiles[c.tile].value, c.value);
        EXPECT_EQ(tiles[c.tile].detail, c.detail);
    }
    // Without a battery only two tiles remain, brightness first and then sound, so indexes 0 and 1
    // no longer mean charge and adapter.
    KPIRow::Inputs desk = batteryDesk();
    desk.hasBattery = false;
    const auto tiles = KPIRow::tiles(desk);
    ASSERT_EQ(tiles.size(), 2u) << "a desk without a battery shows brightness and sound only";
    EXPECT_EQ(tiles[0].title, "Parlaklık");
    EXPECT_EQ(tiles[1].title, "Ses");
}

TEST(KPIRow, TitlesAreInSentenceCase)
{
    // English is on only while the faces are built. It is turned off at once so later tests run in
    // Turkish, and the faces keep the titles they were built with.
    Texts::useEnglishForTesting(true);
    const auto faces = KPIRow::tiles(batteryDesk());
    Texts::useEnglishForTesting(false);
    for (const auto& face : faces) {
        // Only a name keeps its capital after the first word.
        const QStringList words = face.title.split(' ');
        // The loop starts at the second word because the first word is always capitalised. "Mac"
        // and "macOS" are exempt because they are names.
        for (qsizetype i = 1; i < words.size(); ++i)
            if (words[i] != "Mac" && words[i] != "macOS") {
                EXPECT_TRUE(words[i].front().isLower()) << face.title.toStdString();
            }
    }
}

TEST_F(OverviewTest, KPITextsShowWholeInATileOfTheDefaultWindow)
{
    // Five tiles share a row of the default window's overview: about 158 points each. The
    // battery's state is the longest detail: each of them, and a device the system names.
    for (bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "Turkish");
        // Both languages are checked because the English and Turkish strings differ in length.
        Texts::useEnglishForTesting(english);
        // These are the battery state texts the test treats as the longest details. Two of them
        // take 80 through the %%1 placeholder.
        const QString states[] = {
            Texts::tr("Adaptörde · şarj beklemede"),          Texts::tr("Sınırda tutuluyor · adaptörden"),
            Texts::tr("Sınırın üstünde · %%1'e iniyor", 80),   Texts::tr("Tam dolduruluyor · sonra %%1", 80),
            Texts::tr("Kalibrasyon · adaptör bekleniyor"),     Texts::tr("Kalibrasyon · %100'e doluyor"),
        };
        std::vector<KPITile::Face> faces;
        for (const QString& state : states) {
            KPIRow::Inputs in = batteryDesk();
            in.shortStatus = state;
            // A long system-style output name, so the sound tile's detail is measured at its
            // longest.
            in.outputName = QString("MacBook Pro Hoparlörleri");
            for (const auto& face : KPIRow::tiles(in))
                faces.push_back(face);
        }
        // The language is restored before any widget is built; the faces already hold their
        // strings.
        Texts::useEnglishForTesting(false);
        for (const auto& face : faces) {
            SCOPED_TRACE(face.detail.value_or(face.title).toStdString());
            QWidget root;
            auto* tile = new KPITile(face, &root);
            // heightForWidth returns a positive value only when the tile's layout supports
            // height-for-width; otherwise the size hint's height is used.
            tile->resize(158, tile->heightForWidth(158) > 0 ? tile->heightForWidth(158) : tile->sizeHint().height());
            root.show();
            // Flushing only posted layout requests settles the child geometry before it is
            // measured, without running a full event loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // A wrapping line passes when its height covers what its text needs at its width. Any
            // other line passes only if it shows its whole text, so shownText must equal text with
            // no elision.
            for (auto* line : tile->findChildren<TextLine*>()) {
                if (!line->isVisibleTo(tile))
                    continue;
                if (auto* wrapping = qobject_cast<WrappingText*>(line)) {
                    EXPECT_GE(wrapping->height(), wrapping->heightForWidth(wrapping->width()))
                        << wrapping->text().toStdString() << " is cut";
                } else {
                    EXPECT_EQ(line->shownText().toStdString(), line->text().toStdString());
                }
            }
        }
    }
}

TEST(PowerSection, RowsFollowTheTelemetry)
{
    BatteryTelemetry t;
    t.amperage = -1.234;
    t.voltage = 12.5;
    t.batteryPower = -9.876;
    t.systemLoad = 10.05;
    t.remainingCapacity = 4000;
    t.fullCapacity = 3900;
    // The second argument is minutes: 125 reads "2 sa 5 dk". The third argument picks the time
    // row's label, "Kalan süre" for false and "Dolmasına" for true. Passing nullopt drops that
    // row, which leaves 5 rows.
    auto rows = PowerSection::electrics(t, 125, false);
    ASSERT_EQ(rows.size(), 6u);
    // Current is shown with two decimals and a decimal comma: -1.234 becomes "-1,23 A".
    EXPECT_EQ(rows[0].value, "-1,23 A");
    EXPECT_EQ(rows[2].value, "-9,88 W") << "discharging keeps its minus sign";
    // 4000 remaining over 3900 full would be about 102.6 %, so the share is clamped to "%100,0".
    EXPECT_EQ(rows[4].secondary, "%100,0") << "capped at 100";
    EXPECT_EQ(rows[5].label, "Kalan süre");
    EXPECT_EQ(rows[5].value, "2 sa 5 dk");
    // A positive battery power is shown with an explicit plus sign, "+3,50 W".
    t.batteryPower = 3.5;
    t.fullCapacity = 0;
    rows = PowerSection::electrics(t, 125, true);
    EXPECT_EQ(rows[2].value, "+3,50 W");
    EXPECT_EQ(rows[4].secondary, std::nullopt) << "no share of a zero full capacity";
    EXPECT_EQ(rows[5].label, "Dolmasına");
    EXPECT_EQ(PowerSection::electrics(t, std::nullopt, true).size(), 5u);

    struct Health {
        int percent;
        SystemColor tint;
        QString sentence;
    };
    // 80 is the lowest green value, 79 is yellow and 69 is orange. Below 80 the sentence names the
    // percent.
    for (const Health& h : {Health{79, SystemColor::yellow, "Kapasite tasarımın %79'u; Apple %80 altını servis eşiği sayar"},
                            Health{69, SystemColor::orange, "Kapasite tasarımın %69'u; Apple %80 altını servis eşiği sayar"},
                            Health{80, SystemColor::green, "Kapasite normal aralıkta"}}) {
        EXPECT_EQ(PowerSection::healthTint(h.percent), h.tint) << h.percent;
        EXPECT_EQ(PowerSection::healthSentence(h.percent), h.sentence);
    }
    t.designCapacity = 5000;
    t.fullCapacity = 4000;
    // A full capacity of 4000 against a design capacity of 5000 gives the "%80" share on the
    // second row.
    const auto health = PowerSection::health(t, 80, std::nullopt);
    ASSERT_EQ(health.rows.size(), 2u);
    EXPECT_EQ(health.rows[0].secondary, "%100");
    EXPECT_EQ(health.rows[1].value, "4000 mAh");
    EXPECT_EQ(health.rows[1].secondary, "%80");

    t.adapterPower = 42.84;
    t.adapterRated = 96;
    t.adapterCurrent = 4.7;
    // Adapter power uses one decimal (42.84 becomes "42,8 W") with the rating as its secondary
    // text; current uses two decimals (4.7 becomes "4,70 A").
    const auto adapter = PowerSection::adapter(t);
    ASSERT_EQ(adapter.size(), 2u);
    EXPECT_EQ(adapter[0].value, "42,8 W");
    EXPECT_EQ(adapter[0].secondary, "96 W");
    EXPECT_EQ(adapter[1].value, "4,70 A");
}

TEST_F(OverviewTest, RereadsEveryFiveSecondsOnlyWhileShown)
{
    startHub();
    // Every read of the smart battery's figures, on the shared clock.
    std::vector<double> reads;
    auto controls = sim::power::controls();
    // Each read of the simulated power source's properties records the shared clock's time, so
    // both how many reads happen and how far apart they are can be checked.
    controls.editProperties = [&reads](QVariantMap&) { reads.push_back(platform::clock::now()); };
    sim::power::setControls(controls);

    MainView& view = openWindow();
    auto* page = qobject_cast<OverviewPage*>(view.page());
    ASSERT_TRUE(page);
    ASSERT_EQ(reads.size(), 1u) << "a visit reads at once";
    // 15 seconds at a 5-second interval add reads at 5, 10 and 15 seconds, giving 4 in all, each
    // kRereadInterval after the one before.
    advance(15);
    ASSERT_EQ(reads.size(), 4u);
    for (size_t i = 1; i < reads.size(); ++i)
        EXPECT_DOUBLE_EQ(reads[i] - reads[i - 1], OverviewPage::kRereadInterval);

    // The battery manager's own refresh reads too, 30 s after the hub started: the waits below
    // end before it.
    click(view.sidebarRow(Router::Page::mouse));
    // 6 seconds is longer than one interval, so a timer still running would have read at least
    // once.
    advance(6);
    EXPECT_EQ(reads.size(), 4u) << "no reads after the page is left";
    click(view.sidebarRow(Router::Page::overview));
    EXPECT_EQ(reads.size(), 5u) << "coming back reads at once";
    view.hide();
    advance(6);
    EXPECT_EQ(reads.size(), 5u) << "nor once the window is closed";
    // Restores the default controls so the recording hook does not carry into later tests.
    sim::power::reset();
}

// A re-read that finds the desk as it was paints nothing and starts no roll: with the window open
// and nothing changing, the page costs its timer's wake and no frame. A charge tick is drawn, and
// its figures roll.
TEST_F(OverviewTest, ARereadThatFindsNothingNewPaintsNothing)
{
    // A charge rate of zero keeps the simulated percent fixed, so later re-reads find the same
    // figures.
    startHub([](QJsonObject& desk) {
        QJsonObject battery = desk["battery"].toObject();
        battery["chargePerMinute"] = 0; // held
        desk["battery"] = battery;
    });
    // Settled without rolling: the monitor's first figures may land after the page is built.
    Spring::setAnimationsEnabled(false);
    MainView& view = openWindow();
    auto* page = qobject_cast<OverviewPage*>(view.page());
    ASSERT_TRUE(page);
    // Waits for the monitor's first read and one re-read, so the page holds settled values before
    // paints are counted.
    awaitMonitorRead(hub->display);
    advance(OverviewPage::kRereadInterval);
    // Counts paint events for the page and any widget under it. Returning false lets every event
    // through unchanged.
    struct Paints : QObject {
        QWidget* page = nullptr;
        int count = 0;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && o->isWidgetType()
                && (o == page || page->isAncestorOf(static_cast<QWidget*>(o))))
                ++count;
            return false;
        }
    } paints;
    paints.page = page;
    qApp->installEventFilter(&paints);
    // Springs are turned back on, so any roll a re-read starts would show up as animating.
    Spring::setAnimationsEnabled(true);
    const auto rolling = [page] {
        int n = 0;
        for (const NumericText* t : page->findChildren<NumericText*>())
            n += t->roll().isAnimating();
        return n;
    };
    // Three re-reads in which nothing has changed.
    for (int i = 0; i < 3; ++i)
        advance(OverviewPage::kRereadInterval);
    EXPECT_EQ(paints.count, 0);
    EXPECT_EQ(rolling(), 0);

    // A new percent is the one change, so the next re-read has something to draw.
    sim::battery::setPercent(81);
    advance(OverviewPage::kRereadInterval);
    EXPECT_GT(paints.count, 0) << "a charge tick is drawn";
    EXPECT_GT(rolling(), 0) << "and its figures roll";
    // The filter lives on the stack and must be removed before it is destroyed. Animations go back
    // off for the next test.
    Spring::setAnimationsEnabled(false);
    qApp->removeEventFilter(&paints);
}

TEST_F(OverviewTest, ADeskWithoutABatteryShowsIndicatorsAndControlsOnly)
{
    // Dropping the "battery" key from the desk JSON gives a hub with no battery.
    startHub([](QJsonObject& desk) { desk.remove("battery"); });
    ASSERT_FALSE(hub->battery.hasBattery());
    // The page is placed at width 1100. The power section, the history section and the battery
    // card must all be absent, not merely hidden.
    auto* page = place(new OverviewPage(*hub), 1100);
    EXPECT_EQ(page->kpiRow()->shownTiles().size(), 2u);
    EXPECT_FALSE(page->powerSection());
    EXPECT_FALSE(page->historySection());
    EXPECT_FALSE(page->controls()->batteryCard());
}

TEST_F(OverviewTest, ControlsFollowTheManagers)
{
    startHub(withoutDdc);
    auto* page = place(new OverviewPage(*hub), 1100);
    ControlsSection* controls = page->controls();
    EXPECT_TRUE(controls->batteryCard());
    // withoutDdc starts the hub with no DDC/CI, which hides the input row.
    EXPECT_FALSE(controls->inputRow()->isVisibleTo(controls)) << "no input row without DDC/CI";

    // Smooth scrolling off: the step slider is greyed and ignores a drag.
    hub->scroll.setSmoothEnabled(false);
    processEvents();
    ValueSlider* step = controls->mouseCard()->stepSlider();
    EXPECT_FALSE(step->isEnabled());
    const double before = hub->scroll.step();
    // Drags the slider from 4 points inside its left edge to 4 points inside its right edge. A
    // disabled slider must leave the step where it was.
    QTest::mousePress(step->slider(), Qt::LeftButton, {}, QPoint(4, step->slider()->height() / 2));
    QTest::mouseMove(step->slider(), QPoint(step->slider()->width() - 4, step->slider()->height() / 2));
    QTest::mouseRelease(step->slider(), Qt::LeftButton, {}, QPoint(step->slider()->width() - 4, 5));
    EXPECT_EQ(hub->scroll.step(), before);
}

TEST_F(OverviewTest, KVMCardChipsAndRows)
{
    startHub();
    KVMCard* card = place(new KVMCard(hub->automation, hub->display), 360);
    EXPECT_FALSE(card->headerChip()) << "no profiles, no chip";
    EXPECT_TRUE(card->emptyText()->isVisibleTo(card));

    KVMProfile blank;
    blank.id = QUuid::createUuid();
    // A name made only of spaces counts as blank, so the row falls back to displayName.
    blank.name = "   ";
    blank.displayName = "Lumera 24F";
    // This display key matches no connected monitor, so the row is not lit, is disabled and the
    // chip reads "Ayrık".
    blank.displayKey = "nothing-connected";
    hub->automation.setProfiles({blank});
    processEvents();
    ASSERT_TRUE(card->headerChip());
    EXPECT_EQ(card->headerChip()->text(), "Ayrık");
    ASSERT_EQ(card->list()->rows().size(), 1u);
    const KVMCardList::Row& row = card->list()->rows().front();
    EXPECT_EQ(row.id, blank.id.toString());
    EXPECT_FALSE(row.lit);
    EXPECT_EQ(row.label, "Lumera 24F") << "a blank name shows the monitor's name";
    EXPECT_FALSE(row.enabled) << "its monitor is not connected";
    EXPECT_FALSE(card->emptyText()->isVisibleTo(card));

    // "Profilleri düzenle" is the link of the panel's cards: text, then the chevron.
    auto* more = card->findChild<MoreLink*>();
    ASSERT_TRUE(more);
    EXPECT_EQ(more->title(), "Profilleri düzenle");
    // The router is set to the overview first, so the change to kvm can only come from the click.
    Router::shared().setPage(Router::Page::overview);
    QTest::mouseClick(more, Qt::LeftButton);
    EXPECT_EQ(Router::shared().page(), Router::Page::kvm);
}

// One widget draws the card's rows: the pointer, the keyboard and a screen reader reach each
// row's button, and a profile whose monitor is away takes none of them.
TEST_F(OverviewTest, KVMCardRowsApplyTheirProfileFromTheirButtonOnly)
{
    startHub();
    // Profiles 0 and 2 point at the first external monitor. Profile 1 uses the key "away", which
    // the expectations below treat as not connected.
    const DisplayInfo monitor = hub->display.externals().front();
    std::vector<KVMProfile> profiles(3);
    const char* names[] = {"Masa", "Uzakta", "Ofis"};
    for (size_t i = 0; i < profiles.size(); ++i) {
        profiles[i].id = QUuid::createUuid();
        profiles[i].name = names[i];
        profiles[i].displayKey = i == 1 ? QString("away") : monitor.key;
        profiles[i].displayName = monitor.name;
    }
    hub->automation.setProfiles(profiles);
    Router::shared().setPage(Router::Page::overview);
    MainView& view = openWindow({1100, 780});
    view.activateWindow();
    // Waits until the window is active so focus changes and key clicks reach the list.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto* page = qobject_cast<OverviewPage*>(view.page());
    ASSERT_TRUE(page);
    KVMCardList* list = page->controls()->kvmCard()->list();
    ASSERT_EQ(list->rows().size(), 3u);
    EXPECT_TRUE(list->rows()[0].lit && list->rows()[0].enabled);
    EXPECT_FALSE(list->rows()[1].lit || list->rows()[1].enabled);
    // With onButton set this is the center of the row's button; otherwise it is a point 20 points
    // from the left on the row's middle, over its label.
    const auto at = [&](int row, bool onButton) {
        return onButton ? list->buttonRect(row).center().toPoint() : QPoint(20, int(list->rowRect(row).center().y()));
    };
    // Every event the manager logs; an applied profile logs its name.
    QStringList events;
    // changed can fire more than once for one action, so an event is added only when it differs
    // from the last one kept.
    QObject::connect(&hub->automation, &AutomationManager::changed, list, [&] {
        const QString event = hub->automation.lastEvent().value_or(QString());
        if (events.isEmpty() || events.back() != event)
            events << event;
    });

    struct Case {
        const char* name;
        std::function<void()> act;
        QString applied; // the profile named in the last event; empty: none applied
    };
    const Case cases[] = {
        {"click on the first row's button", [&] { QTest::mouseClick(list, Qt::LeftButton, {}, at(0, true)); }, "Masa"},
        {"click on the third row's button", [&] { QTest::mouseClick(list, Qt::LeftButton, {}, at(2, true)); }, "Ofis"},
        {"click on a label", [&] { QTest::mouseClick(list, Qt::LeftButton, {}, at(0, false)); }, {}},
        {"click on an away profile's button", [&] { QTest::mouseClick(list, Qt::LeftButton, {}, at(1, true)); }, {}},
        {"press on a button, release beside it",
         [&] {
             QTest::mousePress(list, Qt::LeftButton, {}, at(0, true));
             QTest::mouseRelease(list, Qt::LeftButton, {}, at(0, false));
         },
         {}},
        {"tab in, space", [&] {
             list->setFocus(Qt::TabFocusReason);
             QTest::keyClick(list, Qt::Key_Space);
         }, "Masa"},
        {"down skips the away profile", [&] {
             list->setFocus(Qt::TabFocusReason);
             QTest::keyClick(list, Qt::Key_Down);
             EXPECT_EQ(list->current(), 2);
             QTest::keyClick(list, Qt::Key_Return);
         }, "Ofis"},
        {"a screen reader's press on the third", [&] {
             // The list exposes itself as a List with three Button children, so screen readers
             // reach the buttons without separate widgets.
             QAccessibleInterface* a = QAccessible::queryAccessibleInterface(list);
             ASSERT_TRUE(a);
             EXPECT_EQ(a->role(), QAccessible::List);
             ASSERT_EQ(a->childCount(), 3);
             QAccessibleInterface* item = a->child(2);
             ASSERT_TRUE(item && item->actionInterface());
             EXPECT_EQ(item->role(), QAccessible::Button);
             EXPECT_EQ(item->text(QAccessible::Name), "Ofis");
             EXPECT_EQ(item->text(QAccessible::Description), "Uygula");
             EXPECT_EQ(a->indexOfChild(item), 2);
             EXPECT_TRUE(a->child(1)->state().disabled) << "an away profile cannot be applied";
             EXPECT_TRUE(a->child(1)->actionInterface()->actionNames().isEmpty());
             item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
         }, "Ofis"},
    };
    // Each case starts unfocused with no events. Events containing "uygulandı" count as
    // applications: there must be none, or exactly one that names the expected profile.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->clearFocus();
        events.clear();
        c.act();
        processEvents();
        const QStringList applied = events.filter("uygulandı");
        if (c.applied.isEmpty()) {
            EXPECT_TRUE(applied.isEmpty()) << qPrintable(applied.join(" | "));
        } else {
            ASSERT_EQ(applied.size(), 1) << qPrintable(events.join(" | "));
            EXPECT_TRUE(applied.front().contains(c.applied)) << qPrintable(applied.front());
        }
    }

    // The keyboard brings the row it moves to into the page's view.
    std::vector<KVMProfile> many;
    // 80 copies of the first profile, each with a new id and a numbered name, make the list taller
    // than the 780-point window.
    for (int i = 0; i < 80; ++i) {
        KVMProfile p = profiles[0];
        p.id = QUuid::createUuid();
        p.name = QString("Profil %1").arg(i + 1);
        many.push_back(p);
    }
    hub->automation.setProfiles(many);
    processEvents();
    auto* area = view.findChild<QScrollArea*>();
    // Scrolls to the top first, so the End key has to scroll the page to show row 79.
    area->verticalScrollBar()->setValue(0);
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_End);
    processEvents();
    EXPECT_EQ(list->current(), 79);
    // The row's rect is mapped into the viewport's coordinates so it can be compared with the
    // viewport's rect.
    const QRect last(list->mapTo(area->viewport(), list->rowRect(79).toAlignedRect().topLeft()),
                     list->rowRect(79).toAlignedRect().size());
    EXPECT_TRUE(area->viewport()->rect().contains(last)) << "the last row is scrolled into view";

    // Rows that go take their elements with them.
    hub->automation.setProfiles({profiles[0]});
    processEvents();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(list)->childCount(), 1);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(list)->child(1), nullptr);
}

} // namespace

namespace {

// A section below the fold holds the room it will take, so the scroll bar's handle keeps its
// length as the person scrolls down to it and it is built.
TEST_F(OverviewTest, ASectionBelowTheFoldHoldsTheRoomItWillTake)
{
    startHub();
    for (bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "Turkish");
        Texts::useEnglishForTesting(english);
        Router::shared().setPage(Router::Page::overview);
        MainView& view = openWindow({1100, 780});
        auto* page = qobject_cast<OverviewPage*>(view.page());
        ASSERT_TRUE(page);
        QScrollBar* bar = view.detail()->verticalScrollBar();
        // The scroll range before anything below the fold is built, used to check that the page
        // length holds.
        const int before = bar->maximum();
        const auto sections = page->findChildren<LazySection*>();
        ASSERT_EQ(sections.size(), 2);
        std::vector<int> held;
        for (LazySection* section : sections) {
            // Each unbuilt section's placeholder height is recorded so it can be compared with its
            // height once built.
            ASSERT_FALSE(section->content()) << "below the fold";
            held.push_back(section->height());
        }
        // Set twice because building the sections may move the maximum; the second call reaches
        // the end as it stands after that.
        bar->setValue(bar->maximum());
        bar->setValue(bar->maximum());
        processEvents();
        for (size_t i = 0; i < held.size(); ++i) {
            ASSERT_TRUE(sections[i]->content());
            // A built section may differ from its held height by up to 12 points, and the page
            // length by up to 16.
            EXPECT_NEAR(sections[i]->height(), held[i], 12) << "section " << i;
        }
        EXPECT_NEAR(bar->maximum(), before, 16) << "the page's length";
        // The window is dropped so the next language opens a fresh window built in that language.
        window.reset();
        Texts::useEnglishForTesting(false);
    }
}

TEST_F(OverviewTest, SectionsBelowTheFoldAreBuiltWhenTheyComeIntoView)
{
    startHub();
    Router::shared().setPage(Router::Page::overview);
    MainView& view = openWindow({1100, 780});
    auto* page = qobject_cast<OverviewPage*>(view.page());
    ASSERT_TRUE(page && page->historySection());
    auto* history = qobject_cast<LazySection*>(page->historySection());
    ASSERT_TRUE(history);
    // Repainting and processing events shows that a paint alone does not build a section that is
    // still out of view.
    view.repaint();
    processEvents();
    EXPECT_FALSE(history->content()) << "out of view, not built";

    // Scrolled into view: built, shown and placed before the frame that brings it in.
    QScrollBar* bar = view.findChild<QScrollArea*>()->verticalScrollBar();
    // No events are processed after setValue, so the section must be built, shown and sized during
    // the scroll itself.
    bar->setValue(bar->maximum());
    ASSERT_TRUE(history->content()) << "built once it shows";
    EXPECT_TRUE(history->content()->isVisible());
    EXPECT_GT(history->content()->height(), 100);

    // Brought into view by a taller window: built as the page is laid out, before any paint.
    auto* tall = new OverviewPage(*hub);
    auto* area = new QScrollArea;
    views.emplace_back(area);
    area->setWidgetResizable(true);
    area->setWidget(tall);
    // The area is shown and laid out but never appears on screen.
    area->setAttribute(Qt::WA_DontShowOnScreen);
    area->resize(900, 300);
    area->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto* lower = qobject_cast<LazySection*>(tall->powerSection());
    ASSERT_TRUE(lower);
    ASSERT_FALSE(lower->content()) << "below a 300-point fold";
    // Growing the area to 3000 and flushing only layout requests brings the power section into
    // view with no paint at all.
    area->resize(900, 3000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_TRUE(lower->content());
    EXPECT_TRUE(lower->content()->isVisible());
    // The history section built by the earlier scroll holds a HistoryChart.
    EXPECT_TRUE(history->content()->findChild<HistoryChart*>());
}

} // namespace
