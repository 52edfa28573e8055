// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "board/boardjournal.h"
#include "board/frequencyboard.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class LiveBands;
class SettingsStore;

// Whether a station's board is on and why, as said at the start: the command line (--board),
// [Board] On= in Wellix.ini, else a club code set. `offDespiteCode`: Wellix.ini switches it off
// although a club code is set, which pilots must be told.
struct BoardDecision {
    bool on = false;
    QString startLine;  // "Tafel an: Vereinscode gesetzt", …
    bool offDespiteCode = false;
};
BoardDecision DecideBoard(bool forced, std::optional<bool> setting, bool clubCodeSet,
                          const QString& settingsPath);

// The frequency board as a station starts it: its day's journal in `journalFolder`, the day's
// board rebuilt from it (a last line cut short by a crash cut off, a line the board's rules
// would not have written named and passed over), every change kept in the journal before it is
// told (a claim the journal cannot take is refused), and the codes' set-up checked. What goes
// wrong is handed to `trouble` as it is found, in German.
class StationBoard {
public:
    using Trouble = std::function<void(const QString&)>;
    StationBoard(const LiveBands& bands, const Clock& clock, const QString& journalFolder,
                 Trouble trouble);

    // Restores the day's board from its journal and keeps every change in it from now on.
    void start();
    // A board without a club code takes no claim; a code typed into Wellix.ini by hand is no
    // hash. `setWith`: the command that sets a code ("Wellix --").
    void checkCodes(const SettingsStore& settings, const QString& setWith);

    // An event of another flight line (its name in `station`) for the day's journal; what
    // cannot be written is said.
    void keep(const BoardEvent& event);
    // The other lines' events the day's journal held at the start (their own to restore: they
    // come again from them).
    const std::vector<BoardEvent>& lineEvents() const { return lineEvents_; }

    FrequencyBoard& board() { return board_; }
    const BoardJournal& journal() const { return journal_; }

private:
    const Clock& clock_;
    BoardJournal journal_;
    FrequencyBoard board_;
    std::vector<BoardEvent> lineEvents_;
    Trouble trouble_;
};
