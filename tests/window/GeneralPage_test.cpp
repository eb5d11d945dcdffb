// The general page on a fresh simulated Mac: the switches end on the state the system
// reports, the appearance and language writes, sleep now, and the showcase mode writing nothing.
#include "WindowTest.h"

#include "app/Prefs.h"
#include "design/Buttons.h"
#include "design/Controls.h"
#include "design/Card.h"
#include "design/Rows.h"
#include "design/Theme.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "platform/sim/LoginItems.h"
#include "platform/sim/Power.h"
#include "platform/sim/Sleep.h"
#include "platform/sim/Processes.h"
#include "platform/sim/Session.h"
#include "showcase/ShowcaseMode.h"
#include "window/AppearanceCard.h"
#include "window/DockIcon.h"
#include "window/GeneralPage.h"
#include "window/LanguageCard.h"
#include "window/SleepCard.h"

#include "app/Texts.h"
#include "app/Updater.h"
#include "support/TestPaths.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

namespace {

class GeneralPageTest : public WindowTest {
protected:
    // The mode is reset before the base teardown, because ShowcaseModeWritesNoSetting forces it
    // on.
    void TearDown() override
    {
        ShowcaseMode::setEnabledForTesting(std::nullopt);
        WindowTest::TearDown();
    }
    GeneralPage& page()
    {
        // Each call places a new page that views owns. Loops clear views before building the next
        // page.
        return *place(new GeneralPage(*hub, Updater::shared()));
    }
    static void toggle(SwitchRow* row) { click(row->toggle()); }
    static void tap(SegmentedChoiceView* choice, int index)
    {
        // Clicks the centre of one segment's rectangle.
        click(choice, choice->segmentRect(index).center().toPoint());
    }
    static platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
};

TEST_F(GeneralPageTest, LoginItemSwitchEndsOnTheStateTheServiceReports)
{
    // Each case sets up the simulated login-item service before the switch is flipped, and only a
    // plain registration leaves it on.
    const struct {
        const char* name;
        std::function<void()> arrange;
        bool expected;
    } cases[] = {
        {"registered", [] {}, true},
        {"registration fails", [] { sim::loginitems::failNext("Operation not permitted"); }, false},
        {"waits for the user's approval", [] { sim::loginitems::setNeedsApproval(true); }, false},
    };
    startHub();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The service and the hub are reset to off before each case, so no case carries state into
        // the next.
        sim::loginitems::reset();
        hub->setLaunchAtLogin(false);
        GeneralPage& general = page();
        ASSERT_FALSE(general.loginItemRow()->toggle()->isOn());
        // The fault is set up after the page is built, so it hits the write the switch makes.
        c.arrange();
        toggle(general.loginItemRow());
        // Both the switch and the hub must end on what the service reported, not on what the click
        // asked for.
        EXPECT_EQ(general.loginItemRow()->toggle()->isOn(), c.expected);
        EXPECT_EQ(hub->launchAtLogin(), c.expected);
        // Clearing views deletes this case's page before the next one is placed.
        views.clear();
    }
}

TEST_F(GeneralPageTest, LoginItemIsAskedOnceAndCached)
{
    startHub();
    // Nothing has been read before the first write, so the cached state starts empty.
    EXPECT_FALSE(hub->loginItemEnabled().has_value());
    hub->setLaunchAtLogin(true);
    // A page shown later reads the cache, which the write left at the service's state.
    EXPECT_TRUE(page().loginItemRow()->toggle()->isOn());
}

TEST_F(GeneralPageTest, DockSwitchChangesThePolicyWhileTheWindowIsOpen)
{
    startHub();
    openWindow();
    auto& session = sim::Session::shared();
    GeneralPage& general = page();
    // A key that was never written reads as on.
    EXPECT_TRUE(general.dockRow()->toggle()->isOn()) << "never written reads as on";
    toggle(general.dockRow());
    // Turning the switch off stores false and moves the app to the accessory policy at once.
    EXPECT_EQ(defaults().object(DockIcon::kShowInDockKey), QVariant(false));
    EXPECT_EQ(session.activationPolicy(), platform::windowing::ActivationPolicy::accessory);
    EXPECT_FALSE(general.dockRow()->toggle()->isOn());
    toggle(general.dockRow());
    // Turning it on again returns the app to the regular policy.
    EXPECT_EQ(session.activationPolicy(), platform::windowing::ActivationPolicy::regular);
}

