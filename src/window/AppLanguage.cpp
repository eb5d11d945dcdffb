#include "window/AppLanguage.h"

#include "app/InterfaceLanguage.h"
#include "app/Prefs.h"
#include "platform/Bundle.h"
#include "platform/Launch.h"
#include "platform/Process.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>

const std::array<AppLanguage, 3>& AppLanguage::allCases()
{
    static const std::array<AppLanguage, 3> all{system, tr, en};
    return all;
}

std::optional<AppLanguage> AppLanguage::fromRawValue(const QString& raw)
{
    for (AppLanguage l : allCases())
        if (l.rawValue() == raw)
            return l;
    return std::nullopt;
}

QString AppLanguage::rawValue() const
{
    switch (value_) {
    case tr: return QStringLiteral("tr");
    case en: return QStringLiteral("en");
    case system: break;
    }
    return QStringLiteral("system");
}

AppLanguage AppLanguage::fromStored(const QVariant& stored)
{
    const auto fixed = InterfaceLanguage::fixedBy(stored);
    if (!fixed)
        return system;
    return fromRawValue(*fixed).value_or(system);
}

AppLanguage AppLanguage::current()
{
    return fromStored(platform::UserDefaults::standard().persistentDomain().value(InterfaceLanguage::kKey));
}

AppLanguage AppLanguage::launched()
{
    static const AppLanguage atLaunch = current();
    return atLaunch;
}

bool AppLanguage::apply() const
{
    // Through Prefs, so that the showcase mode leaves the user's choice alone.
    if (value_ != system)
        return Prefs::set(InterfaceLanguage::kKey, QVariantList{rawValue()});
    Prefs::remove(InterfaceLanguage::kKey);
    return true;
}

void AppLanguage::relaunch()
{
    // Give up the single-instance channel first: the new instance must start as the running
    // one, not hand itself to this one while it is still on its way out.
    platform::launch::stopReceiving();
    platform::UserDefaults::standard().flush(); // the new instance reads the store as it starts
    platform::process::Task shell(QStringLiteral("/bin/sh"),
                                  {QStringLiteral("-c"), QString::fromLatin1(kRelaunchCommand), platform::bundle::mainPath()});
    (void)shell.run(); // without the shell there is no new instance, but the request to quit stands
    QCoreApplication::quit();
}
