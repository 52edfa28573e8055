// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class SettingsStore;

// The voice's settings.
struct VoiceSettings {
    QString voice = QStringLiteral("de");  // an espeak-ng voice ("de", "de+f3", "mb-de5")
    int speed = 150;                       // words a minute
    int volume = 100;                      // espeak-ng's amplitude, 100 its normal
};

// Wellix.ini's [Ansage]: whether the station says its alarms aloud, in which voice, how fast
// and how loud, and how often a standing alarm is said again.
struct AnnounceSettings {
    bool on = false;
    VoiceSettings voice;
    int repeatSeconds = 30;  // 0: each alarm said once only
    QStringList errors;      // in German, one per key that was not taken (its default holds)

    static constexpr int kMinSpeed = 80;
    static constexpr int kMaxSpeed = 450;
    static constexpr int kMaxVolume = 200;
    static constexpr int kMinRepeat = 10;
    static constexpr int kMaxRepeat = 3600;
};

// Reads [Ansage] An, Stimme, Tempo, Lautstaerke and Wiederholen; `asked` (the command line's
// --announce) switches it on whatever An says. A number out of range is clamped, a voice name
// that is no espeak-ng name ("de", "de+f3", "mb-de5") keeps "de".
AnnounceSettings ReadAnnounceSettings(const SettingsStore& store, bool asked);
