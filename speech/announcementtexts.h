// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// One alarm as the station says it aloud and as its event list names it. The key stays the same
// while the alarm stands, so it is said once when it comes and not as a new one each time.
struct Announcement {
    QString key;
    QString spoken;  // for the voice: numbers as words, a sentence
    QString logged;  // for the event list, after "Ansage: "
};

// What the station says for each alarm: short, the band and the channel first, every number
// as words ("Achtung! Fünfunddreißig Megahertz, Kanal dreiundsechzig sendet ohne Anmeldung.").
namespace AnnouncementTexts {

// "35 MHz Kanal 63", as the event list names a channel.
QString ChannelName(int band, int channel);
// A transmitter on a channel nobody claimed.
Announcement Unclaimed(int band, int channel);
// A claim's check found its transmitter on a channel another pilot holds (a wrong crystal).
Announcement SenderOnHeld(int band, int channel, const QString& senderPilot,
                          const QString& holderPilot);
// A channel claimed at two flight lines of the site.
Announcement DoubleClaim(int band, int channel);
// A receiver that no longer sends its readings ("Empfänger 2").
Announcement ReceiverLost(const QString& receiver);
// The digits in a text as words ("Empfänger 2" as "Empfänger zwei").
QString NumbersAsWords(const QString& text);

}  // namespace AnnouncementTexts
