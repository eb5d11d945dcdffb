/*
 * Builds and removes the simulated machine each test runs on, and gives tests ways to drain queued
 * work and move the virtual clock. SetUp points paths at a fresh temporary root before reloading
 * settings and installing the default desk. TearDown drains events and flushes settings while that
 * root still exists.
 */
#include "support/SimTest.h"

#include "display/DisplayManager.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/sim/AdminScript.h"
#include "platform/sim/Mac.h"
#include "showcase/ShowcaseMode.h"

#include <QCoreApplication>

void SimTest::SetUp()
{
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    platform::paths::setSimRoot(dir_->path());
    platform::clock::testing::useVirtual();
    // Reloaded after the sim root moves, so the store starts from the new empty directory rather
    // than from the previous test's.
    platform::UserDefaults::standard().reload();
    platform::log::clearRecent();
    // Forced off so that no test starts in showcase mode unless it turns the mode on itself.
    ShowcaseMode::setEnabledForTesting(false);
    installDesk(sim::Desk::defaultJson());
}

void SimTest::TearDown()
{
    processEvents();
    platform::UserDefaults::standard().flush(); // while the sim root is still there
    ShowcaseMode::setEnabledForTesting(std::nullopt);
    platform::clock::testing::useReal();
}

void SimTest::installDesk(const QByteArray& json)
{
    const sim::DeskResult desk = sim::Desk::parse(json);
    ASSERT_TRUE(desk.ok()) << desk.error().text().toStdString();
    sim::Mac::shared().install(desk.value());
    // Nobody answers a dialog in a test: the prompt allows unless the test's desk says otherwise.
    if (!desk.value().raw.contains("adminPrompt"))
        sim::adminscript::setPrompt(sim::adminscript::Prompt::approve);
}

void SimTest::processEvents()
{
    // Ten passes also run work that an earlier pass posted. The loop stops after ten passes
    // whether or not more is queued.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void SimTest::advance(double seconds)
{
    processEvents();
    platform::clock::testing::advance(seconds);
    processEvents();
}

void SimTest::awaitMonitorRead(DisplayManager& display)
{
    // Up to 200 steps of 0.05 s, which is ten virtual seconds. Each step drains the DDC queue so
    // its results are delivered.
    for (int i = 0; i < 200 && !display.ddcAvailable(); ++i) {
        advance(0.05);
        display.ddcQueue().drain();
        processEvents();
    }
    ASSERT_TRUE(display.ddcAvailable());
    // A final drain delivers anything queued alongside the first read.
    display.ddcQueue().drain();
    processEvents();
}
