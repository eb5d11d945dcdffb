/*
 * Turns the launch arguments' text values into typed defaults before any manager reads them,
 * builds the run's single sample profile from the current desk, and keeps the process-wide map of
 * named view frames. typedArgument tries the Boolean words, then a whole number, then
 * decimalNumber's finite decimal, and otherwise keeps the text. prepareDefaults applies it to each
 * string argument.
 */
#include "showcase/Showcase.h"

#include "audio/AudioManager.h"
#include "automation/AutomationManager.h"
#include "battery/BatteryManager.h"
#include "display/DisplayManager.h"
#include "platform/Audio.h"
#include "platform/UserDefaults.h"

#include <QRegularExpression>
#include <QUuid>
#include <cmath>

std::optional<double> Showcase::decimalNumber(const QString& text)
{
    static const QRegularExpression decimal(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?")));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double x = text.toDouble(&ok);
    if (!ok || !std::isfinite(x))
        return std::nullopt;
    return x;
}

QVariant Showcase::typedArgument(const QString& text)
{
    // Only these exact uppercase words count; "yes" or "true" stay text.
    if (text == "YES")
        return true;
    if (text == "NO")
        return false;
    static const QRegularExpression whole(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    if (whole.match(text).hasMatch()) {
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok, 10);
        if (ok)
            return QVariant::fromValue<qlonglong>(n);
        // Beyond 64 bits a whole number still reads as a double.
    }
    if (const auto x = decimalNumber(text))
        return *x;
    return text;
}

void Showcase::prepareDefaults()
{
    if (!ShowcaseMode::isEnabled())
        return;
    auto& store = platform::UserDefaults::standard();
    QVariantMap converted = store.argumentDomain();
    // Only string values are converted; values the domain already holds typed are left alone.
    for (auto it = converted.begin(); it != converted.end(); ++it)
        if (it.value().typeId() == QMetaType::QString)
            it.value() = typedArgument(it.value().toString());
    // The list is kept as JSON bytes, so the empty list is the text "[]".
    if (!converted.contains("kvm.profiles"))
        converted.insert("kvm.profiles", QByteArray("[]"));
    store.setVolatileDomain(converted, platform::UserDefaults::kArgumentDomain);
}

void Showcase::addSampleProfile(const DisplayManager& display, const AudioManager& audio,
                                const BatteryManager& battery, AutomationManager& automation)
{
    const std::vector<DisplayInfo> externals = display.externals();
    // Without an external display no profile is added.
    if (externals.empty())
        return;
    KVMProfile base;
    base.id = QUuid::createUuid();
    base.displayKey = externals.front().key;
    base.displayName = externals.front().name;
    // The copy is what the profile list holds; the base itself is never stored.
    KVMProfile p = automation.duplicate(base);
    p.name = ShowcaseMode::isEnglish() ? "Desk setup" : "Masa kurulumu";
    p.enabled = true;
    using namespace platform::audio;
    // The first HDMI or DisplayPort output wins; with none, the audio fields keep what duplicate
    // gave them.
    for (const AudioDevice& d : audio.outputs())
        if (d.transport == kTransportHDMI || d.transport == kTransportDisplayPort) {
            p.audioUID = d.uid;
            p.audioName = d.name;
            break;
        }
    for (const AudioDevice& d : audio.inputs())
        if (d.transport == kTransportBuiltIn) {
            p.inputUID = d.uid;
            p.inputName = d.name;
            break;
        }
    p.volume = 60;
    p.brightness = 81;
    // The mode is set only when the current mode ID appears among the listed modes.
    for (const DisplayModeOption& m : display.modes())
        if (m.id == display.currentModeID()) {
            p.modeID = m.id;
            p.modeLabel = m.label();
            break;
        }
    p.smoothScroll = true;
    p.reverseScroll = true;
    // Without charge-limit support chargeLimit keeps the duplicate's value.
    if (battery.limitSupported())
        p.chargeLimit = 80;
    automation.update(p);
}

QMap<QString, QRectF>& Showcase::anchors()
{
    // A function-local static: one map for the process, made on first call and shared with the
    // anchor watchers.
    static QMap<QString, QRectF> a;
    return a;
}
