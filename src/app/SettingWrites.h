#pragma once
// The owner's side of writing its settings. The store refuses a change that would grow it past
// its size cap; the owner then keeps the value that is stored, so its view shows what the next
// launch will see, and tells the person here. A later change that is stored clears the error.
#include "app/Prefs.h"

#include <initializer_list>
#include <optional>

class SettingWrites {
public:
    // What a view shows for a refused change.
    static QString refusedText();

    // Prefs::set and Prefs::setCodable; false, with error() set, when nothing was stored.
    bool set(const QString& key, const QVariant& value) { return took(Prefs::set(key, value), key); }
    template <class T>
    bool setCodable(const std::optional<T>& value, const QString& key)
    {
        return took(Prefs::setCodable(value, key), key);
    }

    // Stores the value and, only when the store took it, puts it in `field` as well.
    template <class Field, class T>
    bool store(Field& field, const QString& key, const T& value)
    {
        if (!set(key, value))
            return false;
        field = value;
        return true;
    }

    // The outcome of a write (of `key`) made through another path.
    bool took(bool stored, const QString& key = QString());

    const std::optional<QString>& error() const { return error_; }
    // The error, when the refused change was of one of these keys: for a view that shows it
    // beside the controls of those settings.
    std::optional<QString> errorFor(std::initializer_list<const char*> keys) const;

private:
    std::optional<QString> error_;
    QString refusedKey_;
};
