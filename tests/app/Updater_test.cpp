/*
 * Tests Updater and its UpdatesCard against a simulated update framework that holds a feed, counts
 * user and scheduled checks, and shows its own dialog. A check starts from the card's button and
 * runs until the framework's window is dismissed, with the button disabled meanwhile; advance()
 * lets the simulated feed answer after kFeedDelay. The card refers to the updater, so make()
 * builds the updater first and TearDown destroys the card first. Texts are Turkish unless a test
 * switches to English.
 */
#include "app/Updater.h"
#include "app/Texts.h"
#include "app/UpdatesCard.h"

#include "design/Rows.h"
#include "design/TextLine.h"
#include "platform/Appearance.h"
#include "platform/RunningApps.h"
#include "platform/UserDefaults.h"
#include "platform/sim/Session.h"
#include "platform/sim/Updates.h"
#include "showcase/ShowcaseMode.h"
#include "support/SimTest.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPushButton>
#include <QTest>

namespace {

class UpdaterTest : public SimTest {
protected:
    void TearDown() override
    {
        // The card is reset before the updater it was built from.
        card.reset();
        updater.reset();
        Texts::useEnglishForTesting(false);
        SimTest::TearDown();
    }
    void make()
    {
        updater = std::make_unique<Updater>();
        card = std::make_unique<UpdatesCard>(*updater);
        card->resize(420, 160);
        card->show();
        processEvents();
    }
    void click(QWidget* w)
    {
        // Clicks the centre, then lets queued events run so card and framework react before the
        // next step.
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        processEvents();
    }
    sim::Updates& fw = sim::Updates::shared();
    std::unique_ptr<Updater> updater;
    std::unique_ptr<UpdatesCard> card;
};

TEST_F(UpdaterTest, ACheckFromTheCardRunsOnceWithTheFrameworksWindows)
{
    struct Case {
        const char* what;
        std::optional<QString> feedVersion;
        QString result;
    };
    // The installed build is 1, so feed version 12 is newer and feed version 1 is current; without
    // a feed the check ends in an error.
    const Case cases[] = {
        {"no feed", std::nullopt, "Güncelleme hatası! Güncelleme bilgileri alınırken bir hata oluştu."},
        {"a newer version", QString("12"), "Yeni bir sürüm var: 1.2."},
        {"the installed version", QString("1"), "Güncelsiniz! Bu, şu anki en yeni sürüm."},
    };
    for (const Case& c : cases) {
        installDesk(sim::Desk::defaultJson());
        card.reset();
        // Card and updater are rebuilt per case so each sees the feed written for it.
        updater.reset();
        if (c.feedVersion)
            fw.writeFeed(*c.feedVersion, "1.2");
        make();
        ASSERT_TRUE(updater->canCheck()) << c.what;
        ASSERT_TRUE(card->checkButton()->isEnabled());

        // Another process is frontmost so the check can be seen to activate this one.
        sim::Session::shared().setFrontmost(610);
        click(card->checkButton());
        EXPECT_EQ(sim::Session::shared().frontmost(), platform::apps::currentProcessID()) << "activated first";
        EXPECT_FALSE(updater->canCheck());
        EXPECT_FALSE(card->checkButton()->isEnabled()) << "no second check while one runs";
        // Both the second click and a direct call must be ignored while the check runs, leaving
        // one user check.
        click(card->checkButton());
        updater->checkForUpdates();
        EXPECT_EQ(fw.userChecks(), 1);

        advance(sim::Updates::kFeedDelay);
        EXPECT_EQ(fw.windowTexts(), QStringList({"Güncellemeler denetleniyor…", c.result})) << c.what;
        EXPECT_FALSE(updater->canCheck());
        // Only dismissing the window ends the check and re-enables the button.
        fw.dismiss();
        processEvents();
        EXPECT_TRUE(updater->canCheck());
        EXPECT_TRUE(card->checkButton()->isEnabled());
    }
}

TEST_F(UpdaterTest, TheFrameworksWindowClosesByItsButtonEscapeItsCloseControlOrTheTitleBarAndTheCheckCanRunAgain)
{
    struct Case {
        const char* what;
        bool waitForResult;
        std::function<void(QDialog*)> close;
        QString button;
    };
    const auto clickButton = [](QDialog* w) { QTest::mouseClick(w->findChild<QPushButton*>(), Qt::LeftButton); };
    // The red dot at the top-leading corner, as on the system's other windows.
    const auto clickClose = [](QDialog* w) {
        auto* dot = w->findChild<QAbstractButton*>("close");
        ASSERT_TRUE(dot);
        EXPECT_TRUE(dot->isVisible());
        EXPECT_LT(dot->geometry().center().x(), w->width() / 2);
        EXPECT_LT(dot->geometry().center().y(), w->height() / 2);
        QTest::mouseClick(dot, Qt::LeftButton);
    };
    // Cases run in order on one card; the last two close the window while the check still runs,
    // when its button is the cancel one, and one user check per case makes 7.
    const Case cases[] = {
        {"its button", true, clickButton, "Tamam"},
        {"Escape", true, [](QDialog* w) { QTest::keyClick(w, Qt::Key_Escape); }, "Tamam"},
        {"Return", true, [](QDialog* w) { QTest::keyClick(w, Qt::Key_Return); }, "Tamam"},
        {"the title bar", true, [](QDialog* w) { w->close(); }, "Tamam"},
        {"its close control", true, clickClose, "Tamam"},
        {"cancelled while checking", false, clickButton, "Vazgeç"},
        {"cancelled by its close control", false, clickClose, "Vazgeç"},
    };
    fw.writeFeed("1", "1.0");
    make();
    for (const Case& c : cases) {
        click(card->checkButton());
        if (c.waitForResult)
            advance(sim::Updates::kFeedDelay);
        QDialog* window = fw.window();
        ASSERT_TRUE(window && window->isVisible()) << c.what;
        EXPECT_EQ(window->findChild<QPushButton*>()->text(), c.button) << c.what;
        EXPECT_FALSE(card->checkButton()->isEnabled()) << c.what;
        c.close(window);
        processEvents();
        EXPECT_FALSE(window->isVisible()) << c.what;
        EXPECT_TRUE(card->checkButton()->isEnabled()) << c.what << ": the check button is back";
        advance(sim::Updates::kFeedDelay);
        EXPECT_FALSE(window->isVisible()) << c.what << ": a cancelled check shows no result later";
    }
    EXPECT_EQ(fw.userChecks(), 7);
}

TEST_F(UpdaterTest, TheFrameworksWindowFollowsTheSystemAppearanceWhileItIsKept)
{
    make();
    click(card->checkButton());
    advance(sim::Updates::kFeedDelay);
    QDialog* window = fw.window();
    ASSERT_TRUE(window);
    // After each dark pass the window is dismissed, and the next check must show the same window
    // object.
    for (const bool dark : {true, false, true}) {
        sim::appearance::setDark(dark);
        processEvents();
        EXPECT_EQ(window->palette().color(QPalette::Window).lightness() < 128, dark);
        if (dark) {
            fw.dismiss(); // hidden, not destroyed: the next check shows the same window
            click(card->checkButton());
            advance(sim::Updates::kFeedDelay);
            ASSERT_EQ(fw.window(), window);
        }
    }
}

TEST_F(UpdaterTest, TheFrameworksWindowSpeaksTheInterfaceLanguage)
{
    Texts::useEnglishForTesting(true);
    // The framework's window speaks the process's preferred language, as a launch in English sets it.
    auto& defaults = platform::UserDefaults::standard();
    // The argument domain makes English the process's preferred language for the framework's
    // window; it is removed at the end together with the English texts.
    defaults.setVolatileDomain({{"AppleLanguages", QStringList{"en"}}}, platform::UserDefaults::kArgumentDomain);
    make();
    click(card->checkButton());
    advance(sim::Updates::kFeedDelay);
    ASSERT_TRUE(fw.window());
    // No feed was written here, so the check ends in the error text.
    EXPECT_EQ(fw.windowTexts().last(), "Update error! An error occurred while retrieving update information.");
    EXPECT_EQ(fw.window()->findChild<QPushButton*>()->text(), "OK");
    EXPECT_EQ(fw.window()->windowTitle(), "Software Update");
    defaults.removeVolatileDomain(platform::UserDefaults::kArgumentDomain);
    Texts::useEnglishForTesting(false);
}

TEST_F(UpdaterTest, DailyChecksFollowTheSwitchAndRemindGently)
{
    fw.writeFeed("12", "1.2");
    make();
    EXPECT_TRUE(updater->automaticallyChecks()) << "the bundle opts in";
    // One interval later the framework runs one scheduled check and, finding 1.2, gives only a
    // gentle reminder.
    advance(sim::Updates::kCheckInterval);
    EXPECT_EQ(fw.scheduledChecks(), 1);
    EXPECT_EQ(fw.gentleReminders(), 1);
    EXPECT_TRUE(fw.windowTexts().isEmpty()) << "a scheduled find does not push a window";
    EXPECT_TRUE(updater->canCheck());

    // The toggle turns automatic checks off, stored under SUEnableAutomaticChecks, after which no
    // further scheduled check runs.
    click(card->automaticRow()->toggle());
    EXPECT_FALSE(updater->automaticallyChecks());
    EXPECT_FALSE(card->automaticRow()->toggle()->isOn()) << "the card shows the new state at once";
    EXPECT_EQ(platform::UserDefaults::standard().object("SUEnableAutomaticChecks"), QVariant(false));
    advance(2 * sim::Updates::kCheckInterval);
    EXPECT_EQ(fw.scheduledChecks(), 1);
}

TEST_F(UpdaterTest, InTheShowcaseModeTheUpdaterNeverStarts)
{
    ShowcaseMode::setEnabledForTesting(true);
    fw.writeFeed("12", "1.2");
    make();
    // The controller exists, but checks stay disabled and neither a direct call nor the passing
    // intervals reach the framework.
    ASSERT_TRUE(updater->controller());
    EXPECT_FALSE(updater->canCheck());
    EXPECT_FALSE(card->checkButton()->isEnabled());
    updater->checkForUpdates();
    advance(2 * sim::Updates::kCheckInterval);
    EXPECT_EQ(fw.userChecks() + fw.scheduledChecks(), 0);
}

TEST_F(UpdaterTest, VersionFooterShowsTheBundlesVersionsAbsentOnesEmpty)
{
    make();
    EXPECT_EQ(card->versionLine()->text(), "Sürüm 1.0 (1)");
    // versionText reads the bundle info when called, so the new short version and the missing
    // build number show at once, the latter as empty parentheses.
    fw.setInfo("CFBundleShortVersionString", "2.3");
    fw.setInfo("CFBundleVersion", std::nullopt);
    EXPECT_EQ(UpdatesCard::versionText(), "Sürüm 2.3 ()");
}

} // namespace
