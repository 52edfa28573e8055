// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/boardstart.h"

#include "board/boardcodes.h"
#include "common/clock.h"
#include "common/settingsstore.h"

#include <tuple>

BoardDecision DecideBoard(bool forced, std::optional<bool> setting, bool clubCodeSet,
                          const QString& settingsPath) {
    // A club that set its code wants the board: on unless Wellix.ini says otherwise, and then
    // loudly, as pilots would otherwise be told to claim where nobody keeps their claims.
    BoardDecision decision;
    if (forced) {
        decision.on = true;
        decision.startLine = QStringLiteral("Tafel an: --board");
    } else if (setting) {
        decision.on = *setting;
        decision.startLine =
            QStringLiteral("Tafel %1: [Board] On=%2 in %3")
                .arg(decision.on ? QStringLiteral("an") : QStringLiteral("aus"),
                     decision.on ? QStringLiteral("True") : QStringLiteral("False"), settingsPath);
        if (!decision.on && clubCodeSet) {
            decision.startLine += QStringLiteral(
                " – obwohl ein Vereinscode gesetzt ist; Piloten können nicht anmelden");
            decision.offDespiteCode = true;
        }
    } else {
        decision.on = clubCodeSet;
        decision.startLine = decision.on ? QStringLiteral("Tafel an: Vereinscode gesetzt")
                                         : QStringLiteral("Tafel aus: kein Vereinscode gesetzt");
    }
    return decision;
}

StationBoard::StationBoard(const LiveBands& bands, const Clock& clock, const QString& journalFolder,
                           Trouble trouble)
    : clock_(clock), journal_(journalFolder), board_(bands, clock), trouble_(std::move(trouble)) {}

void StationBoard::start() {
    // A restart on the same day finds the board as it was: from the day's journal, each line as
    // strictly checked as a request; a line cut short by a crash is cut off, and what was passed
    // over is said.
    const QDate today = clock_.today();
    const QString path = journal_.pathFor(today);
    if (journal_.cutTornEnd(today))
        trouble_(QStringLiteral("Tafel-Journal %1: letzte Zeile unvollständig, abgeschnitten")
                     .arg(path));
    const BoardJournal::Read read = journal_.read(today);
    // Each line goes through the board's own rules; one they would not have written is named.
    // Another line's claims are its own to restore: they come again from it.
    for (const BoardEvent& event : read.events) {
        if (!event.station.isEmpty()) {
            lineEvents_.push_back(event);
            continue;
        }
        if (const std::optional<QString> why = board_.restore(event))
            trouble_(QStringLiteral("Tafel-Journal %1: Zeile von %2 übergangen: %3")
                         .arg(path, event.time.toString(QStringLiteral("HH:mm:ss")), *why));
    }
    if (read.skipped > 0)
        trouble_(QStringLiteral("Tafel-Journal %1: %2 ungültige Zeilen übergangen")
                     .arg(path)
                     .arg(read.skipped));
    // Kept first, so that what the event list shows is in the journal, too; a claim the journal
    // cannot take is refused.
    board_.setKeeper([this](const BoardEvent& event) {
        QString error;
        if (journal_.append(clock_.today(), event, &error))
            return true;
        trouble_(
            QStringLiteral("Tafel-Journal %1 kann nicht geschrieben werden: %2")
                .arg(journal_.pathFor(event.day.isValid() ? event.day : clock_.today()), error));
        return false;
    });
}

void StationBoard::keep(const BoardEvent& event) {
    QString error;
    if (!journal_.append(clock_.today(), event, &error))
        trouble_(QStringLiteral("Tafel-Journal %1 kann nicht geschrieben werden: %2")
                     .arg(journal_.pathFor(clock_.today()), error));
}

void StationBoard::checkCodes(const SettingsStore& settings, const QString& setWith) {
    if (BoardCodes::Stored(settings, BoardCodes::Which::Club).isEmpty())
        trouble_(QStringLiteral("Die Tafel hat noch keinen Vereinscode; setzen mit: %1")
                     .arg(setWith + QStringLiteral("board-code")));
    // A code typed into Wellix.ini by hand is no hash: no code would ever match it.
    for (const auto& [which, key, option] :
         {std::tuple(BoardCodes::Which::Club, "Code", "board-code"),
          std::tuple(BoardCodes::Which::Warden, "WardenCode", "warden-code")}) {
        const QString stored = BoardCodes::Stored(settings, which);
        if (!stored.isEmpty() && !BoardCodes::IsHash(stored))
            trouble_(
                QStringLiteral("[Board] %1= in %2 ist kein gespeicherter Code (von Hand "
                               "eingetragen?), kein Code passt dazu; setzen mit: %3")
                    .arg(QLatin1String(key), settings.filePath(), setWith + QLatin1String(option)));
    }
}