TEST_F(GeneralPageTest, AppearanceShowsAndWritesTheStoredValues)
{
    startHub();
    auto* card = place(new AppearanceCard);
    auto chosen = [&] {
        QStringList out;
        for (AccentSwatch* s : card->swatches())
            if (s->isChosen())
                out << s->choice().rawValue();
        return out;
    };
    // Nothing stored.
    EXPECT_EQ(chosen(), QStringList{"system"});
    // There are three style segments, and with nothing stored the first one is selected.
    EXPECT_EQ(card->styleChoice()->selected(), (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(card->tintRow()->toggle()->isOn());

    // Clicking the centre of the second swatch stores its raw value, blue.
    click(card->swatches()[1]);
    EXPECT_EQ(defaults().object(Theme::kAccentKey), QVariant("blue"));
    EXPECT_EQ(chosen(), QStringList{"blue"});
    click(card->swatches()[1], {1, 1}); // a corner is outside the circle
    click(card->swatches()[2], {1, 1});
    // Both corner clicks missed the round swatch, so blue is still stored.
    EXPECT_EQ(defaults().object(Theme::kAccentKey), QVariant("blue"));
    tap(card->styleChoice(), 2);
    EXPECT_EQ(defaults().object(Theme::kGlassStyleKey), QVariant("solid"));
    // Events run so the segmented choice shows the newly stored style before it is read.
    processEvents();
    EXPECT_EQ(card->styleChoice()->selected(), (std::vector<bool>{false, false, true}));
    toggle(card->tintRow());
    EXPECT_EQ(defaults().object(Theme::kGlassAccentTintKey), QVariant(true));

    // Values this card never writes mark nothing.
    Theme::setSetting(Theme::kAccentKey, "teal");
    Theme::setSetting(Theme::kGlassStyleKey, "frosted");
    // Values set from outside the card that match none of its options leave no swatch and no
    // segment marked.
    processEvents();
    EXPECT_TRUE(chosen().isEmpty());
    EXPECT_EQ(card->styleChoice()->selected(), (std::vector<bool>{false, false, false}));
}

// Without a pointer: Tab walks the swatches in their order, Space or Return chooses one, and a
// screen reader hears each as a button named with its colour, checked when it is the accent.
TEST_F(GeneralPageTest, AccentSwatchesByKeyboardAndScreenReader)
{
    startHub();
    // A real host window is shown and activated, because the keyboard walk needs focus in an
    // active window.
    QWidget host;
    auto* card = new AppearanceCard(&host);
    card->resize(600, card->sizeHint().height());
    host.resize(card->size());
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    // Whatever held focus is cleared, so the first Tab lands on the first swatch.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    // The accessible names expected for the swatches, in their order.
    const QString names[] = {"Sistem", "Mavi", "Mor", "Pembe", "Kırmızı", "Turuncu", "Sarı", "Yeşil", "Grafit"};
    ASSERT_EQ(card->swatches().size(), std::size(names));
    QTest::keyClick(&host, Qt::Key_Tab);
    for (size_t i = 0; i < card->swatches().size(); ++i) {
        AccentSwatch* swatch = card->swatches()[i];
        SCOPED_TRACE(names[i].toStdString());
        ASSERT_EQ(QApplication::focusWidget(), swatch) << "Tab reaches every swatch in turn";
        // Odd swatches are chosen with Return and even ones with Space, so the walk covers both
        // keys.
        QTest::keyClick(swatch, i % 2 ? Qt::Key_Return : Qt::Key_Space);
        processEvents();
        EXPECT_EQ(defaults().object(Theme::kAccentKey), QVariant(swatch->choice().rawValue()));
        // After each choice, only the chosen swatch reports checked, and every swatch stays a
        // focusable, checkable button.
        for (AccentSwatch* other : card->swatches()) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(other);
            ASSERT_TRUE(a);
            EXPECT_EQ(a->role(), QAccessible::Button);
            EXPECT_TRUE(a->state().focusable);
            EXPECT_TRUE(a->state().checkable);
            EXPECT_EQ(a->state().checked, other == swatch) << other->choice().rawValue().toStdString();
        }
        EXPECT_EQ(QAccessible::queryAccessibleInterface(swatch)->text(QAccessible::Name), names[i]);
        // Tab moves on from each swatch, and after the last one focus must land inside the style
        // choice.
        QTest::keyClick(swatch, Qt::Key_Tab);
    }
    EXPECT_TRUE(card->styleChoice()->isAncestorOf(QApplication::focusWidget())) << "then on to the glass style";
}

TEST_F(GeneralPageTest, ShowcaseModeWritesNoSetting)
{
    startHub();
    openWindow();
    // Forced on after the window opens and before the page is built.
    ShowcaseMode::setEnabledForTesting(true);
    GeneralPage& general = page();
    // Each control on the page gets one input: an accent, a style segment, the tint switch, the
    // dock switch and a language.
    click(general.appearanceCard()->swatches()[3]);
    tap(general.appearanceCard()->styleChoice(), 1);
    toggle(general.appearanceCard()->tintRow());
    toggle(general.dockRow());
    tap(general.languageCard()->choice(), 2);
    // None of the keys may exist afterwards, since an invalid QVariant means the key was never
    // written.
    for (const char* key : {Theme::kAccentKey, Theme::kGlassStyleKey, Theme::kGlassAccentTintKey,
                            DockIcon::kShowInDockKey, "AppleLanguages"})
        EXPECT_FALSE(defaults().object(key).isValid()) << key;
}

TEST_F(GeneralPageTest, SleepNowWorksWhateverTheSwitchesSay)
{
    startHub();
    auto* card = place(new SleepCard(hub->sleep));
    // Keep-awake starts on in the simulated hub, and the keep-display-on row is enabled with it.
    ASSERT_TRUE(hub->sleep.preventSleep());
    EXPECT_TRUE(card->keepDisplayOnRow()->isEnabled());
    // A requested sleep goes through even while keep-awake holds, and it leaves no power
    // connection open.
    click(card->sleepButton());
    EXPECT_EQ(sim::power::sleepRequests(), 1) << "keep-awake does not hold back a sleep asked for";
    EXPECT_EQ(sim::power::openConnections(), 0);

    // Turning keep-awake off greys the display row, and toggling a greyed row changes nothing.
    toggle(card->preventSleepRow());
    EXPECT_FALSE(hub->sleep.preventSleep());
    EXPECT_FALSE(card->keepDisplayOnRow()->isEnabled());
    toggle(card->keepDisplayOnRow());
    EXPECT_FALSE(hub->sleep.keepDisplayOn()) << "greyed while keep-awake is off";

    // Without power management the button does nothing, so the count stays at one.
    sim::power::setPowerManagementAvailable(false);
    click(card->sleepButton());
    EXPECT_EQ(sim::power::sleepRequests(), 1);
}

TEST_F(GeneralPageTest, LanguageTapStoresAndOffersARestart)
{
    startHub();
    struct Step {
        int segment;
        QVariant stored; // invalid: removed
        bool restart, note;
    };
    // Segments 0, 1 and 2 store nothing, ["tr"] and ["en"]. The restart row shows only while the
    // choice differs from the launched language, and the system note only while system is both
    // chosen and launched.
    const struct {
        const char* name;
        AppLanguage launched;
        std::vector<Step> steps;
        bool noteAtFirst;
    } cases[] = {
        {"launched in Turkish", AppLanguage::tr,
         {{2, QVariantList{"en"}, true, false}, {1, QVariantList{"tr"}, false, false}, {0, QVariant(), true, false}},
         false},
        {"launched on the system's", AppLanguage::system,
         {{2, QVariantList{"en"}, true, false}, {0, QVariant(), false, true}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The launched language is applied first, so the store starts from it.
        AppLanguage(c.launched).apply();
        auto* card = place(new LanguageCard(c.launched));
        int relaunches = 0;
        // The relaunch hook is replaced by a counter, so no process is started.
        card->relaunch = [&] { ++relaunches; };
        EXPECT_FALSE(card->restartRow()->isVisible());
        EXPECT_EQ(card->systemNote()->isVisible(), c.noteAtFirst);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.segment);
            tap(card->choice(), s.segment);
            EXPECT_EQ(defaults().persistentDomain().value("AppleLanguages"), s.stored);
            EXPECT_EQ(card->restartRow()->isVisible(), s.restart);
            EXPECT_EQ(card->systemNote()->isVisible(), s.note);
        }
        // English differs from both launched languages, so choosing it brings the restart row back
        // and its button can be clicked.
        tap(card->choice(), 2);
        click(card->restartButton());
        EXPECT_EQ(relaunches, 1);
        views.clear();
    }
}

// Without an application to open, the shell is only recorded: its command and the bundle's
// path as $0.
TEST_F(GeneralPageTest, RelaunchStartsTheShellThatOpensTheBundle)
{
    // The simulated processes record the run instead of starting anything.
    AppLanguage::relaunch();
    const auto runs = sim::Processes::shared().runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].executable, "/bin/sh");
    // The bundle path follows the command as the shell's $0, so the quoted "$0" in the command
    // opens it.
    EXPECT_EQ(runs[0].arguments, (QStringList{"-c", "sleep 0.8; /usr/bin/open \"$0\"", platform::bundle::mainPath()}));
    // 29 is the length of the command literal above: 11 for "sleep 0.8; ", 14 for "/usr/bin/open "
    // and 4 for the quoted $0.
    EXPECT_EQ(QString(AppLanguage::kRelaunchCommand).size(), 29);
}

