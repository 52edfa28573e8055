// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDate>
#include <QIODevice>
#include <QString>
#include <QTime>

#include <optional>
#include <vector>

// One channel claimed at the frequency board: who, since when, whether the pilot's transmitter
// needs 20 kHz spacing ("breit": the channels numbered one below and one above are held too),
// and the hash of the token that lets the claiming device release it again.
struct BoardClaim {
    int band = 0;  // Band::Mhz35 or Band::Mhz40
    int channel = 0;
    QString pilot;
    bool wide = false;
    QTime since;
    QByteArray tokenHash;
    // Claimed while its channel already transmitted, by a pilot who said it was his sender.
    bool whileSending = false;
    // The address of the phone that claimed it on the field's network (its limit of channels
    // held counts across a restart); empty for the laptop's board window.
    QString phone;

    // The claim's public name: the same for everyone and across restarts, and telling nothing of
    // the token (it is made from the token's hash).
    QString id() const;
};

// A change of the board, as the event list and the day's journal keep it.
struct BoardEvent {
    // Checked: a claim's transmitter check came to a result (`by` holds its word, CheckWord).
    // Widened: a claim now holds its neighbours too (its check found a wide transmitter).
    enum Kind { Claimed, Released, Cleared, Alarm, Checked, Widened };
    Kind kind = Claimed;
    QTime time;
    BoardClaim claim;  // Claimed, Released: the claim; Alarm: band and channel
    // Released and Cleared: who did it (kByDevice, kByWarden, kByLaptop, kByMidnight).
    QString by;
    // The day whose journal takes the event (the board's day; midnight's releases the old one).
    QDate day;
    // Alarm: the channels transmitting at that moment whose intermodulation product the
    // channel probably is (empty: none).
    std::vector<int> intermod;
    // Alarm: the wide claim on a neighbour that covers the channel, whose pilot's sender it
    // probably is not (0 and empty: none).
    int wideChannel = 0;
    QString widePilot;
    // Alarm: the claim whose transmitter its check found sending on this channel, held by
    // another pilot (0 and empty: none).
    int senderChannel = 0;
    QString senderPilot;
    QString holderPilot;
    // Empty: this station's own board. Otherwise the flight line of the site whose board the
    // event happened on (the journal keeps the whole site's board; a restart takes back only
    // its own lines, the others' claims come again from them).
    QString station;
};

// Who released a claim, as the journal and the pages say it.
inline const char* const kByDevice = "Gerät";
inline const char* const kByWarden = "Flugleiter";
inline const char* const kByLaptop = "Laptop";
inline const char* const kByMidnight = "Mitternacht";
// A claim made while its channel transmitted, by the pilot who said he was sending (the
// claim's "durch" in the journal, and its mark on the lists).
inline const char* const kWhileSending = "sendete schon";

// A pilot's name as the board takes it: 1 to 24 characters of Latin letters (umlauts and
// accents too), digits 0-9, blanks and . - ' after trimming, in its compatibility form (a
// fullwidth "Ｐｅｔｅｒ" is "Peter"); nothing when it is not one.
std::optional<QString> BoardPilotName(const QString& text);
// A site's, a station's or a neighbour's name: 1 to 32 of a-z, 0-9 and "-" (a topic level of
// the stations' link that can be no wildcard and no separator).
bool BoardStationName(const QString& name);
// "61", "60 und 62", "61, 64 und 75" (`last` joins the last two: " und ", " oder ").
QString ChannelListText(const std::vector<int>& channels,
                        const QString& last = QStringLiteral(" und "));
// "35 MHz Kanal 83": every text of the board names the band (81 to 85 are in both).
QString BoardChannelText(int band, int channel);
// What an alarm probably was, as the journal's "durch" keeps it: "Intermodulation von 61 und
// 63" (or of three channels), or nothing.
QString IntermodCause(const std::vector<int>& channels);
// What an alarm probably is: " (vermutlich Intermodulation von 61 und 63)", or nothing.
QString IntermodNote(const std::vector<int>& channels);
// What a check that found a transmitter on somebody else's channel raises: "Sender von Peter
// (angemeldet auf 61) auf dem Kanal von Anna".
QString SenderCause(int senderChannel, const QString& senderPilot, const QString& holderPilot);
// What a transmitter under a neighbour's wide claim raises: "breite Anmeldung von Mallory auf
// 62" (as the journal's "durch" keeps it; the lists ask it with a "?").
QString WideCause(int wideChannel, const QString& widePilot);
// An alarm's channel and what it is, after the channel's name: "  nicht angemeldet!" with its
// intermodulation, or " sendet – breite Anmeldung von Mallory auf 62?".
QString AlarmWhat(const BoardEvent& event);
// A change of the board as the event list shows it, with its time ("12:03:10  35 MHz Kanal 61
// angemeldet: Anna").
QString BoardEventLine(const BoardEvent& event);

// The frequency board's day in a file of its own, YYYY-MM-DD.tafel.csv (UTF-8, ";", a header
// row): every claim, release, clearing and alarm appended and flushed at once, so that a restart
// on the same day finds the board as it was (the claims' token hashes included, so the claiming
// phone can still release). The protocol file is not touched.
class BoardJournal {
public:
    explicit BoardJournal(QString folder) : folder_(std::move(folder)) {}

    static constexpr const char* kHeader =
        "Zeit;Ereignis;Band;Kanal;Pilot;breit;Kennung;durch;Station;Gerät";

    QString pathFor(const QDate& day) const;
    // Appends one event to its day's file (event.day, or `day` when it has none); false with the
    // reason when the file cannot take it.
    bool append(const QDate& day, const BoardEvent& event, QString* error = nullptr) const;

    // A journal as read: the events of its lines that pass the same checks as a request to the
    // board (time, kind, band, channel, name, hash), and how many lines did not.
    struct Read {
        std::vector<BoardEvent> events;
        int skipped = 0;
        bool tornEnd = false;  // the last line had no line end (a write cut short)
    };
    Read read(const QDate& day) const;
    static Read ReadFile(const QString& path);
    // The same from a device open for reading (a file, a buffer).
    static Read ReadDevice(QIODevice& device);
    // A last line without its line end is cut off the file, so that the next event does not
    // join it; true when one was.
    bool cutTornEnd(const QDate& day) const;

private:
    QString folder_;
};
