/*
 * Checks the showcase mode from several sides. Its switch turns on only for the exact environment
 * value "1". Launch-argument text is typed as a bool, a 64-bit integer, a double or a string.
 * While the mode is on, prepareDefaults puts typed launch arguments into the settings readers and
 * supplies an empty profile list, and addSampleProfile builds one in-memory profile from the
 * simulated desk's first external monitor. Fixtures that force the mode on reset it to nullopt in
 * TearDown.
 */
#include "showcase/Showcase.h"

#include "app/Prefs.h"
#include "automation/AutomationTest.h"
#include "platform/sim/Desk.h"
#include "support/SimTest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <limits>

namespace {

TEST(ShowcaseSwitch, OnlyTheExactValueOneSwitchesItOn)
{
    // Each pair is an environment value and whether it turns the mode on. Surrounding space, a
    // leading zero, other truthy words and the empty string all leave it off.
    const std::pair<const char*, bool> cases[] = {
        {"1", true}, {"true", false}, {"yes", false}, {" 1", false}, {"01", false}, {"", false},
    };
    for (const auto& [value, on] : cases)
        EXPECT_EQ(ShowcaseMode::enabledIn({{"PELORN_SHOWCASE", value}}), on) << '"' << value << '"';
    // Having no entry for the variable at all also reads as off.
    EXPECT_FALSE(ShowcaseMode::enabledIn({}));
}

TEST(ShowcaseArguments, WholeNumbersAre64BitIntegersOtherFiniteNumbersDoublesTheRestText)
{
    struct Case {
        const char* text;
        QVariant expected;
    };
    // This is the largest qlonglong, 9223372036854775807. One past it no longer fits, and the case
    // below expects a double for it rather than an integer.
    const qlonglong max = std::numeric_limits<qlonglong>::max();
    const Case cases[] = {
        {"YES", true},
        {"NO", false},
        {"80", QVariant::fromValue<qlonglong>(80)},
        {"-3", QVariant::fromValue<qlonglong>(-3)},
        {"+7", QVariant::fromValue<qlonglong>(7)},
        {"9223372036854775807", QVariant::fromValue<qlonglong>(max)},
        {"9223372036854775808", 9223372036854775808.0}, // past 64 bits: still a number
        {"6.25", 6.25},
        {".5", 0.5},
        {"1e3", 1000.0},
        {"-2.5E-1", -0.25},
        // Qt's own parsers would take these; they are not numbers as launch arguments.
        {" 80", QString(" 80")},
        {"80 ", QString("80 ")},
        {"6.25\n", QString("6.25\n")},
        {"80\n", QString("80\n")},
        {"inf", QString("inf")},
        {"-inf", QString("-inf")},
        {"nan", QString("nan")},
        {"1e999", QString("1e999")},
        {"0x10", QString("0x10")},
        {"1,5", QString("1,5")},
        {"yes", QString("yes")},
        {"blue", QString("blue")},
        {"", QString("")},
    };
    for (const Case& c : cases) {
        // The type is compared apart from the value because QVariant equality can compare across
        // numeric types, so 80 as a double could match 80 as a qlonglong.
        const QVariant got = Showcase::typedArgument(c.text);
        EXPECT_EQ(got.typeId(), c.expected.typeId()) << '"' << c.text << '"';
        EXPECT_EQ(got, c.expected) << '"' << c.text << '"';
    }
}

// Clears the forced mode before the base teardown runs.
class ShowcaseDefaults : public SimTest {
protected:
    void TearDown() override
    {
        ShowcaseMode::setEnabledForTesting(std::nullopt);
        SimTest::TearDown();
    }
};

TEST_F(ShowcaseDefaults, LaunchArgumentsReachTheSettingsReadersTyped)
{
    // Launch arguments come as -key value pairs. The four values exercise the integer, double,
    // boolean-word and plain-text branches of typedArgument.
    Prefs::d().reload({"-battery.topUp", "80", "-audio.step", "6.25", "-kvm.enabled", "NO", "-ui.accent", "blue"});
    ShowcaseMode::setEnabledForTesting(true);
    // Only this call turns the raw argument strings into typed values. Without it they stay
    // strings, as DoesNothingOutsideTheMode shows.
    Showcase::prepareDefaults();
    EXPECT_EQ(Prefs::d().object("battery.topUp").typeId(), QMetaType::LongLong);
    EXPECT_EQ(Prefs::intValue("battery.topUp", 0), 80);
    EXPECT_EQ(Prefs::d().object("audio.step").typeId(), QMetaType::Double);
    EXPECT_EQ(Prefs::doubleValue("audio.step", 5.0), 6.25);
    EXPECT_FALSE(Prefs::boolValue("kvm.enabled", true));
    EXPECT_EQ(Prefs::d().object("ui.accent"), QVariant(QString("blue")));
    // With no profiles argument, the mode supplies an empty JSON array as the profile list.
    EXPECT_EQ(Prefs::d().object("kvm.profiles").toByteArray(), "[]");
    // The typed values live only among the launch arguments, and nothing reaches the user's
    // persistent domain.
    EXPECT_TRUE(Prefs::d().persistentDomain().isEmpty());
}

TEST_F(ShowcaseDefaults, ProfilesGivenAsALaunchArgumentAreKept)
{
    // A profiles argument given at launch wins over the empty list the mode would otherwise
    // supply.
    Prefs::d().reload({"-kvm.profiles", "given"});
    ShowcaseMode::setEnabledForTesting(true);
    Showcase::prepareDefaults();
    EXPECT_EQ(Prefs::d().object("kvm.profiles"), QVariant(QString("given")));
}

TEST_F(ShowcaseDefaults, DoesNothingOutsideTheMode)
{
    Prefs::d().reload({"-scroll.smooth", "NO"});
    Showcase::prepareDefaults();
    // Without the mode, the argument stays the raw string "NO" and no profile list appears.
    EXPECT_EQ(Prefs::d().object("scroll.smooth").typeId(), QMetaType::QString);
    EXPECT_FALSE(Prefs::d().object("kvm.profiles").isValid());
}

class ShowcaseSample : public AutomationTest {
protected:
    void SetUp() override
    {
        AutomationTest::SetUp();
        // Forced on after the base setup, because SimTest::SetUp forces it off.
        ShowcaseMode::setEnabledForTesting(true);
    }
    void TearDown() override
    {
        ShowcaseMode::setEnabledForTesting(std::nullopt);
        AutomationTest::TearDown();
    }
    // Hands the fixture's live display, audio, battery and automation objects to the sample
    // builder.
    void addSample() { Showcase::addSampleProfile(*display, *audio, *battery, *automation); }
};

TEST_F(ShowcaseSample, OnTheDefaultDeskOneProfileForTheFirstMonitorWithItsHdmiSoundAndCurrentMode)
{
    start();
    // The default desk must offer a charge limit and a current display mode, or the chargeLimit
    // and modeID checks below would test nothing.
    ASSERT_TRUE(battery->limitSupported());
    ASSERT_TRUE(display->currentModeID());
    addSample();
    ASSERT_EQ(automation->profiles().size(), 1u);
    const KVMProfile& p = automation->profiles().front();
    EXPECT_EQ(p.name, "Masa kurulumu");
    EXPECT_TRUE(p.enabled);
    EXPECT_EQ(p.displayName, "Lumera 27Q");
    // The profile is bound to the first external monitor's key.
    EXPECT_EQ(p.displayKey, display->externals().front().key);
    EXPECT_EQ(p.audioUID, "HDMI-Monitor-Audio");
    EXPECT_EQ(p.audioName, "Harici Monitör");
    EXPECT_EQ(p.inputUID, "BuiltInMicrophoneDevice");
    EXPECT_EQ(p.inputName, "MacBook Pro Mikrofonu");
    EXPECT_EQ(p.volume, 60);
    EXPECT_EQ(p.brightness, 81);
    EXPECT_FALSE(p.dimming);
    // The mode is taken from whatever the monitor is running now, so the test does not depend on a
    // fixed mode number.
    EXPECT_EQ(p.modeID, display->currentModeID());
    EXPECT_TRUE(p.modeLabel && !p.modeLabel->isEmpty());
    EXPECT_FALSE(p.inputSource);
    EXPECT_EQ(p.smoothScroll, true);
    EXPECT_EQ(p.reverseScroll, true);
    EXPECT_EQ(p.chargeLimit, 80);
    EXPECT_TRUE(p.restoreBuiltinAudio);
    // Only in memory: the user's stored profiles stay as they were.
    EXPECT_FALSE(Prefs::d().persistentDomain().contains("kvm.profiles"));
}

TEST_F(ShowcaseSample, NoProfileWithoutAnExternalDisplay)
{
    // Starts from the default desk's JSON and keeps only the displays flagged builtin. Every other
    // field of the desk stays as it was.
    QJsonObject desk = QJsonDocument::fromJson(sim::Desk::defaultJson()).object();
    QJsonArray builtinOnly;
    for (const QJsonValue& d : desk["displays"].toArray())
        if (d["builtin"].toBool())
            builtinOnly.append(d);
    desk["displays"] = builtinOnly;
    // Installed before start(), so the components come up on the reduced desk.
    installDesk(QJsonDocument(desk).toJson());
    start();
    ASSERT_TRUE(display->externals().empty());
    addSample();
    // With no external monitor there is nothing to bind, so no profile is added at all.
    EXPECT_TRUE(automation->profiles().empty());
}

} // namespace
