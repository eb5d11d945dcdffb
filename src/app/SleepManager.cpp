/*
 * Turns the two stored switches into power assertions. The constructor reads them and calls
 * update. Each setter writes through SettingWrites and then calls update. update holds the display
 * assertion only while both switches are on, and the destructor releases whatever is still held.
 */
#include "app/SleepManager.h"

#include "app/Prefs.h"

namespace {
const QString kSystemType = QStringLiteral("PreventUserIdleSystemSleep");
const QString kDisplayType = QStringLiteral("PreventUserIdleDisplaySleep");
const QString kName = QStringLiteral("Quendrel is running");
} // namespace

SleepManager::SleepManager(QObject* parent) : QObject(parent)
{
    preventSleep_ = Prefs::boolValue("power.preventSleep", true);
    keepDisplayOn_ = Prefs::boolValue("power.keepDisplayOn", false);
    update();
}

SleepManager::~SleepManager()
{
    set(systemAssertion_, kSystemType, false);
    set(displayAssertion_, kDisplayType, false);
}

void SleepManager::setPreventSleep(bool on)
{
    // store changes preventSleep_ only when the write was accepted; update and changed run either
    // way, so views re-read the kept value and the error.
    writes_.store(preventSleep_, "power.preventSleep", on);
    update();
    emit changed();
}

void SleepManager::setKeepDisplayOn(bool on)
{
    writes_.store(keepDisplayOn_, "power.keepDisplayOn", on);
    update();
    emit changed();
}

void SleepManager::update()
{
    set(systemAssertion_, kSystemType, preventSleep_);
    set(displayAssertion_, kDisplayType, preventSleep_ && keepDisplayOn_);
}

void SleepManager::set(platform::power::AssertionID& id, const QString& type, bool on)
{
    if (on && id == 0) {
        // On failure the id stays 0 and the next update tries again.
        platform::power::createAssertionWithName(type, platform::power::kAssertionLevelOn, kName, &id);
    } else if (!on && id != 0) {
        platform::power::releaseAssertion(id);
        id = 0;
    }
}
