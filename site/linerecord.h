// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "board/boardjournal.h"
#include "site/siteshare.h"

#include <QString>
#include <QTime>

#include <map>
#include <set>
#include <vector>

// What the other flight lines of the site did to the board, as events for this station's
// journal: found by comparing what a line shares now with what it shared before. A claim that
// appears is "angemeldet" at its own time, one that is gone "abgemeldet" now, a new alarm
// "nicht angemeldet" at its time. A line silent or offline changes nothing: only what it sends
// does.
class LineRecord {
public:
    // What the day's journal already holds of the other lines (written before a restart), so
    // that their claims, received again, are not written twice.
    void seed(const std::vector<BoardEvent>& events);

    // The events of a line's claims and alarms as received now (`now`: for releases).
    std::vector<BoardEvent> update(const QString& station, const SiteShare::Claims& claims,
                                   const SiteShare::Alarms& alarms, const QTime& now);

    // Forgets every line but these (the stations the link still knows), so that a broker full
    // of invented names costs no more here than the link keeps.
    void keepOnly(const std::set<QString>& stations);
    size_t size() const { return lines_.size(); }

private:
    struct Line {
        std::vector<SiteShare::Claim> claims;
        std::vector<SiteShare::Alarm> alarms;
    };
    std::map<QString, Line> lines_;
};
