/*
 * Chooses the interface language, "en" or "tr", from stored values: the application's own array
 * decides by its first element, otherwise the system's list is scanned by primary language code,
 * otherwise Turkish.
 */
#include "app/InterfaceLanguage.h"

#include "platform/UserDefaults.h"

#include <QStringList>

namespace {

// The strings of a stored array, or nothing when the value is not an array of strings.
std::optional<QStringList> strings(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return std::nullopt;
    QStringList out;
    for (const QVariant& e : value.toList()) {
        // One element that is not a string rejects the whole array rather than being skipped.
        if (e.typeId() != QMetaType::QString)
            return std::nullopt;
        out << e.toString();
    }
    return out;
}

} // namespace

std::optional<QString> InterfaceLanguage::fixedBy(const QVariant& stored)
{
    const auto list = strings(stored);
    if (!list || list->isEmpty())
        return std::nullopt;
    const QString& first = list->first();
    if (first.startsWith(QLatin1String("en")))
        return QStringLiteral("en");
    if (first.startsWith(QLatin1String("tr")))
        return QStringLiteral("tr");
    return std::nullopt;
}

QString InterfaceLanguage::localization(const QVariant& chosen, const QVariant& systemLanguages)
{
    if (const auto fixed = fixedBy(chosen))
        return *fixed;
    for (const QString& language : strings(systemLanguages).value_or(QStringList())) {
        // Keeps the part before the first hyphen, then before the first underscore, lowercased:
        // "en-GB" gives "en", "TR_tr" gives "tr", and "pt-BR" gives "pt", which is passed over.
        const QString code = language.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
        if (code == QLatin1String("en") || code == QLatin1String("tr"))
            return code;
    }
    return QStringLiteral("tr"); // the development language
}

QString InterfaceLanguage::inForce()
{
    const auto& store = platform::UserDefaults::standard();
    return localization(store.object(kKey), store.globalObject(kKey));
}
