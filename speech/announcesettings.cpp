// SPDX-License-Identifier: GPL-3.0-or-later
#include "speech/announcesettings.h"

#include "common/settingsstore.h"
#include "common/textforms.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace {

const QString kSection = QStringLiteral("Ansage");

QString Value(const SettingsStore& store, const char* key) {
    return store.read(QString::fromLatin1(key), QString(), kSection).trimmed();
}

// "ja" and "nein" as the station's own sections write them, and the program's truth words.
std::optional<bool> Truth(const QString& text) {
    if (text.compare(u"ja", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"nein", Qt::CaseInsensitive) == 0)
        return false;
    return TruthValue(text);
}

// A whole number clamped to its range; anything else keeps the default, with an error.
int Number(const SettingsStore& store, const char* key, int defaultValue, int low, int high,
           QStringList& errors) {
    const QString text = Value(store, key);
    if (text.isEmpty())
        return defaultValue;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) {
        errors
            << QStringLiteral("[Ansage] %1=%2 ist keine Zahl").arg(QString::fromLatin1(key), text);
        return defaultValue;
    }
    return std::clamp(value, low, high);
}

}  // namespace

AnnounceSettings ReadAnnounceSettings(const SettingsStore& store, bool asked) {
    AnnounceSettings s;
    const QString on = Value(store, "An");
    const std::optional<bool> truth = on.isEmpty() ? std::optional<bool>(false) : Truth(on);
    if (!truth)
        s.errors << QStringLiteral("[Ansage] An=%1 ist weder ja noch nein").arg(on);
    s.on = asked || truth.value_or(false);
    // An espeak-ng voice's name: letters, digits, "-", "_" and a "+" variant; never a path.
    static const QRegularExpression voiceName(
        QStringLiteral("^[A-Za-z][A-Za-z0-9_-]{0,30}(\\+[A-Za-z0-9_-]{1,30})?$"));
    const QString voice = Value(store, "Stimme");
    if (voiceName.match(voice).hasMatch())
        s.voice.voice = voice;
    else if (!voice.isEmpty())
        s.errors << QStringLiteral("[Ansage] Stimme=%1 ist keine Stimme von espeak-ng").arg(voice);
    s.voice.speed = Number(store, "Tempo", s.voice.speed, AnnounceSettings::kMinSpeed,
                           AnnounceSettings::kMaxSpeed, s.errors);
    s.voice.volume =
        Number(store, "Lautstaerke", s.voice.volume, 0, AnnounceSettings::kMaxVolume, s.errors);
    const int repeat =
        Number(store, "Wiederholen", s.repeatSeconds, 0, AnnounceSettings::kMaxRepeat, s.errors);
    // Said again, at most every 10 seconds: shorter would talk over the next alarm.
    s.repeatSeconds = repeat == 0 ? 0 : std::max(repeat, AnnounceSettings::kMinRepeat);
    return s;
}