// The page in both interface languages, light and dark, for a look at texts that do not fit.
TEST_F(GeneralPageTest, Gallery)
{
    startHub();
    // Images go under the build directory to be looked at, and the test requires only that they
    // save.
    const QString dir = testpaths::buildDir() + "/gallery";
    QDir().mkpath(dir);
    for (bool english : {false, true}) {
        // Two languages times two appearances give four images.
        Texts::useEnglishForTesting(english);
        for (bool dark : {false, true}) {
            auto* general = new GeneralPage(*hub, Updater::shared());
            general->setPalette(Theme::appearancePalette(dark));
            general->setAutoFillBackground(true);
            place(general, 980);
            // Resized at 980 wide using height-for-width when the page reports a positive height,
            // and its size hint otherwise.
            general->resize(980, general->heightForWidth(980) > 0 ? general->heightForWidth(980) : general->sizeHint().height());
            processEvents();
            // Rendered at twice the size with a pixel ratio of 2.
            QImage image(general->size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            general->render(&image);
            EXPECT_TRUE(image.save(dir + QString("/general-page-%1-%2.png").arg(english ? "en" : "tr", dark ? "dark" : "light")));
            views.clear();
        }
    }
    // Set back to the default language so later tests are not affected.
    Texts::useEnglishForTesting(false);
}

} // namespace

