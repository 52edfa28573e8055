// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "boardjournal.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class Clock;
struct ChartState;

// What a claim came to: granted (with the device's token, and a caution when a neighbour is
// held or transmits), or refused with the reason in German.
struct ClaimAnswer {
    enum Outcome { Granted, Held, Transmitting, Invalid };
    Outcome outcome = Invalid;
    QString message;  // the refusal, or the caution of a granted claim
    QString token;    // granted: given to the claiming device once, kept only as a hash
};

// The frequency board's rules: who holds which channel of which band, claims and releases, and
// the alarm for a transmitter that nobody claimed. No widgets and no network; the levels it
// checks "transmits right now" against are the chart's (the last reading of each channel).
// Claims never expire on their own; at local midnight the board starts empty.
class FrequencyBoard {
public:
    FrequencyBoard(const ChartState& chart, const Clock& clock);

    // Whether the levels are current (reception OK); while they are not, a claim is told that
    // nobody knows whether its channel transmits. Current when not set.
    void setReceptionKnown(std::function<bool()> known) { receptionKnown_ = std::move(known); }

    // Every change goes here at once (the event list, the journal, the pages).
    void setListener(std::function<void(const BoardEvent&)> listener) {
        listener_ = std::move(listener);
    }

    // A pilot's name as the board takes it: 1 to 24 characters of letters (umlauts too),
    // digits, blanks and . - ' after trimming; nothing when it is not one.
    static std::optional<QString> PilotName(const QString& text);
    // The hash under which a token is kept.
    static QByteArray TokenHash(const QString& token);

    ClaimAnswer claim(int band, int channel, const QString& pilot, bool wide);
    // Releases the claim on a channel when the token is the claiming device's, or for the
    // warden. The released claim, or nothing.
    std::optional<BoardClaim> release(int band, int channel, const QString& token);
    std::optional<BoardClaim> releaseByWarden(int band, int channel);
    void clear();

    // The claim that holds a channel: its own, or a wide claim on a neighbour.
    const BoardClaim* holderOf(int band, int channel) const;
    std::vector<BoardClaim> claims() const;

    // A reading: the alarm is raised once when a channel nobody holds reaches the warning
    // level from below; it stays open until the level falls below it or the channel is claimed.
    void reading(int band, int channel, int level, int previous);
    struct Alarm {
        int band;
        int channel;
        QTime since;
    };
    std::vector<Alarm> openAlarms() const;

    // Rebuilding from the day's journal: a claim, a release or a clearing as it was recorded,
    // without telling the listener.
    void restore(const BoardEvent& event);

private:
    using Key = std::pair<int, int>;  // band, channel
    std::vector<int> neighbours(int band, int channel) const;
    bool transmits(int band, int channel) const;
    void startOfDay();
    void tell(BoardEvent::Kind kind, const BoardClaim& claim);

    const ChartState& chart_;
    const Clock& clock_;
    std::function<void(const BoardEvent&)> listener_;
    std::function<bool()> receptionKnown_;
    std::map<Key, BoardClaim> claims_;
    std::map<Key, QTime> alarms_;
    QDate day_;
};
