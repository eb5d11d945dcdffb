/*
 * Checks, case by case, how InterfaceLanguage::localization turns a chosen list and a system
 * language list into a language code. Region suffixes written with "-" or "_" still match their
 * language. A choice of only unsupported languages defers to the system list. A value that is not
 * a list counts as no list, so a plain string "en" falls back to Turkish.
 */
#include "app/InterfaceLanguage.h"

#include <gtest/gtest.h>

namespace {

// The language the application runs in: the choice, else the system's first language that the
// application has, else Turkish.
TEST(InterfaceLanguage, Localization)
{
    const struct {
        const char* name;
        QVariant chosen;
        QVariant system;
        const char* expected;
    } cases[] = {
        {"nothing anywhere", QVariant(), QVariant(), "tr"},
        {"English chosen", QVariantList{"en"}, QVariantList{"tr-TR"}, "en"},
        {"Turkish chosen on an English system", QVariantList{"tr"}, QVariantList{"en-US"}, "tr"},
        {"system's English", QVariant(), QVariantList{"en_GB"}, "en"},
        {"system's first language we have", QVariant(), QVariantList{"fr-FR", "de", "en-US", "tr"}, "en"},
        {"system without ours", QVariant(), QVariantList{"fr", "de"}, "tr"},
        {"foreign choice follows the system", QVariantList{"de", "en"}, QVariantList{"en"}, "en"},
        {"foreign choice, no system list", QVariantList{"de", "en"}, QVariant(), "tr"},
        {"unreadable system list", QVariant(), QString("en"), "tr"},
    };
    // SCOPED_TRACE attaches the case name to any failure, since the loop shares one assertion
    // line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InterfaceLanguage::localization(c.chosen, c.system), c.expected);
    }
}

} // namespace
