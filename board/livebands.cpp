// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/livebands.h"

#include "common/chartstate.h"

#include <QStringList>

#include <algorithm>

// From here on the list always holds at least one receiver, at index 0, which warningLevel and the
// last fallback in levelWith rely on.
LiveBands::LiveBands(Receiver first) {
    receivers_.push_back(std::move(first));
}

int LiveBands::add(Receiver receiver) {
    receivers_.push_back(std::move(receiver));
    return count() - 1;
}

int LiveBands::warningLevel() const {
    return receivers_.front().chart->WarningLevel;
}

// The index must lie in 0..count()-1. A receiver whose watching callback returns false has no
// band, so it is neither a watcher nor current.
std::optional<int> LiveBands::bandOf(int index) const {
    const Receiver& r = receivers_[size_t(index)];
    if (r.watching && !r.watching())
        return std::nullopt;
    return r.chart->BandIndex;
}

bool LiveBands::currentAt(int index) const {
    const Receiver& r = receivers_[size_t(index)];
    // A missing current callback counts as current reception, but only for a receiver that has a
    // band.
    return bandOf(index) && (!r.current || r.current());
}

std::vector<int> LiveBands::watchers(int band) const {
    std::vector<int> found;
    for (int i = 0; i < count(); ++i) {
        // An empty optional never equals a band, so receivers that do not count yet are left out.
        // Ascending i puts receiver 0 first.
        if (bandOf(i) == band)
            found.push_back(i);
    }
    return found;
}

bool LiveBands::current(int band) const {
    for (int i : watchers(band)) {
        if (currentAt(i))
            return true;
    }
    return false;
}

bool LiveBands::anyCurrent() const {
    for (int i = 0; i < count(); ++i) {
        if (currentAt(i))
            return true;
    }
    return false;
}

std::optional<int> LiveBands::shownBy(int band) const {
    const std::vector<int> all = watchers(band);
    for (int i : all) {
        if (currentAt(i))
            return i;
    }
    // If no watcher has current reception, fall back to the watcher with the lowest index.
    if (all.empty())
        return std::nullopt;
    return all.front();
}

int LiveBands::level(int band, int slot) const {
    // -1 matches no receiver, so every level comes from the tables.
    return levelWith(-1, band, slot, 0);
}

// Example: receivers 0 and 1 watch the band, 0 is current with 3 in its table, and 1 is not
// current with 7. The result is 3. With neither current it is 7. With from = 1 reading 5, receiver
// 1 joins the live set and the result is 5.
int LiveBands::levelWith(int from, int band, int slot, int read) const {
    const auto of = [&](int i) {
        return i == from ? read : int(receivers_[size_t(i)].chart->LevelTable.level(band, slot));
    };
    const auto highest = [&](const std::vector<int>& among) {
        // This is seeded from the first entry, so among must not be empty; each caller below
        // passes a non-empty list.
        int best = of(among.front());
        for (int i : among)
            best = std::max(best, of(i));
        return best;
    };
    const std::vector<int> all = watchers(band);
    std::vector<int> live;
    std::copy_if(all.begin(), all.end(), std::back_inserter(live),
                 [this](int i) { return currentAt(i); });
    // The reading being taken counts as current: it is what the receiver hears right now.
    if (from >= 0 && bandOf(from) == band &&
        std::find(live.begin(), live.end(), from) == live.end())
        live.push_back(from);
    if (!live.empty())
        return highest(live);
    if (!all.empty())
        return highest(all);
    // Nobody watches the band, so take the highest level any receiver's table still holds for it.
    std::vector<int> everyone;
    for (int i = 0; i < count(); ++i)
        everyone.push_back(i);
    return highest(everyone);
}

QString LiveBands::trouble(int band) const {
    const std::vector<int> all = watchers(band);
    if (all.empty() || current(band))
        return QString();
    // Receiver 0 is skipped, so the first further watcher is named. If only receiver 0 watches,
    // the text stays empty.
    for (int i : all) {
        if (i == 0)
            continue;
        return QStringLiteral("%1 getrennt").arg(receivers_[size_t(i)].name);
    }
    return QString();
}

QString LiveBands::line() const {
    QStringList parts;
    for (int band : {Band::Mhz35, Band::Mhz40}) {
        const QString name =
            band == Band::Mhz40 ? QStringLiteral("40 MHz") : QStringLiteral("35 MHz");
        // Each band ends in one of four texts: unwatched, live from the receiver shownBy picks, a
        // further receiver's trouble, or not current as seen from the shown receiver.
        const std::optional<int> shown = shownBy(band);
        if (!shown)
            parts << name + QStringLiteral(": nicht beobachtet");
        else if (current(band))
            parts << QStringLiteral("%1: live (%2)").arg(name, receivers_[size_t(*shown)].name);
        else if (const QString why = trouble(band); !why.isEmpty())
            parts << QStringLiteral("%1: %2 – unbekannt").arg(name, why);
        else
            parts << QStringLiteral("%1: Empfang nicht aktuell – unbekannt (%2)")
                         .arg(name, receivers_[size_t(*shown)].name);
    }
    return parts.join(QStringLiteral(" · "));
}
