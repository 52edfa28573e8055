// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct ChartState;

// What the station's receivers together know of the two bands, as the board and the pages ask
// it. Each receiver watches one band at a time. A band is watched while a receiver's band is it,
// and current while one of those has current reception; a channel is busy when any receiver
// watching its band with current reception sees it busy, and its level is the highest such
// reading. What nobody watches keeps the levels last read, never shown as current.
class LiveBands {
public:
    struct Receiver {
        QString name;                    // "Empfänger 1", as the station tells it
        const ChartState* chart;         // its band (BandIndex) and levels (LevelTable)
        std::function<bool()> current;   // reception current (lines coming); null: always
        std::function<bool()> watching;  // whether its band counts yet; null: from the start
    };

    // The first receiver is the station's own; its warning level is the board's.
    explicit LiveBands(Receiver first);
    // A further receiver; its number (1 for the second).
    int add(Receiver receiver);
    int count() const { return int(receivers_.size()); }
    const Receiver& receiver(int index) const { return receivers_[size_t(index)]; }
    Receiver& receiver(int index) { return receivers_[size_t(index)]; }

    int warningLevel() const;
    // The band a receiver watches now, or nothing before it counts.
    std::optional<int> bandOf(int index) const;
    bool currentAt(int index) const;
    // Receivers watching a band now, the first receiver first.
    std::vector<int> watchers(int band) const;
    bool watched(int band) const { return !watchers(band).empty(); }
    bool current(int band) const;
    // Whether any receiver has current reception.
    bool anyCurrent() const;
    // The receiver a band is shown from: the first watching it with current reception, else
    // the first watching it; nothing when nobody watches it.
    std::optional<int> shownBy(int band) const;
    // A channel's level: the highest of the receivers watching its band with current
    // reception, else of those watching it, else the highest kept for it.
    int level(int band, int slot) const;
    // The same while receiver `from` takes a reading `read` of the slot, not yet in its table.
    int levelWith(int from, int band, int slot, int read) const;
    // Why a band watched by further receivers is not current, in German ("Empfänger 2
    // getrennt"); empty when it is current or only the first receiver watches it.
    QString trouble(int band) const;
    // Both bands in one line, as the board's window heads its claims: "35 MHz: live
    // (Empfänger 1) · 40 MHz: Empfänger 2 getrennt – unbekannt" or "… 40 MHz: nicht beobachtet".
    QString line() const;

private:
    std::vector<Receiver> receivers_;
};
