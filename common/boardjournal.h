// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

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
};

// A change of the board, as the event list and the day's journal keep it.
struct BoardEvent {
    enum Kind { Claimed, Released, Cleared, Alarm };
    Kind kind = Claimed;
    QTime time;
    BoardClaim claim;  // Claimed, Released: the claim; Alarm: band and channel
};

// The frequency board's day in a file of its own, YYYY-MM-DD.tafel.csv (UTF-8, ";", a header
// row): every claim, release, clearing and alarm appended and flushed at once, so that a restart
// on the same day finds the board as it was (the claims' token hashes included, so the claiming
// phone can still release). The protocol file is not touched.
class BoardJournal {
public:
    explicit BoardJournal(QString folder) : folder_(std::move(folder)) {}

    static constexpr const char* kHeader = "Zeit;Ereignis;Band;Kanal;Pilot;breit;Kennung";

    QString pathFor(const QDate& day) const;
    // Appends one event; false with the reason when the file cannot take it.
    bool append(const QDate& day, const BoardEvent& event, QString* error = nullptr) const;
    // The day's events in order; lines that are not the journal's are passed over.
    std::vector<BoardEvent> read(const QDate& day) const;
    // The same for a journal file named as it is.
    static std::vector<BoardEvent> ReadFile(const QString& path);

private:
    QString folder_;
};
