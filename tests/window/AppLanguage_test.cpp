/*
 * Checks how a stored AppleLanguages value maps to the app's language choice, and that raw names
 * round-trip exactly. It also checks that apply() writes or removes the app's own AppleLanguages
 * entry, while current() ignores the system-wide list.
 */
#include "window/AppLanguage.h"

#include "platform/UserDefaults.h"
#include "support/SimTest.h"

namespace {

using V = AppLanguage::Value;

TEST(AppLanguage, StoredValuesReadAsAChoice)
{
    // Only a list whose first element is a string starting with a known language picks en or tr.
    // Every other shape falls back to system.
    const struct {
        const char* name;
        QVariant stored;
        V expected;
    } cases[] = {
        {"regional English", QVariantList{"en-GB", "tr"}, V::en},
        {"regional Turkish", QVariantList{"tr-TR"}, V::tr},
        {"only the first element counts", QVariantList{"de", "en"}, V::system},
        {"empty array", QVariantList{}, V::system},
        {"a plain string", QString("en"), V::system},
        {"absent", QVariant(), V::system},
        {"not an array of strings", QVariantList{qlonglong(1), "en"}, V::system},
        {"a string list", QStringList{"en"}, V::en},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppLanguage::fromStored(c.stored).value(), c.expected);
    }
}

TEST(AppLanguage, RawValuesAreExact)
{
    // Every choice must read back from its own raw value.
    for (AppLanguage l : AppLanguage::allCases())
        EXPECT_EQ(AppLanguage::fromRawValue(l.rawValue()), l);
    EXPECT_EQ(AppLanguage::allCases()[0].rawValue(), "system");
    // Matching is exact, so a different case, a region suffix, an empty string or an unknown code
    // gives no value.
    for (const char* raw : {"System", "EN", "en-GB", "", "de"})
        EXPECT_FALSE(AppLanguage::fromRawValue(raw).has_value()) << raw;
}

class AppLanguageStoreTest : public SimTest {};

TEST_F(AppLanguageStoreTest, ApplyStoresAndCurrentReadsOnlyTheApplicationsOwnChoice)
{
    auto& store = platform::UserDefaults::standard();
    // A global value stands for the system's list, and current() must not take it as the app's
    // choice.
    store.setGlobalObject("AppleLanguages", QVariantList{"en-US"});
    EXPECT_EQ(AppLanguage::current(), AppLanguage::system) << "the system's list is no choice";

    AppLanguage(AppLanguage::en).apply();
    // apply() stores a one-element list in the app's persistent domain.
    EXPECT_EQ(store.persistentDomain().value("AppleLanguages"), QVariantList{"en"});
    // Reloaded to show that the choice survives a fresh read of the store.
    store.reload();
    EXPECT_EQ(AppLanguage::current(), AppLanguage::en);

    AppLanguage(AppLanguage::tr).apply();
    EXPECT_EQ(AppLanguage::current(), AppLanguage::tr);

    AppLanguage(AppLanguage::system).apply();
    // Choosing system removes the entry rather than storing it.
    EXPECT_FALSE(store.persistentDomain().contains("AppleLanguages"));
    EXPECT_EQ(AppLanguage::current(), AppLanguage::system);
}

} // namespace
