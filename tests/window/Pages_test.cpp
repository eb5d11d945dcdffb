/*
 * Drives the settings pages as placed widgets against a hub the fixture starts, and checks that
 * clicks, drags and key presses reach the managers and that the pages show the managers' state
 * again. Each test starts the hub itself, either plainly, without DDC, or after installing a
 * helper program beside a FakeHelper, and then places a page and acts on its controls. The fixture
 * resets the charge-limit bridge before and after each test, and the simulated launchd and admin
 * script after it, so a loaded job or a prompt answer from one test does not reach the next.
 * Static readouts and symbol choices are checked directly, with no window.
 */
#include "WindowTest.h"

#include "bridge/ChargeLimitBridge.h"
#include "platform/UserDefaults.h"
#include "battery/BatteryActionTiles.h"
#include "battery/BatteryManager.h"
#include "battery/FakeHelper.h"
#include "design/Buttons.h"
#include "design/Card.h"
#include "design/Controls.h"
#include "design/Tiles.h"
#include "design/LazySection.h"
#include "design/Rows.h"
#include "design/Sliders.h"
#include "display/DisplayManager.h"
#include "display/InputDevicesCard.h"
#include "display/OLEDGuard.h"
#include "platform/DisplayServices.h"
#include "platform/sim/AdminPrompt.h"
#include "platform/sim/AdminScript.h"
#include "platform/sim/Launchd.h"
#include "window/AudioPage.h"
#include "window/BatteryPage.h"
#include "window/DisplayPage.h"
#include "window/MousePage.h"
#include "window/OLEDSettings.h"
#include "showcase/Showcase.h"

#include <QDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>

namespace {

// Adds the resets and the two helpers the page tests share on top of WindowTest.
class PagesTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Runs after the base set-up, so every test begins from the reset state whatever the base
        // set-up or an earlier test left behind.
        mcl_reset_for_testing();
    }
    void TearDown() override
    {
        // Cleared again, with the simulated launchd and admin script, before the base teardown, so
        // a job or prompt setting made here cannot carry into the next test.
        mcl_reset_for_testing();
        sim::launchd::reset();
        sim::adminscript::reset();
        WindowTest::TearDown();
    }
    // The battery page with its lower cards built, as once scrolled to.
    BatteryPage* batteryPage()
    {
        // The lower cards are built by hand here; the scroll test shows they otherwise wait until
        // scrolled into view, and the helper chip and the install, update and remove buttons are
        // read from them.
        auto* page = place(new BatteryPage(hub->battery), 1000);
        page->lowerCards()->build();
        // Lets queued updates from the build reach the new cards before a test reads them.
        processEvents();
        return page;
    }
    static void clickSegment(SegmentedChoiceView* choice, int index)
    {
        // Clicks the centre of the segment's own rect, so the hit lands inside that segment
        // whatever its width.
        click(choice, choice->segmentRect(index).center().toPoint());
    }
};

TEST_F(PagesTest, AMonitorWithoutDdcShowsTheMessageAndNoInputCard)
{
    // Without DDC the selected external monitor shows the message and keeps the reload button,
    // while the DDC sliders and the input card stay hidden.
    startHub(withoutDdc);
    auto* page = place(new DisplayPage(hub->display, hub->oled), 1100);
    const auto selected = hub->display.selected();
    // The checks below only mean something for an external monitor, so the test stops if the
    // selection is missing or built in.
    ASSERT_TRUE(selected && !selected->isBuiltin);
    ASSERT_FALSE(hub->display.ddcAvailable());
    EXPECT_TRUE(page->noDdcMessage()->isVisibleTo(page));
    EXPECT_FALSE(page->contrastSlider()->isVisibleTo(page));
    EXPECT_FALSE(page->volumeSlider()->isVisibleTo(page));
    EXPECT_TRUE(page->reloadButton()->isVisibleTo(page));
    EXPECT_FALSE(page->showsInputCard());
    EXPECT_FALSE(page->inputCard()->isVisibleTo(page));
}

