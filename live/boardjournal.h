// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "frequencyboard.h"

#include <QDate>
#include <QString>

#include <vector>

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

private:
    QString folder_;
};
