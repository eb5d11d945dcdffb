/*
 * Reads the showcase switch and other variables from one snapshot of the process environment, and
 * lets tests override both. isEnabled caches the environment's answer on first use, but a value
 * forced by setEnabledForTesting is checked first on every call. variable() looks in the test
 * overrides before the snapshot. Outside the mode, presentedName returns the name unchanged and
 * presentedOutput and presentedInput return nothing.
 */
#include "showcase/ShowcaseMode.h"

#include "app/InterfaceLanguage.h"
#include "audio/AudioDevice.h"
#include "platform/Audio.h"

#include <QProcessEnvironment>
#include <atomic>

using namespace platform::audio;

namespace {

const QMap<QString, QString>& env()
{
    // Built on the first call and kept for the process, so later changes to the environment are
    // never seen.
    static const QMap<QString, QString> e = [] {
        QMap<QString, QString> m;
        const QProcessEnvironment pe = QProcessEnvironment::systemEnvironment();
        for (const QString& k : pe.keys())
            m.insert(k, pe.value(k));
        return m;
    }();
    return e;
}

// -1: follow the environment; 0/1: forced by a test.
std::atomic<int> gForced{-1};
// Variables a test set in place of the environment's (main thread only).
QMap<QString, std::optional<QString>> gTestVariables;

} // namespace

bool ShowcaseMode::enabledIn(const QMap<QString, QString>& environment)
{
    const auto it = environment.find("PELORN_SHOWCASE");
    // Only the exact text "1" turns the mode on; "true", "yes", an empty value or a missing key
    // all leave it off.
    return it != environment.end() && it.value() == "1";
}

bool ShowcaseMode::isEnabled()
{
    const int forced = gForced.load(std::memory_order_relaxed);
    if (forced >= 0)
        return forced == 1;
    // Cached on the first call that gets past the forced check; forcing never touches it, so
    // passing nullopt to setEnabledForTesting returns to this value.
    static const bool enabled = enabledIn(env());
    return enabled;
}

std::optional<QString> ShowcaseMode::variable(const QString& name)
{
    // An override whose value is nullopt makes the name absent even when the environment has it.
    if (const auto forced = gTestVariables.find(name); forced != gTestVariables.end())
        return forced.value();
    const auto it = env().find(name);
    if (it == env().end())
        return std::nullopt;
    return it.value();
}

bool ShowcaseMode::isEnglish()
{
    return InterfaceLanguage::inForce().startsWith(QLatin1String("en"));
}

void ShowcaseMode::setEnabledForTesting(std::optional<bool> enabled)
{
    // true becomes 1, false becomes 0, and nullopt becomes -1, which hands the answer back to the
    // environment.
    gForced = enabled ? int(*enabled) : -1;
}

void ShowcaseMode::setVariablesForTesting(const QMap<QString, std::optional<QString>>& variables)
{
    // Replaces the whole map, so overrides from an earlier call are dropped.
    gTestVariables = variables;
}

QString ShowcaseMode::presentedName(const QString& name)
{
    if (!isEnabled())
        return name;
    return presentedName(name, true, isEnglish());
}

QString ShowcaseMode::presentedName(const QString& name, bool showcase, bool english)
{
    if (!showcase)
        return name;
    QString out = name;
    // When the name ends in ')' it keeps only the text between the first '(' and that last ')':
    // "Ses (Hoparlörü)" has '(' at 4, and mid(5, 15 - 4 - 2) gives "Hoparlörü".
    const int open = out.indexOf('(');
    if (out.endsWith(')') && open >= 0)
        out = out.mid(open + 1, out.size() - open - 2);
    // Any name containing "iPhone" is replaced whole, before the English replacements run.
    if (out.contains("iPhone"))
        out = english ? "iPhone Microphone" : "iPhone Mikrofonu";
    if (english) {
        out.replace("Hoparlörü", "Speakers");
        out.replace("Mikrofonu", "Microphone");
    }
    return out;
}

std::optional<uint32_t> ShowcaseMode::presentedOutput(const std::vector<AudioDevice>& outputs)
{
    if (!isEnabled())
        return std::nullopt;
    // The first HDMI or DisplayPort output in list order wins.
    for (const AudioDevice& d : outputs)
        if (d.transport == kTransportHDMI || d.transport == kTransportDisplayPort)
            return d.id;
    return std::nullopt;
}

std::optional<uint32_t> ShowcaseMode::presentedInput(const std::vector<AudioDevice>& inputs)
{
    if (!isEnabled())
        return std::nullopt;
    // The first built-in input in list order wins.
    for (const AudioDevice& d : inputs)
        if (d.transport == kTransportBuiltIn)
            return d.id;
    return std::nullopt;
}
