// SPDX-License-Identifier: GPL-3.0-or-later
#include "speech/announcementtexts.h"

#include "common/chartstate.h"
#include "speech/numberwords.h"

#include <QRegularExpression>

namespace AnnouncementTexts {
namespace {

// Any band other than Band::Mhz40 is keyed "35", so keys and channel names carry one of two band
// labels only.
QString BandKey(int band) {
    return band == Band::Mhz40 ? QStringLiteral("40") : QStringLiteral("35");
}

// "Achtung! Fünfunddreißig Megahertz, Kanal dreiundsechzig"
QString SpokenChannel(int band, int channel) {
    // Builds the spoken prefix from the band's number words, capitalized, and the channel as
    // German words; the callers append their own ending.
    return QStringLiteral("Achtung! ") + NumberWords::Capitalized(NumberWords::BandWords(band)) +
           QStringLiteral(", Kanal ") + NumberWords::German(channel);
}

}  // namespace

// Band 40, channel 63 gives "40 MHz Kanal 63".
QString ChannelName(int band, int channel) {
    return QStringLiteral("%1 MHz Kanal %2").arg(BandKey(band)).arg(channel);
}

Announcement Unclaimed(int band, int channel) {
    // The key holds only the kind, the band and the channel (band 35, channel 63: "frei:35:63"),
    // so the Announcer says this alarm once until it ends.
    return {QStringLiteral("frei:%1:%2").arg(BandKey(band)).arg(channel),
            SpokenChannel(band, channel) + QStringLiteral(" sendet ohne Anmeldung."),
            ChannelName(band, channel) + QStringLiteral(" sendet ohne Anmeldung")};
}

Announcement SenderOnHeld(int band, int channel, const QString& senderPilot,
                          const QString& holderPilot) {
    // Both names are filled in one arg call, so a pilot name containing "%2" is not substituted
    // again.
    const QString what =
        QStringLiteral("Sender von %1 auf dem Kanal von %2!").arg(senderPilot, holderPilot);
    // The pilots are not part of the key, so a change of names does not make this a new alarm.
    return {QStringLiteral("sender:%1:%2").arg(BandKey(band)).arg(channel),
            SpokenChannel(band, channel) + QStringLiteral(": ") + what,
            ChannelName(band, channel) + QStringLiteral(": ") + what};
}

Announcement DoubleClaim(int band, int channel) {
    // The "doppelt" prefix keeps this key apart from an unclaimed alarm on the same channel, so
    // both can stand at once.
    return {QStringLiteral("doppelt:%1:%2").arg(BandKey(band)).arg(channel),
            SpokenChannel(band, channel) + QStringLiteral(" ist doppelt angemeldet."),
            ChannelName(band, channel) + QStringLiteral(" doppelt angemeldet")};
}

Announcement ReceiverLost(const QString& receiver) {
    // The key and the logged text keep the receiver's digits; only the spoken text turns them into
    // words.
    return {QStringLiteral("empfang:") + receiver,
            QStringLiteral("Achtung! ") + NumbersAsWords(receiver) +
                QStringLiteral(": Empfang verloren."),
            receiver + QStringLiteral(": Empfang verloren")};
}

QString NumbersAsWords(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    QString said;
    qsizetype from = 0;
    for (const QRegularExpressionMatch& m : digits.globalMatch(text)) {
        said += text.mid(from, m.capturedStart() - from);
        // Only the first six digits of a run are read, which keeps toInt in range: "Empfänger
        // 1234567" is said as 123456. Leading zeros vanish, so "07" is said as seven.
        said += NumberWords::German(m.captured().left(6).toInt());
        from = m.capturedEnd();
    }
    // Appends what follows the last run; a text without digits comes back unchanged.
    return said + text.mid(from);
}

}  // namespace AnnouncementTexts