namespace {

// A card made before it joins a dark window (as pages are) draws its header symbol in the dark
// appearance's secondary colour, not in the light one it was made under.
TEST_F(GeneralPageTest, HeaderSymbolsFollowTheWindowsAppearance)
{
    // Each pass builds the card before it has a parent, then puts it under a root with the light
    // or dark palette.
    for (const bool dark : {false, true}) {
        auto* card = new LanguageCard(AppLanguage::system);
        auto* root = new QWidget;
        root->setPalette(Theme::appearancePalette(dark));
        auto* layout = new QVBoxLayout(root);
        layout->addWidget(card);
        place(root);
        const CardHeader* header = card->findChild<CardHeader*>();
        ASSERT_TRUE(header);
        // Grabbed after placing, so it shows what the header draws inside its window.
        const QImage icon = header->icon()->grab().toImage();
        // The stroke: the pixel that stands out most from the card behind it.
        const int background = icon.pixelColor(0, 0).lightness();
        int stroke = background;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) {
                const int l = icon.pixelColor(x, y).lightness();
                // Keeps the lightness farthest from the background, in either direction.
                if (std::abs(l - background) > std::abs(stroke - background))
                    stroke = l;
            }
        // The stroke must differ by more than 60 lightness points in the expected direction:
        // lighter on the dark card, darker on the light one.
        if (dark)
            EXPECT_GT(stroke, background + 60) << "a light grey on the dark card";
        else
            EXPECT_LT(stroke, background - 60) << "a dark grey on the light card";
        // Clears this pass's root and card before the other appearance is tried.
        views.clear();
    }
}

} // namespace
