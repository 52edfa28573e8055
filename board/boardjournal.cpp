// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/boardjournal.h"

#include "board/transmittercheck.h"
#include "common/channelplan.h"
#include "common/chartstate.h"
#include "common/textforms.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cstdlib>

namespace {

// These German words fill the event field of each journal line. KindText and KindOf map between
// the words and the kinds, so changing a word makes journal lines already written with it
// unreadable.
const QString kClaimed = QStringLiteral("angemeldet");
const QString kReleased = QStringLiteral("abgemeldet");
const QString kCleared = QStringLiteral("geleert");
const QString kAlarm = QStringLiteral("nicht angemeldet");
const QString kChecked = QStringLiteral("geprüft");
const QString kWidened = QStringLiteral("breit angemeldet");

// For a value outside the enum, KindText gives an empty text, and KindOf refuses that text when
// the line is read back.
QString KindText(BoardEvent::Kind kind) {
    switch (kind) {
        case BoardEvent::Claimed:
            return kClaimed;
        case BoardEvent::Released:
            return kReleased;
        case BoardEvent::Cleared:
            return kCleared;
        case BoardEvent::Alarm:
            return kAlarm;
        case BoardEvent::Checked:
            return kChecked;
        case BoardEvent::Widened:
            return kWidened;
    }
    return QString();
}

std::optional<BoardEvent::Kind> KindOf(const QString& text) {
    if (text == kClaimed)
        return BoardEvent::Claimed;
    if (text == kReleased)
        return BoardEvent::Released;
    if (text == kCleared)
        return BoardEvent::Cleared;
    if (text == kAlarm)
        return BoardEvent::Alarm;
    if (text == kChecked)
        return BoardEvent::Checked;
    if (text == kWidened)
        return BoardEvent::Widened;
    return std::nullopt;
}

// A token's hash as the board writes it: SHA-256 in 64 lower-case hex digits.
bool IsTokenHash(const QString& text) {
    // Example: a 32-byte SHA-256 digest is 64 hex digits. Upper-case digits are refused.
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

// A phone's address as the network gives it: IPv4 in dots, or IPv6 in hex and colons (an
// IPv4 address in it included), nothing else.
bool IsPhoneAddress(const QString& text) {
    static const QString v4 = QStringLiteral("\\d{1,3}(?:\\.\\d{1,3}){3}");
    static const QRegularExpression form(
        QStringLiteral("^(?:%1|[0-9a-f]{0,4}(?::[0-9a-f]{0,4}){2,7}(?::%1)?)$").arg(v4));
    return text.size() <= 45 && form.match(text).hasMatch();
}

std::optional<int> BandOf(const QString& text) {
    // Only the exact texts "35" and "40" are accepted, which are the ones append writes.
    if (text == u"35")
        return Band::Mhz35;
    if (text == u"40")
        return Band::Mhz40;
    return std::nullopt;
}

// "Intermodulation von 61 und 63" (or of three channels) as the journal writes an alarm's cause,
// with channels of the band; nothing for any other text.
std::optional<std::vector<int>> IntermodCauseOf(const QString& text, int band) {
    // Example: "Intermodulation von 61, 62 und 63" gives {61, 62, 63}. "von 61 und 63" leaves
    // group 2 empty, which is skipped, so the result is {61, 63}.
    static const QRegularExpression form(
        QStringLiteral("^Intermodulation von (\\d{1,3})(?:, (\\d{1,3}))? und (\\d{1,3})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    std::vector<int> channels;
    for (int group = 1; group <= 3; ++group) {
        if (m.captured(group).isEmpty())
            continue;
        const int channel = m.captured(group).toInt();
        if (!ChannelPlan::slotOfChannel(band, channel))
            return std::nullopt;
        channels.push_back(channel);
    }
    return channels;
}

// Another line's event as this station writes it: a claim (its pilot's name only where that
// club shares it), its release or an alarm there; no token, no cause.
std::optional<BoardEvent> ParseLineEvent(const QStringList& f, BoardEvent event) {
    // The fields are time, kind, band, channel, pilot, wide, token hash, by, station and phone.
    // The caller has already set time, kind, by and station.
    const std::optional<int> band = BandOf(f[2]);
    bool channelOk = false;
    const int channel = f[3].toInt(&channelOk);
    // The channel text must equal its canonical number, so "061" and "+61" are refused. Another
    // station's lines must leave token, by and phone empty.
    if (!BoardStationName(event.station) || !band || !channelOk ||
        f[3] != QString::number(channel) || !ChannelPlan::slotOfChannel(*band, channel) ||
        !f[6].isEmpty() || !f[7].isEmpty() || !f.value(9).isEmpty())
        return std::nullopt;
    event.claim.band = *band;
    event.claim.channel = channel;
    event.claim.since = event.time;
    if (event.kind == BoardEvent::Alarm)
        return f[4].isEmpty() && f[5].isEmpty() ? std::optional(event) : std::nullopt;
    if (event.kind != BoardEvent::Claimed && event.kind != BoardEvent::Released)
        return std::nullopt;
    // An empty pilot is allowed here because that club may not share names. A pilot that is given
    // must already be in the form BoardPilotName returns.
    if ((!f[4].isEmpty() && BoardPilotName(f[4]) != f[4]) || (f[5] != u"ja" && f[5] != u"nein"))
        return std::nullopt;
    event.claim.pilot = f[4];
    event.claim.wide = f[5] == u"ja";
    return event;
}

// One line as the board would have written it, or nothing.
std::optional<BoardEvent> ParseLine(const QString& line) {
    const QStringList f = line.split(u';');
    // A line has seven to ten fields, because by, station and phone may be missing at the end.
    // That is why those fields are read with f.value().
    if (f.size() < 7 || f.size() > 10)
        return std::nullopt;
    BoardEvent event;
    event.time = QTime::fromString(f[0], QStringLiteral("HH:mm:ss"));
    const std::optional<BoardEvent::Kind> kind = KindOf(f[1]);
    if (!event.time.isValid() || !kind)
        return std::nullopt;
    event.kind = *kind;
    event.by = f.value(7);
    event.station = f.value(8);
    // A non-empty station field sends the line down the other-line path, whatever its phone field
    // holds.
    if (!event.station.isEmpty())
        return ParseLineEvent(f, event);
    if (event.kind == BoardEvent::Cleared) {
        // A clearing has no band, channel, pilot or token, and its by text is kept as written.
        if (!f[2].isEmpty() || !f[3].isEmpty() || !f[4].isEmpty() || !f[6].isEmpty())
            return std::nullopt;
        return event;
    }
    const std::optional<int> band = BandOf(f[2]);
    bool channelOk = false;
    const int channel = f[3].toInt(&channelOk);
    if (!band || !channelOk || f[3] != QString::number(channel) ||
        !ChannelPlan::slotOfChannel(*band, channel))
        return std::nullopt;
    event.claim.band = *band;
    event.claim.channel = channel;
    event.claim.since = event.time;
    if (event.kind == BoardEvent::Alarm) {
        if (!f[4].isEmpty() || !f[6].isEmpty())
            return std::nullopt;
        // An alarm's "durch" says what it probably was, or nothing.
        event.by.clear();
        if (!f.value(7).isEmpty()) {
            static const QRegularExpression wideForm(
                QStringLiteral("^breite Anmeldung von (.+) auf (\\d{1,3})$"));
            static const QRegularExpression senderForm(QStringLiteral(
                "^Sender von (.+) \\(angemeldet auf (\\d{1,3})\\) auf dem Kanal von (.+)$"));
            // The sender form is tried first, then the wide form, then intermodulation, which is
            // the same order as in append. An alarm whose by text matches none of them is refused.
            const QRegularExpressionMatch sender = senderForm.match(f[7]);
            if (sender.hasMatch()) {
                const int from = sender.captured(2).toInt();
                // Both pilot names must already be canonical. The sender's own channel must be in
                // the band and must differ from the alarmed channel.
                if (BoardPilotName(sender.captured(1)) != sender.captured(1) ||
                    BoardPilotName(sender.captured(3)) != sender.captured(3) || from == channel ||
                    !ChannelPlan::slotOfChannel(*band, from))
                    return std::nullopt;
                event.senderChannel = from;
                event.senderPilot = sender.captured(1);
                event.holderPilot = sender.captured(3);
                return event;
            }
            const QRegularExpressionMatch wide = wideForm.match(f[7]);
            if (wide.hasMatch()) {
                const int near = wide.captured(2).toInt();
                // A wide claim reaches only a neighbouring channel: an alarm on 62 accepts a wide
                // claim on 61 or 63, but not one on 64.
                if (BoardPilotName(wide.captured(1)) != wide.captured(1) ||
                    std::abs(near - channel) != 1 || !ChannelPlan::slotOfChannel(*band, near))
                    return std::nullopt;
                event.wideChannel = near;
                event.widePilot = wide.captured(1);
                return event;
            }
            const std::optional<std::vector<int>> cause = IntermodCauseOf(f[7], *band);
            if (!cause)
                return std::nullopt;
            event.intermod = *cause;
        }
        return event;
    }
    // An empty optional compares unequal to any QString, so this refuses an invalid name as well
    // as one that is not yet normalized.
    if (BoardPilotName(f[4]) != f[4] || (f[5] != u"ja" && f[5] != u"nein"))
        return std::nullopt;
    event.claim.pilot = f[4];
    event.claim.wide = f[5] == u"ja";
    if (event.kind == BoardEvent::Claimed) {
        if (!IsTokenHash(f[6]))
            return std::nullopt;
        event.claim.tokenHash = f[6].toLatin1();
        // A claim's "durch" is empty, or says that its pilot was already sending.
        if (!event.by.isEmpty() && event.by != QLatin1String(kWhileSending))
            return std::nullopt;
        // whileSending is derived from the by field alone, because the only by text a claim may
        // carry is kWhileSending.
        event.claim.whileSending = !event.by.isEmpty();
        // The phone that claimed it: an address as the board writes it, or none (the laptop).
        const QString phone = f.value(9);
        if (!phone.isEmpty() && !IsPhoneAddress(phone))
            return std::nullopt;
        event.claim.phone = phone;
    } else if (!f[6].isEmpty() || !f.value(9).isEmpty()) {
        return std::nullopt;
    } else if (event.kind == BoardEvent::Checked) {
        TransmitterCheck::Result result;
        // The by text must read back as a check result for this band and channel. The result is
        // only validated here, not stored in the event.
        if (!CheckFromWord(event.by, *band, channel, &result))
            return std::nullopt;
    } else if (event.kind == BoardEvent::Widened && (!event.claim.wide || !event.by.isEmpty())) {
        return std::nullopt;
    }
    return event;
}

}  // namespace

// The id is the first 16 hex digits (64 bits) of SHA-256 over "wellix-claim:" and the token hash.
// A claim read back from the journal therefore gets the same id it had when it was made.
QString BoardClaim::id() const {
    return QString::fromLatin1(
        QCryptographicHash::hash("wellix-claim:" + tokenHash, QCryptographicHash::Sha256)
            .toHex()
            .left(16));
}

bool BoardStationName(const QString& name) {
    // A station name is 1 to 32 characters of lower-case ASCII letters, digits and hyphens.
    static const QRegularExpression valid(QStringLiteral("^[a-z0-9-]{1,32}$"));
    return valid.match(name).hasMatch();
}

std::optional<QString> BoardPilotName(const QString& text) {
    // Fullwidth and other compatibility forms become the letters they look like, and only
    // Latin letters are taken: no name on the board can look like another one and be a
    // different name (a Cyrillic "а" in "Peter").
    const QString name = text.normalized(QString::NormalizationForm_KC).trimmed();
    // The length limit of 24 is checked after normalization and is counted in UTF-16 units.
    if (name.isEmpty() || name.size() > 24)
        return std::nullopt;
    for (const QChar c : name) {
        // Digits count only as ASCII, and any letter outside the Latin script fails the check.
        const bool letter = c.isLetter() && c.script() == QChar::Script_Latin;
        const bool digit = c >= u'0' && c <= u'9';
        if (!(letter || digit || c == u' ' || c == u'.' || c == u'-' || c == u'\''))
            return std::nullopt;
    }
    // The normalized form is what gets stored. ParseLine compares a field with this result to
    // accept only names that are already in this form.
    return name;
}

QString BoardChannelText(int band, int channel) {
    // Any band other than Mhz40 prints as 35. Example: Mhz40 with channel 61 gives "40 MHz Kanal
    // 61".
    return QStringLiteral("%1 MHz Kanal %2").arg(band == Band::Mhz40 ? 40 : 35).arg(channel);
}

QString ChannelListText(const std::vector<int>& channels, const QString& last) {
    QStringList words;
    for (int channel : channels)
        words << QString::number(channel);
    // Zero or one channel returns without a separator: {} gives "" and {61} gives "61".
    if (words.size() < 2)
        return words.join(QString());
    const QString end = words.takeLast();
    // Example: {61, 62, 63} gives "61, 62", then last, then "63".
    return words.join(QStringLiteral(", ")) + last + end;
}

QString IntermodCause(const std::vector<int>& channels) {
    // With fewer than two channels there is no cause and the alarm's by field is written empty.
    // This matches IntermodCauseOf, which also needs at least two channels.
    if (channels.size() < 2)
        return QString();
    return QStringLiteral("Intermodulation von ") + ChannelListText(channels);
}

QString IntermodNote(const std::vector<int>& channels) {
    const QString cause = IntermodCause(channels);
    return cause.isEmpty() ? QString() : QStringLiteral(" (vermutlich %1)").arg(cause);
}

QString BoardEventLine(const BoardEvent& event) {
    const QString channel =
        QStringLiteral("  ") + BoardChannelText(event.claim.band, event.claim.channel);
    const QString by = event.by.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(event.by);
    QString what;
    switch (event.kind) {
        case BoardEvent::Claimed:
            what = channel + QStringLiteral("  angemeldet: ") + event.claim.pilot + by;
            break;
        case BoardEvent::Released:
            what = channel + QStringLiteral("  abgemeldet: ") + event.claim.pilot + by;
            break;
        case BoardEvent::Cleared:
            what = QStringLiteral("  Frequenztafel geleert") + by;
            break;
        case BoardEvent::Alarm:
            what = channel + AlarmWhat(event);
            break;
        case BoardEvent::Checked:
            // A checked event shows the check's result, taken from by, after a dash.
            what = channel + QStringLiteral("  geprüft: ") + event.claim.pilot +
                   QStringLiteral(" – ") + event.by;
            break;
        case BoardEvent::Widened:
            what = channel + QStringLiteral("  breit angemeldet (20 kHz): ") + event.claim.pilot;
            break;
    }
    return FixedTime(event.time) + what;
}

QString WideCause(int wideChannel, const QString& widePilot) {
    // This text must stay in step with wideForm in ParseLine, or alarms written with it no longer
    // read back.
    return QStringLiteral("breite Anmeldung von %1 auf %2").arg(widePilot).arg(wideChannel);
}

QString SenderCause(int senderChannel, const QString& senderPilot, const QString& holderPilot) {
    // This text must stay in step with senderForm in ParseLine, for the same reason.
    return QStringLiteral("Sender von %1 (angemeldet auf %2) auf dem Kanal von %3")
        .arg(senderPilot)
        .arg(senderChannel)
        .arg(holderPilot);
}

QString AlarmWhat(const BoardEvent& event) {
    // A sender cause takes precedence over a wide one, and a wide one over intermodulation, in the
    // same order that append writes them.
    if (event.senderChannel)
        return QStringLiteral("  ") +
               SenderCause(event.senderChannel, event.senderPilot, event.holderPilot) + u'!';
    if (event.wideChannel)
        return QStringLiteral(" sendet – ") + WideCause(event.wideChannel, event.widePilot) + u'?';
    return QStringLiteral("  nicht angemeldet!") + IntermodNote(event.intermod);
}

QString BoardJournal::pathFor(const QDate& day) const {
    // Each day has its own file in folder_, named by the date in year-month-day form with
    // ".tafel.csv" appended.
    return QDir(folder_).filePath(day.toString(QStringLiteral("yyyy-MM-dd")) +
                                  QStringLiteral(".tafel.csv"));
}

bool BoardJournal::append(const QDate& day, const BoardEvent& event, QString* error) const {
    if (!QDir().mkpath(folder_)) {
        if (error)
            *error = QStringLiteral("Ordner %1 kann nicht angelegt werden").arg(folder_);
        return false;
    }
    // An event that carries a valid day of its own goes to that day's file instead of the given
    // day's.
    QFile file(pathFor(event.day.isValid() ? event.day : day));
    // The header is written only to a file that is missing or empty, and in the same write as the
    // event's line.
    const bool fresh = !file.exists() || file.size() == 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = GermanSystemReason(file.errorString());
        return false;
    }
    QByteArray line;
    if (fresh)
        line += QByteArray(kHeader) + '\n';
    const BoardClaim& c = event.claim;
    // Only these kinds carry a pilot and a wide flag. Alarms and clearings leave both fields
    // empty.
    const bool named = event.kind == BoardEvent::Claimed || event.kind == BoardEvent::Released ||
                       event.kind == BoardEvent::Checked || event.kind == BoardEvent::Widened;
    QStringList fields{
        event.time.toString(QStringLiteral("HH:mm:ss")),
        KindText(event.kind),
        event.kind == BoardEvent::Cleared
            ? QString()
            : (c.band == Band::Mhz40 ? QStringLiteral("40") : QStringLiteral("35")),
        event.kind == BoardEvent::Cleared ? QString() : QString::number(c.channel),
        named ? c.pilot : QString(),
        named ? (c.wide ? QStringLiteral("ja") : QStringLiteral("nein")) : QString(),
        event.kind == BoardEvent::Claimed ? QString::fromLatin1(c.tokenHash) : QString(),
        event.kind != BoardEvent::Alarm ? event.by
        : event.senderChannel
            ? SenderCause(event.senderChannel, event.senderPilot, event.holderPilot)
        : event.wideChannel ? WideCause(event.wideChannel, event.widePilot)
                            : IntermodCause(event.intermod)};
    const QString phone = event.kind == BoardEvent::Claimed ? c.phone : QString();
    // When a phone is written, the station field is written too, even if empty, so that the phone
    // stays the tenth field that ParseLine reads as f.value(9).
    if (!event.station.isEmpty() || !phone.isEmpty())
        fields << event.station;
    if (!phone.isEmpty())
        fields << phone;
    line += fields.join(u';').toUtf8() + '\n';
    // A short write or a failed flush reports failure. A partial line left behind lacks its
    // newline, so ReadDevice marks it torn and cutTornEnd can remove it.
    if (file.write(line) != line.size() || !file.flush()) {
        if (error)
            *error = GermanSystemReason(file.errorString());
        return false;
    }
    return true;
}

BoardJournal::Read BoardJournal::read(const QDate& day) const {
    return ReadFile(pathFor(day));
}

BoardJournal::Read BoardJournal::ReadFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened, including one that does not exist, reads as an empty result
    // with nothing skipped and no torn end.
    if (!file.open(QIODevice::ReadOnly))
        return Read();
    return ReadDevice(file);
}

BoardJournal::Read BoardJournal::ReadDevice(QIODevice& file) {
    Read result;
    bool first = true;
    while (!file.atEnd()) {
        // Each read returns at most 4096 bytes. A piece without a newline is either the file's
        // unfinished end or the start of a line too long to be the board's.
        const QByteArray raw = file.readLine(4096);
        if (!raw.endsWith('\n')) {
            if (file.atEnd()) {
                result.tornEnd = true;  // never taken: its event may be cut short
                break;
            }
            // A line longer than any the board writes: passed over to its end.
            while (!file.atEnd() && !file.readLine(4096).endsWith('\n')) {
            }
            ++result.skipped;
            continue;
        }
        QString line = QString::fromUtf8(raw);
        // Both LF and CRLF endings are removed, so a file saved with CRLF endings still parses.
        line.chop(line.endsWith(QStringLiteral("\r\n")) ? 2 : 1);
        // The header is recognized only on the first line. A header-like line anywhere else counts
        // as skipped.
        const bool header = first && line.startsWith(QStringLiteral("Zeit;Ereignis;"));
        first = false;
        if (header || line.isEmpty())
            continue;
        if (const std::optional<BoardEvent> event = ParseLine(line))
            result.events.push_back(*event);
        else
            ++result.skipped;
    }
    return result;
}

bool BoardJournal::cutTornEnd(const QDate& day) const {
    QFile file(pathFor(day));
    // Returns false if the file cannot be opened or is empty, since there is then nothing to cut.
    if (!file.open(QIODevice::ReadWrite) || file.size() == 0)
        return false;
    const QByteArray all = file.readAll();
    if (all.endsWith('\n'))
        return false;
    // Keeps everything up to and including the last newline. For "a\nbc" the last newline is at
    // index 1, so the file is cut to 2 bytes, "a\n". With no newline at all, lastIndexOf gives -1
    // and the file is cut to zero bytes.
    return file.resize(all.lastIndexOf('\n') + 1);
}
