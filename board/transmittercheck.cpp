// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/transmittercheck.h"

#include "board/boardjournal.h"
#include "common/channelplan.h"
#include "common/warninglevel.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

std::vector<int> Keys(const std::map<int, int>& levels) {
    std::vector<int> keys;
    for (const auto& [channel, level] : levels)
        keys.push_back(channel);
    return keys;
}

}  // namespace

TransmitterCheck::TransmitterCheck(int band, int channel, bool wide, int warningLevel,
                                   const std::map<int, int>& baseline, double now,
                                   const QString& impossible)
    : band_(band), channel_(channel), wide_(wide), warningLevel_(warningLevel), started_(now) {
    result_.band = band;
    if (!impossible.isEmpty()) {
        interrupted(impossible);
        return;
    }
    for (const auto& [at, level] : baseline) {
        if (!IsBusy(level, warningLevel))
            quietAtStart_.insert(at);
    }
    // Already on: what rises when it is switched on cannot be seen.
    if (!quietAtStart_.count(channel))
        interrupted(QStringLiteral("Kanal %1 sendet schon – ist dein Sender noch an? Aus, dann "
                                   "noch einmal prüfen.")
                        .arg(channel));
}

void TransmitterCheck::interrupted(const QString& why) {
    if (decided())
        return;
    result_.state = State::Impossible;
    result_.channel = 0;
    result_.text = why;
}

void TransmitterCheck::reading(int band, int channel, int level, double now) {
    if (decided())
        return;
    if (band != band_)
        return interrupted(
            QStringLiteral("Der Empfänger hat das Band gewechselt – keine Prüfung "
                           "möglich."));
    // Past the window nothing more counts; within it, this reading is taken before the sweep's
    // time is looked at.
    if (now >= endsAt())
        return decide();
    // One sweep of the band as this receiver takes it: the time between two readings of a
    // channel (the longest seen, so that a sweep a little slower than the one before counts).
    if (const auto last = lastRead_.find(channel); last != lastRead_.end())
        sweepSeconds_ = std::max(sweepSeconds_, now - last->second);
    lastRead_[channel] = now;
    if (quietAtStart_.count(channel) && IsBusy(level, warningLevel_)) {
        int& highest = risen_[channel];
        highest = std::max(highest, level);
        // What rises with it is seen within one sweep of the band from here.
        if (!collecting_) {
            collecting_ = true;
            risenAt_ = now;
            for (int slot = ChannelPlan::firstSlot(band_); slot <= ChannelPlan::lastSlot(band_);
                 ++slot) {
                if (const std::optional<int> at = ChannelPlan::channelOfSlot(band_, slot))
                    unread_.insert(*at);
            }
        }
    }
    unread_.erase(channel);
    if (swept(now))
        decide();
}

bool TransmitterCheck::swept(double now) const {
    if (!collecting_)
        return false;
    return unread_.empty() || (sweepSeconds_ > 0.0 && now >= risenAt_ + sweepSeconds_);
}

void TransmitterCheck::tick(double now) {
    if (!decided() && (now >= endsAt() || swept(now)))
        decide();
}