TEST_F(PagesTest, DisplayPageWithDdcAndTheModeRows)
{
    startHub();
    auto* page = place(new DisplayPage(hub->display, hub->oled), 1100);
    ASSERT_TRUE(hub->display.ddcAvailable());
    EXPECT_TRUE(page->contrastSlider()->isVisibleTo(page));
    EXPECT_FALSE(page->noDdcMessage()->isVisibleTo(page));
    EXPECT_TRUE(page->showsInputCard());

    // The id is read before the click so the simulated platform can be asked directly which mode
    // runs afterwards.
    const uint32_t id = hub->display.selected()->id;
    const auto& modes = hub->display.modes();
    ASSERT_GE(modes.size(), 2u);
    // Picks any mode other than the current one, so the click must cause a switch.
    const auto target = std::find_if(modes.begin(), modes.end(),
                                     [&](const auto& m) { return m.id != hub->display.currentModeID(); });
    ASSERT_NE(target, modes.end());
    const QString wanted = target->id;
    QWidget* row = page->modeRow(wanted);
    ASSERT_TRUE(row);
    click(row);
    processEvents();
    // Both the platform layer and the manager are checked, so a manager that only records the
    // choice without applying it fails.
    EXPECT_EQ(DisplayManager::option(platform::displays::currentMode(id)).id, wanted)
        << "the simulated display runs the mode clicked";
    EXPECT_EQ(hub->display.currentModeID(), wanted);
    // The row is asked for again rather than reusing row, so the check holds even if the page
    // rebuilt its rows; the cast fails the test if it is not a SelectableRow.
    auto* selectedRow = qobject_cast<SelectableRow*>(page->modeRow(wanted));
    ASSERT_TRUE(selectedRow);
    EXPECT_TRUE(selectedRow->selected());

    struct Symbol {
        int width, pixelWidth;
        const char* symbol;
    };
    // Equal width and pixel width give one symbol; a pixel width of twice the width, 3840 against
    // 1920, gives the other.
    for (const Symbol& s : {Symbol{1920, 1920, "rectangle"}, Symbol{1920, 3840, "sparkles"}})
        EXPECT_EQ(DisplayPage::modeSymbol(s.width, s.pixelWidth), s.symbol);
}

TEST_F(PagesTest, BlackoutSettings)
{
    startHub();
    auto* settings = place(new OLEDSettings(hub->oled), 400);
    QStringList titles;
    // Titles come from the same idleChoices list the view uses, so the expected order is that
    // list's order.
    for (int m : OLEDGuard::idleChoices)
        titles << OLEDSettings::choiceTitle(m);
    EXPECT_EQ(titles, QStringList({"Kapalı", "2 dk", "5 dk", "10 dk", "20 dk"}));

    hub->oled.setIdleMinutes(3); // not one of the choices: none is shown chosen
    processEvents();
    // Five choices, none selected, because 3 matches no entry.
    EXPECT_EQ(settings->idleChoice()->selected(), std::vector<bool>(5, false));
    // Index 2 is the third title, 5 minutes; choosing it also starts the idle check.
    clickSegment(settings->idleChoice(), 2);
    EXPECT_EQ(hub->oled.idleMinutes(), 5);
    EXPECT_TRUE(hub->oled.isChecking());
    // Index 0 is the off choice: the minutes drop to 0 and the check stops.
    clickSegment(settings->idleChoice(), 0);
    EXPECT_EQ(hub->oled.idleMinutes(), 0);
    EXPECT_FALSE(hub->oled.isChecking()) << "Kapalı stops the idle check";
    EXPECT_EQ(settings->idleChoice()->selected()[0], true);

    click(settings->blackoutButton());
    EXPECT_TRUE(hub->oled.isActive()) << "the button blacks out at once";
    // The blackout is ended and its events run before the test finishes.
    hub->oled.deactivate();
    processEvents();
}

TEST_F(PagesTest, AudioOptions)
{
    startHub();
    auto* page = place(new AudioPage(hub->audio, hub->appAudio), 1100);
    // The options card holds the step choice and the media-keys switch read below.
    AudioOptionsCard* card = page->optionsCard();
    QStringList titles;
    for (const auto& o : AudioOptionsCard::stepOptions())
        titles << o.title;
    EXPECT_EQ(titles, QStringList({"%2", "%5", "%6,25", "%10"}));

    // Index 3 is the last segment, 10 in the titles above; the manager's step, the stored value
    // and the selection mask must all agree on it.
    clickSegment(card->stepChoice(), 3);
    EXPECT_EQ(hub->audio.volumeStep(), 10.0);
    EXPECT_EQ(platform::UserDefaults::standard().object("audio.step").toDouble(), 10.0) << "the step is stored";
    EXPECT_EQ(card->stepChoice()->selected(), std::vector<bool>({false, false, false, true}));

    // The count is taken after the step change, so only what happens below is compared against it.
    const int redraws = card->redraws();
    // Each volume change is followed by an event pass, so any queued redraw would have run before
    // the count is compared.
    for (double v : {10.0, 35.0, 70.0}) {
        hub->audio.setVolume(v);
        processEvents();
    }
    EXPECT_EQ(card->redraws(), redraws) << "the volume moving does not touch the options";
    // Toggling media keys is an option change, so exactly one redraw is expected on top of the
    // earlier count.
    click(card->mediaKeysRow()->toggle());
    EXPECT_FALSE(hub->audio.mediaKeysEnabled());
    EXPECT_EQ(card->redraws(), redraws + 1);
}

