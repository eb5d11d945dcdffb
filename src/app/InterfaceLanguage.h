#pragma once
// The rule that picks the language the interface speaks, which the settings' locale and the
// catalogue need before any window exists: the application's own "AppleLanguages" choice, else
// the first of the system's languages that the application has, else Turkish.
#include <QString>
#include <QVariant>
#include <optional>

class InterfaceLanguage {
public:
    InterfaceLanguage() = delete;

    // The application's own setting; the system's list is the global domain's value of the key.
    static constexpr const char* kKey = "AppleLanguages";

    // The language a stored "AppleLanguages" value fixes, "en" or "tr". Only an array of strings
    // counts, and only its first element: "en…" is English, then "tr…" Turkish; anything else
    // (nothing, an empty array, a plain string, another language first) fixes none.
    static std::optional<QString> fixedBy(const QVariant& stored);
    // The localisation the application runs in, "tr" or "en": the chosen one, or when none is
    // fixed the first of the system's languages that the application has, or Turkish.
    static QString localization(const QVariant& chosen, const QVariant& systemLanguages);
    // The localisation in force, from the user-defaults store (a launch argument first, then the
    // application's settings, then the system's list).
    static QString inForce();
};
