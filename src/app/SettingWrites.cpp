/*
 * Tracks the outcome of setting writes: each write either clears the last error or records a
 * translated refusal message with the refused key, which errorFor matches against a caller's keys.
 */
#include "app/SettingWrites.h"

#include "app/Texts.h"

#include <algorithm>

QString SettingWrites::refusedText() { return Texts::tr("Ayar kaydedilemedi: ayarlar dosyası en büyük boyutunda."); }

bool SettingWrites::took(bool stored, const QString& key)
{
    if (stored) {
        error_.reset();
        refusedKey_.clear();
    } else {
        error_ = refusedText();
        refusedKey_ = key;
    }
    return stored;
}

std::optional<QString> SettingWrites::errorFor(std::initializer_list<const char*> keys) const
{
    if (error_ && std::any_of(keys.begin(), keys.end(), [&](const char* key) { return refusedKey_ == QLatin1String(key); }))
        return error_;
    return std::nullopt;
}
