// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "board/boardjournal.h"
#include "report/recordinganalysis.h"

#include <QString>

// The frequency board's day beside a recording: who held which channel when, and how long each
// channel was busy while nobody held it ("ohne Anmeldung").
namespace Protokoll {

// The board's journal of the recording's day (its name's date, else its file's date) when it
// lies beside it (2026-06-13.dat and 2026-06-13.tafel.csv) or in the board's own folder
// ($XDG_DATA_HOME/Wellix/, the laptop's), else an empty text.
QString JournalBeside(const QString& recordingPath);

// A board's journal as read, for the uses below (a journal a station is writing is read once).
struct BoardDay {
    bool read = false;  // false: it cannot be read
    std::vector<BoardEvent> events;
};
BoardDay ReadBoardDay(const QString& journalPath);

// The channels the board held and when (a wide claim's neighbours too), for counting a
// recording's product time as it is read (RecordingAnalyser).
std::vector<HeldTime> HeldTimes(const BoardDay& board);

// Adds the journal's claims to the figures: each channel's pilots (a wide claim's neighbours
// with "(20 kHz)"), its held stretches, and its busy time while nobody held it. A claim still
// open at the end of the journal holds to the end of the recording. False when the file cannot
// be read.
bool ApplyBoardJournal(RecordingAnalysis& analysis, const QString& journalPath);
void ApplyBoardDay(RecordingAnalysis& analysis, const BoardDay& board);

}  // namespace Protokoll