TEST(MousePage, Readouts)
{
    struct Case {
        double step;
        const char* stepText;
        double smoothness;
        const char* smoothnessText;
    };
    // The cases fit a step that is cut, not rounded, since 90.72 reads 90 px and 199.9 reads 199
    // px, and smoothness mapped linearly from 0.6..0.95 onto 0..100, since (0.915 - 0.6) / 0.35 =
    // 0.9 reads %90.
    for (const Case& c : {Case{90.72, "90 px", 0.915, "%90"}, Case{20, "20 px", 0.6, "%0"},
                          Case{199.9, "199 px", 0.95, "%100"}}) {
        EXPECT_EQ(MousePage::stepText(c.step), c.stepText);
        EXPECT_EQ(MousePage::smoothnessText(c.smoothness), c.smoothnessText);
    }
}

TEST_F(PagesTest, MousePageGreysTheTuningAndAsksForThePermission)
{
    startHub();
    auto* page = place(new MousePage(hub->scroll, *tap), 900);
    // The permission card is expected to show exactly when tap is not running.
    EXPECT_EQ(page->permissionCard()->isVisibleTo(page), !tap->isRunning());

    // With smooth scrolling off the tuning card is disabled, and a full drag across the slider
    // must leave the step as it was.
    hub->scroll.setSmoothEnabled(false);
    processEvents();
    EXPECT_FALSE(page->tuningCard()->isEnabled());
    const double step = hub->scroll.step();
    QSlider* slider = page->stepSlider()->slider();
    // The drag runs along the slider's middle row, 4 pixels in from each end, so press and release
    // both land on the groove.
    const int y = slider->height() / 2;
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(4, y));
    QTest::mouseMove(slider, QPoint(slider->width() - 4, y));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() - 4, y));
    EXPECT_EQ(hub->scroll.step(), step) << "a disabled card ignores drags";

    hub->scroll.setSmoothEnabled(true);
    processEvents();
    EXPECT_TRUE(page->tuningCard()->isEnabled());
    // On the enabled card a press and release near the right end must raise the step, and the
    // readout must then match stepText of the new step.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() - 2, y));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() - 2, y));
    processEvents();
    EXPECT_GT(hub->scroll.step(), step);
    EXPECT_EQ(page->stepSlider()->readout(), MousePage::stepText(hub->scroll.step()));
}

TEST_F(PagesTest, AnOutdatedHelperOffersUpdateAndRemove)
{
    // With the helper program installed and FakeHelper(1), the battery reaches the outdated state
    // the wait below requires.
    ASSERT_TRUE(installHelperProgram());
    FakeHelper helper(1);
    startHub();
    hub->battery.refresh();
    // Events are pumped inside the wait until the manager reports the outdated helper; the test
    // stops if it never does.
    ASSERT_TRUE(waitUntil([&] { processEvents(); return hub->battery.helperOutdated(); }));
    auto* page = batteryPage();
    ASSERT_TRUE(page->helperChip());
    EXPECT_EQ(page->helperChip()->text(), "Eski");
    EXPECT_TRUE(page->updateButton()->isVisibleTo(page));
    EXPECT_TRUE(page->removeButton()->isVisibleTo(page));
    EXPECT_FALSE(page->installButton()->isVisibleTo(page));
}

