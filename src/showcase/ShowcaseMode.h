#pragma once
// Whether the showcase mode is on, and the sample data it puts in place of the machine's own.
// The settings and the managers ask it, so it reaches no manager: the stage that opens the
// panel and the window is Showcase.
#include <QMap>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

struct AudioDevice;

class ShowcaseMode {
public:
    ShowcaseMode() = delete;

    // True exactly when PELORN_SHOWCASE is "1"; read once, constant for the process.
    static bool isEnabled();
    static bool enabledIn(const QMap<QString, QString>& environment);
    // One variable of the environment the switch was read from; none when it is absent.
    static std::optional<QString> variable(const QString& name);
    // The interface speaks English: the localisation in force is English.
    static bool isEnglish();

    // What the mode changes in the sound device lists: tidied names and the devices it
    // presents as the defaults. Outside the mode names pass unchanged and there is no default.
    static QString presentedName(const QString& name);
    static QString presentedName(const QString& name, bool showcase, bool english);
    static std::optional<uint32_t> presentedOutput(const std::vector<AudioDevice>& outputs);
    static std::optional<uint32_t> presentedInput(const std::vector<AudioDevice>& inputs);

    // Tests only: force the switch for this process (nullopt goes back to the environment).
    static void setEnabledForTesting(std::optional<bool> enabled);
    // Tests only: what variable() answers for these names instead of the environment (a
    // missing value: absent); an empty map goes back to the environment.
    static void setVariablesForTesting(const QMap<QString, std::optional<QString>>& variables);
};