void TransmitterCheck::decide() {
    const auto strongest =
        std::max_element(risen_.begin(), risen_.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    if (strongest == risen_.end()) {
        result_.state = State::Nothing;
    } else {
        // Where it sends: the claimed channel unless a neighbour is stronger; the rest must be
        // that channel's neighbours (its spill), else two transmitters came at once.
        const auto own = risen_.find(channel_);
        const int centre =
            own != risen_.end() && own->second >= strongest->second ? channel_ : strongest->first;
        std::vector<int> spill;
        bool together = false;
        for (const auto& [at, level] : risen_) {
            if (at == centre)
                continue;
            if (neighbours(at, centre))
                spill.push_back(at);
            else
                together = true;
        }
        if (together) {
            result_.state = State::Ambiguous;
            result_.also = Keys(risen_);
        } else if (centre != channel_) {
            result_.state = State::Wrong;
            result_.channel = centre;
        } else {
            result_.channel = channel_;
            result_.state = spill.empty() || wide_ ? State::Confirmed : State::Wide;
            if (result_.state == State::Wide)
                result_.also = spill;
        }
    }
    result_.text = Text(result_, channel_);
}

QString TransmitterCheck::Text(const Result& result, int claimed) {
    const QString confirmed = QStringLiteral("Geprüft: Dein Sender sendet auf %1.")
                                  .arg(BoardChannelText(result.band, claimed));
    switch (result.state) {
        case State::Running:
            return QString();
        case State::Confirmed:
            return confirmed;
        case State::Wide:
            return confirmed +
                   QStringLiteral(
                       " Dein Sender strahlt auch auf %1 – bitte breit anmelden (20 kHz).")
                       .arg(ChannelListText(result.also));
        case State::Wrong:
            return QStringLiteral(
                       "Achtung: Dein Sender sendet auf Kanal %1, nicht auf %2! Schalte "
                       "ihn aus und prüfe Quarz oder Einstellung.")
                .arg(result.channel)
                .arg(claimed);
        case State::Ambiguous:
            return QStringLiteral(
                       "Nicht eindeutig: %1 kamen gleichzeitig – bitte noch einmal, "
                       "wenn gerade niemand einschaltet.")
                .arg(ChannelListText(result.also));
        case State::Nothing:
            return QStringLiteral("Kein Signal gesehen – ist der Sender eingeschaltet?");
        case State::Impossible:
            return result.text;
    }
    return QString();
}

QString CheckWord(const TransmitterCheck::Result& result) {
    using State = TransmitterCheck::State;
    switch (result.state) {
        case State::Confirmed:
            return QStringLiteral("bestätigt");
        case State::Wide:
            return QStringLiteral("strahlt auch auf ") + ChannelListText(result.also);
        case State::Wrong:
            return QStringLiteral("sendet auf %1").arg(result.channel);
        case State::Ambiguous:
            return QStringLiteral("nicht eindeutig: ") + ChannelListText(result.also);
        case State::Nothing:
            return QStringLiteral("kein Signal");
        case State::Running:
        case State::Impossible:
            break;
    }
    return QString();
}

bool CheckFromWord(const QString& word, int band, int claimed, TransmitterCheck::Result* result) {
    using State = TransmitterCheck::State;
    TransmitterCheck::Result read;
    read.band = band;
    static const QRegularExpression form(QStringLiteral(
        "^(?:(bestätigt)|(kein Signal)|sendet auf (\\d{1,3})|(strahlt auch auf|nicht eindeutig:) "
        "(\\d{1,3})(?:, (\\d{1,3}))*(?: und (\\d{1,3}))?)$"));
    const QRegularExpressionMatch m = form.match(word);
    if (!m.hasMatch())
        return false;
    const auto onBand = [band](int channel) {
        return ChannelPlan::slotOfChannel(band, channel).has_value();
    };
    if (!m.captured(1).isEmpty()) {
        read.state = State::Confirmed;
        read.channel = claimed;
    } else if (!m.captured(2).isEmpty()) {
        read.state = State::Nothing;
    } else if (!m.captured(3).isEmpty()) {
        read.state = State::Wrong;
        read.channel = m.captured(3).toInt();
        if (!onBand(read.channel) || read.channel == claimed)
            return false;
    } else {
        // The list again, every number of it (a repeated group keeps only its last).
        const QString list = word.mid(m.capturedStart(5));
        for (const QString& part : list.split(QRegularExpression(QStringLiteral(", | und ")))) {
            const int channel = part.toInt();
            if (!onBand(channel) || std::count(read.also.begin(), read.also.end(), channel))
                return false;
            read.also.push_back(channel);
        }
        if (m.captured(4).startsWith(u's')) {
            read.state = State::Wide;
            read.channel = claimed;
            for (int channel : read.also) {
                if (channel - claimed != 1 && claimed - channel != 1)
                    return false;
            }
        } else {
            read.state = State::Ambiguous;
            if (read.also.size() < 2)
                return false;
        }
    }
    read.text = TransmitterCheck::Text(read, claimed);
    *result = read;
    return true;
}