TEST_F(PagesTest, RemovingTheHelperDuringACalibrationRestoresTheLimit)
{
    ASSERT_TRUE(installHelperProgram());
    FakeHelper helper(2);
    startHub();
    // 80 is the limit the calibration must put back; the test stops if it cannot be set.
    ASSERT_TRUE(hub->battery.setLimit(80));
    // Starting a calibration raises the limit to 100 while keeping 80 for later, which the asserts
    // below confirm.
    hub->battery.startCalibration();
    ASSERT_TRUE(hub->battery.calibration());
    ASSERT_EQ(hub->battery.limit(), 100);
    auto* page = batteryPage();
    EXPECT_TRUE(page->calibrationLine()->isVisibleTo(page));

    // Removing the helper mid-calibration must end it, put 80 back and delete the installed
    // program file.
    click(page->removeButton());
    EXPECT_FALSE(hub->battery.calibration());
    EXPECT_EQ(hub->battery.limit(), 80) << "the limit saved by the calibration is back";
    EXPECT_FALSE(QFileInfo::exists(platform::paths::map(sv(HelperConstants::installPath))));
    // The manager learns of the removal later, so the chip, install button and calibration line
    // are checked only after this wait.
    ASSERT_TRUE(waitUntil([&] { processEvents(); return !hub->battery.helperInstalled(); }));
    EXPECT_FALSE(page->helperChip());
    EXPECT_TRUE(page->installButton()->isVisibleTo(page));
    EXPECT_FALSE(page->calibrationLine()->isVisibleTo(page));
}

TEST_F(PagesTest, InstallingThroughTheSystemPromptShowsTheHelperOnceTheRefreshComes)
{
    // A stand-in helper in the bundle (launchd runs it until the test ends); the page then
    // asks the system, whose prompt the person answers while the page's click waits for it.
    const QString bundle = root() + "/Applications/Pelorn.app";
    // Points the app at the bundle under the test root; it is unset at the end of the test.
    qputenv("PELORN_BUNDLE", bundle.toLocal8Bit());
    // The program goes in the bundle's LaunchServices folder under the helper label, and its
    // folder is created first.
    const QString program = bundle + "/Contents/Library/LaunchServices/" + sv(HelperConstants::label);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(program).path()));
    QFile stand(program);
    ASSERT_TRUE(stand.open(QIODevice::WriteOnly));
    stand.write("#!/bin/sh\nexec sleep 600\n");
    stand.close();
    FakeHelper helper(2);
    startHub();
    auto* page = batteryPage();
    auto* tiles = page->findChild<BatteryActionTiles*>();
    ASSERT_TRUE(tiles);

    struct Case {
        const char* what;
        std::function<void(QDialog*)> answer;
    };
    // Two ways of answering the same prompt, a click on the button named allow and the Return key;
    // each must lead to an installed helper.
    const Case cases[] = {
        {"İzin Ver clicked", [](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("allow"), Qt::LeftButton); }},
        {"Return", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); }},
    };
    for (const Case& c : cases) {
        if (hub->battery.helperInstalled()) { // the first install, then one after a removal
            // approve lets the removal pass, so the second case starts uninstalled like the first.
            sim::adminscript::setPrompt(sim::adminscript::Prompt::approve);
            click(page->removeButton());
            ASSERT_FALSE(hub->battery.helperInstalled()) << c.what;
        }
        // ask makes the install open a dialog that the timer below must answer.
        sim::adminscript::setPrompt(sim::adminscript::Prompt::ask);
        processEvents();
        ASSERT_TRUE(page->installButton()->isVisibleTo(page)) << c.what;
        // With no helper the drain tile is disabled; it is checked again once the helper is in.
        ASSERT_FALSE(tiles->drainTile()->isEnabled()) << c.what;

        bool asked = false;
        // The timer is queued before the click, so it fires from the events processed while the
        // click waits on the prompt; it records whether a visible dialog was open and then answers
        // it.
        QTimer::singleShot(0, [&] {
            QDialog* dialog = sim::adminprompt::current();
            asked = dialog && dialog->isVisible();
            if (dialog)
                c.answer(dialog);
        });
        click(page->installButton());
        // asked is only true if the dialog was up when the timer fired, so the install went
        // through the prompt.
        ASSERT_TRUE(asked) << c.what;
        ASSERT_FALSE(hub->battery.actionError()) << c.what << ": " << hub->battery.actionError()->toStdString();

        // The clock is moved on so the refresh comes; only then are the page and the tiles
        // expected to show the installed helper.
        advance(1.0);
        processEvents();
        EXPECT_TRUE(hub->battery.helperInstalled()) << c.what;
        EXPECT_FALSE(page->installButton()->isVisibleTo(page)) << c.what;
        EXPECT_TRUE(page->removeButton()->isVisibleTo(page)) << c.what;
        ASSERT_TRUE(page->helperChip()) << c.what;
        EXPECT_EQ(page->helperChip()->text(), "Kurulu") << c.what;
        EXPECT_FALSE(tiles->installButton()->isVisibleTo(tiles)) << c.what;
        // The tiles follow the same manager, so the drain tile turns on with the page's change.
        EXPECT_TRUE(tiles->drainTile()->isEnabled()) << c.what << ": the drain follows the new helper";
    }
    qunsetenv("PELORN_BUNDLE");
}

TEST_F(PagesTest, TheBatteryPagesLowerCardsAreBuiltWhenTheyComeIntoView)
{
    // The same outdated-helper start as above, so the lower cards have a chip and buttons to show
    // once built.
    ASSERT_TRUE(installHelperProgram());
    FakeHelper helper(1);
    startHub();
    hub->battery.refresh();
    ASSERT_TRUE(waitUntil([&] { processEvents(); return hub->battery.helperOutdated(); }));
    // The whole page fits the window at its smallest; a short scroll area puts the cards below
    // the fold.
    auto* area = new QScrollArea;
    // Kept in views with the other placed widgets, so the area goes with them.
    views.emplace_back(area);
    area->setWidgetResizable(true);
    auto* page = new BatteryPage(hub->battery);
    area->setWidget(page);
    area->resize(1000, 300);
    // Shown and repainted before the event pass, so the lazy section judges its visibility with
    // the short area on screen.
    area->show();
    area->repaint();
    processEvents();
    EXPECT_FALSE(page->lowerCards()->content()) << "out of view, not built";
    EXPECT_FALSE(page->installButton());
    EXPECT_FALSE(page->helperChip());
    // The unbuilt section still takes more than 100 pixels, so there is a scroll range that
    // reaches it.
    EXPECT_GT(page->lowerCards()->height(), 100) << "it holds the room the cards will take";
    QScrollBar* bar = area->verticalScrollBar();

    // Scrolling to the maximum brings the section into view; the repaint and event pass let it
    // build.
    bar->setValue(bar->maximum());
    area->repaint();
    processEvents();
    ASSERT_TRUE(page->lowerCards()->content()) << "built once it shows";
    // Built with what the battery already knew: the helper is outdated.
    ASSERT_TRUE(page->helperChip());
    EXPECT_EQ(page->helperChip()->text(), "Eski");
    EXPECT_TRUE(page->updateButton()->isVisibleTo(page));
    EXPECT_FALSE(page->installButton()->isVisibleTo(page));
}

TEST_F(PagesTest, AFailingRemovalShowsTheActionError)
{
    ASSERT_TRUE(installHelperProgram());
    FakeHelper helper(2);
    startHub();
    auto* page = batteryPage();
    // cancel answers the prompt with a refusal, so the removal fails: the manager's error carries
    // the refusal text and the program file is still there.
    sim::adminscript::setPrompt(sim::adminscript::Prompt::cancel);
    click(page->removeButton());
    EXPECT_EQ(hub->battery.actionError(), "Kullanıcı iptal etti.") << "the system's words, in the interface language";
    EXPECT_TRUE(QFileInfo::exists(platform::paths::map(sv(HelperConstants::installPath))));
}

} // namespace

namespace {

TEST_F(PagesTest, TheBlackoutSettingsMarkTheirFrameOnlyInTheShowcase)
{
    startHub();
    // Cleared first so a key left by another test can neither satisfy nor spoil the check.
    Showcase::anchors().clear();
    place(new OLEDSettings(hub->oled), 400);
    EXPECT_FALSE(Showcase::anchors().contains("oled")) << "outside the showcase nothing is observed";

    // Showcase mode is forced on here and the override dropped at the end.
    ShowcaseMode::setEnabledForTesting(true);
    auto* holder = place(new QWidget, 600);
    auto* middle = new QWidget(holder);
    auto* settings = new OLEDSettings(hub->oled, middle);
    // The settings sit at (10, 20) inside middle, which sits at (5, 5) in holder, giving the
    // expected frame (15, 25, 300, 200).
    settings->setGeometry(10, 20, 300, 200);
    middle->setGeometry(5, 5, 500, 400);
    middle->show();
    processEvents();
    EXPECT_EQ(Showcase::anchors().value("oled"), QRectF(15, 25, 300, 200));
    middle->move(40, 50); // an ancestor moves: the frame in the window follows
    processEvents();
    // 40 + 10 = 50 and 50 + 20 = 70: the frame follows the ancestor's move while the size stays.
    EXPECT_EQ(Showcase::anchors().value("oled"), QRectF(50, 70, 300, 200));
    // nullopt drops the test override, and the anchors are cleared again for later tests.
    ShowcaseMode::setEnabledForTesting(std::nullopt);
    Showcase::anchors().clear();
}

} // namespace
