// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/transmittercheck.h"

#include "board/boardjournal.h"
#include "common/channelplan.h"
#include "common/warninglevel.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Collects the channels of a map in ascending order, since a std::map iterates its keys sorted; an
// Ambiguous result lists every risen channel this way.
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
    // The band goes into the result before any early return, so even an Impossible result names
    // its band.
    result_.band = band;
    // A check that cannot run is decided here and builds no baseline, so every later reading is
    // ignored because decided() is already true.
    if (!impossible.isEmpty()) {
        interrupted(impossible);
        return;
    }
    // Only channels below the warning level before switch-on can count as rising later. A channel
    // missing from the baseline never enters quietAtStart_, so it can never rise, and a claimed
    // channel missing from it makes the check Impossible at once.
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

// The first decision wins: a later interruption never overwrites a result. The reason is kept
// verbatim, and Text hands it back unchanged for Impossible.
void TransmitterCheck::interrupted(const QString& why) {
    if (decided())
        return;
    result_.state = State::Impossible;
    result_.channel = 0;
    result_.text = why;
}

// Each reading does one of three things: it ends the check (band change or window over), it counts
// towards the sweep time and a possible rise, or it marks its channel as read again after the
// first rise.
void TransmitterCheck::reading(int band, int channel, int level, double now) {
    if (decided())
        return;
    // A reading from another band makes the check Impossible, not Nothing, because the claimed
    // band was not watched for the whole window.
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
    // The gap is measured before this time is stored. Example: channel 61 read at 3.0 s and 3.4 s
    // gives a sweep of 0.4 s, and a later gap of 0.5 s raises it to 0.5 s; it never shrinks.
    lastRead_[channel] = now;
    // A rise is a channel that was quiet at the start and is now busy. Its highest level since
    // then is kept, and a new entry starts at 0, so the first busy level always replaces it.
    if (quietAtStart_.count(channel) && IsBusy(level, warningLevel_)) {
        int& highest = risen_[channel];
        highest = std::max(highest, level);
        // What rises with it is seen within one sweep of the band from here.
        if (!collecting_) {
            // The first rise starts collecting. It records the time and marks every channel that
            // has a slot in the band as unread, so the decision waits until each one has been read
            // again after it.
            collecting_ = true;
            risenAt_ = now;
            for (int slot = ChannelPlan::firstSlot(band_); slot <= ChannelPlan::lastSlot(band_);
                 ++slot) {
                if (const std::optional<int> at = ChannelPlan::channelOfSlot(band_, slot))
                    unread_.insert(*at);
            }
        }
    }
    // This erase comes after the fill, so the channel that just rose already counts as read.
    // Before any rise unread_ is empty and the erase does nothing.
    unread_.erase(channel);
    // The decision is checked after every reading, so it can come before the window ends.
    if (swept(now))
        decide();
}

// Always false before the first rise. After it, the sweep is done once every channel has been read
// again, or once one sweep time has passed since the rise. Example: a rise at 5.0 s with a sweep
// of 0.4 s is done by 5.4 s even if some slot never reports. While no channel has been read twice
// the sweep time is 0, and only the unread set can end the sweep.
bool TransmitterCheck::swept(double now) const {
    if (!collecting_)
        return false;
    return unread_.empty() || (sweepSeconds_ > 0.0 && now >= risenAt_ + sweepSeconds_);
}

// Lets the window run out, or a sweep finish, when no further reading arrives. The guard leaves a
// result that is already decided untouched.
void TransmitterCheck::tick(double now) {
    if (!decided() && (now >= endsAt() || swept(now)))
        decide();
}

// Figures count only once the check has found the transmitter on its claimed channel. For any
// other state they are dropped.
void TransmitterCheck::measured(const TransmitterFigures& figures) {
    if (result_.state == State::Confirmed || result_.state == State::Wide)
        Measured(result_, figures, channel_);
}

// Shared by a live check and by CheckFromWord, so a journal line read back is judged exactly as it
// was when it was written.
void TransmitterCheck::Measured(Result& result, const TransmitterFigures& figures, int claimed) {
    if (result.state != State::Confirmed && result.state != State::Wide)
        return;
    // In whole hertz, as the journal keeps them: judged again when read back, they come to
    // the same.
    result.figures = figures;
    // The figures are tied to the claimed channel whatever channel they arrived with.
    result.figures->channel = claimed;
    result.figures->offsetHz = std::round(figures.offsetHz);
    result.figures->deviationHz = std::round(figures.deviationHz);
    result.figures->bandwidthHz = std::round(figures.bandwidthHz);
    // The rounded figures are judged. Offset overrides everything and drops the neighbour list.
    // Wide from the figures keeps any neighbours the scan found. Confirmed leaves the scan's
    // state, so a Wide from spill stays Wide.
    switch (JudgeFigures(*result.figures).state) {
        case FigureVerdict::State::Offset:
            // A crystal off its channel's centre comes first: the spill beside it follows it.
            result.state = State::Offset;
            result.also.clear();
            break;
        case FigureVerdict::State::Wide:
            result.state = State::Wide;
            break;
        case FigureVerdict::State::Confirmed:
            break;
    }
    // The text is made again, because the state, the list and the figures may all have changed.
    result.text = Text(result, claimed);
}

// On equal levels, max_element returns the first maximum, which is the lowest channel number.
void TransmitterCheck::decide() {
    const auto strongest =
        std::max_element(risen_.begin(), risen_.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    if (strongest == risen_.end()) {
        // Nothing rose in the window, so the channel stays 0.
        result_.state = State::Nothing;
    } else {
        // Where it sends: the claimed channel unless a neighbour is stronger; the rest must be
        // that channel's neighbours (its spill), else two transmitters came at once.
        const auto own = risen_.find(channel_);
        // The claimed channel also wins a tie. Example: claimed 63 rose to 80 and 64 rose to 80,
        // so the centre is 63 and 64 is its spill.
        const int centre =
            own != risen_.end() && own->second >= strongest->second ? channel_ : strongest->first;
        std::vector<int> spill;
        bool together = false;
        // Every other risen channel must sit directly beside the centre. A single one further away
        // marks two transmitters switched on together.
        for (const auto& [at, level] : risen_) {
            if (at == centre)
                continue;
            if (neighbours(at, centre))
                spill.push_back(at);
            else
                together = true;
        }
        // An ambiguous result names every channel that rose, the centre included.
        if (together) {
            result_.state = State::Ambiguous;
            result_.also = Keys(risen_);
        } else if (centre != channel_) {
            // The spill around a wrong centre is not reported; only the channel it really sends on
            // is. Example: claimed 63, only 65 rose, so the result is Wrong on 65.
            result_.state = State::Wrong;
            result_.channel = centre;
        } else {
            result_.channel = channel_;
            // Spill on a claim registered as wide still counts as Confirmed. Without that
            // registration, the spill makes the result Wide and lists the neighbours.
            result_.state = spill.empty() || wide_ ? State::Confirmed : State::Wide;
            if (result_.state == State::Wide)
                result_.also = spill;
        }
    }
    result_.text = Text(result_, channel_);
}

// Static, so the same text comes from a live result and from one read back from the journal. The
// figures are judged again here against the claimed channel.
QString TransmitterCheck::Text(const Result& result, int claimed) {
    const QString channel = BoardChannelText(result.band, claimed);
    std::optional<FigureVerdict> verdict;
    if (result.figures) {
        TransmitterFigures figures = *result.figures;
        figures.channel = claimed;
        verdict = JudgeFigures(figures);
    }
    // With an SDR's figures: "Geprüft: Dein Sender sendet auf 35 MHz Kanal 75 – bestätigt,
    // 0,2 kHz über der Mitte, 5,5 kHz breit."
    const QString confirmed =
        verdict && verdict->state == FigureVerdict::State::Confirmed
            ? QStringLiteral("Geprüft: Dein Sender sendet auf %1 – %2.").arg(channel, verdict->text)
            : QStringLiteral("Geprüft: Dein Sender sendet auf %1.").arg(channel);
    // The confirmed sentence carries the figures' verdict only when they judge as Confirmed. Wide
    // builds on that sentence.
    switch (result.state) {
        case State::Running:
            return QString();
        case State::Confirmed:
            return confirmed;
        case State::Wide: {
            QString text = confirmed;
            // The figures' verdict and the neighbour list may both be added. An SDR-only Wide has
            // an empty list and adds just the verdict.
            if (verdict && verdict->state == FigureVerdict::State::Wide)
                text += u' ' + verdict->text;
            if (!result.also.empty())
                text += QStringLiteral(
                            " Dein Sender strahlt auch auf %1 – bitte breit anmelden (20 kHz).")
                            .arg(ChannelListText(result.also));
            return text;
        }
        case State::Offset:
            // Offset comes only from Measured, which stores figures, so the verdict text is there.
            // Without figures the text is empty.
            return verdict ? verdict->text : QString();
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
        // The reason given to interrupted or to the constructor.
        case State::Impossible:
            return result.text;
    }
    // Reached only if the state holds a value outside the enumerators.
    return QString();
}

namespace {

// The figures as the journal keeps them: "Ablage +215 Hz, Hub 2480 Hz, Breite 5490 Hz".
QString FiguresWord(const TransmitterFigures& f) {
    // The sign is always written, with "+" for zero. Example: -215.4 Hz rounds to -215 and is
    // written "Ablage -215 Hz".
    const long offset = std::lround(f.offsetHz);
    return QStringLiteral("Ablage %1%2 Hz, Hub %3 Hz, Breite %4 Hz")
        .arg(QChar(offset < 0 ? u'-' : u'+'))
        .arg(std::labs(offset))
        .arg(std::lround(f.deviationHz))
        .arg(std::lround(f.bandwidthHz));
}

}  // namespace

// Only Confirmed, Wide and Offset leave the switch by break, so only they carry the figures in
// brackets. Every other state returns its word without figures, and Running and Impossible return
// an empty word.
QString CheckWord(const TransmitterCheck::Result& result) {
    using State = TransmitterCheck::State;
    QString word;
    switch (result.state) {
        case State::Confirmed:
            word = QStringLiteral("bestätigt");
            break;
        case State::Wide:
            word = result.also.empty()
                       ? QStringLiteral("zu breit")
                       : QStringLiteral("strahlt auch auf ") + ChannelListText(result.also);
            break;
        case State::Offset:
            word = QStringLiteral("neben der Mitte");
            break;
        case State::Wrong:
            return QStringLiteral("sendet auf %1").arg(result.channel);
        case State::Ambiguous:
            return QStringLiteral("nicht eindeutig: ") + ChannelListText(result.also);
        case State::Nothing:
            return QStringLiteral("kein Signal");
        case State::Running:
        case State::Impossible:
            return QString();
    }
    if (result.figures)
        word += QStringLiteral(" (") + FiguresWord(*result.figures) + u')';
    return word;
}

// Every check that fails returns false and leaves *result as it was. Only a fully accepted line is
// written out.
bool CheckFromWord(const QString& text, int band, int claimed, TransmitterCheck::Result* result) {
    using State = TransmitterCheck::State;
    TransmitterCheck::Result read;
    read.band = band;
    // An SDR's figures after the word; the word before them is the one the check came to
    // before they were judged ("neben der Mitte" and "zu breit" are said only with them).
    static const QRegularExpression measured(QStringLiteral(
        "^(.+) \\(Ablage ([+-]\\d{1,6}) Hz, Hub (\\d{1,6}) Hz, Breite (\\d{1,6}) Hz\\)$"));
    // The figures part is optional. Without it the whole text is taken as the word.
    const QRegularExpressionMatch figuresMatch = measured.match(text);
    std::optional<TransmitterFigures> figures;
    QString word = text;
    if (figuresMatch.hasMatch()) {
        figures.emplace();
        figures->channel = claimed;
        figures->offsetHz = figuresMatch.captured(2).toDouble();
        figures->deviationHz = figuresMatch.captured(3).toDouble();
        figures->bandwidthHz = figuresMatch.captured(4).toDouble();
        word = figuresMatch.captured(1);
        // These two words are said only after the figures were judged. The word before judging was
        // Confirmed, and Measured below derives Offset or Wide again from the figures.
        if (word == u"neben der Mitte" || word == u"zu breit")
            word = QStringLiteral("bestätigt");
    }
    static const QRegularExpression form(QStringLiteral(
        "^(?:(bestätigt)|(kein Signal)|sendet auf (\\d{1,3})|(strahlt auch auf|nicht eindeutig:) "
        "(\\d{1,3})(?:, (\\d{1,3}))*(?: und (\\d{1,3}))?)$"));
    const QRegularExpressionMatch m = form.match(word);
    if (!m.hasMatch())
        return false;
    // A channel counts as on the band when the band's plan gives it a slot.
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
        // A Wrong line naming the claimed channel itself, or a channel the band does not have, is
        // refused.
        if (!onBand(read.channel) || read.channel == claimed)
            return false;
    } else {
        // The list again, every number of it (a repeated group keeps only its last).
        const QString list = word.mid(m.capturedStart(5));
        // The list is cut at ", " and " und ", so "63, 64 und 65" gives three numbers.
        for (const QString& part : list.split(QRegularExpression(QStringLiteral(", | und ")))) {
            const int channel = part.toInt();
            // A channel off the band, or the same channel twice, makes the line invalid.
            if (!onBand(channel) || std::count(read.also.begin(), read.also.end(), channel))
                return false;
            read.also.push_back(channel);
        }
        // Only "strahlt auch auf" starts with 's', so this branch is Wide. Every listed channel
        // must lie one step from the claimed one.
        if (m.captured(4).startsWith(u's')) {
            read.state = State::Wide;
            read.channel = claimed;
            for (int channel : read.also) {
                if (channel - claimed != 1 && claimed - channel != 1)
                    return false;
            }
        } else {
            read.state = State::Ambiguous;
            // One channel alone cannot be ambiguous.
            if (read.also.size() < 2)
                return false;
        }
    }
    if (figures) {
        // Judged again, they must come to the word written.
        TransmitterCheck::Measured(read, *figures, claimed);
        if (!read.figures || CheckWord(read) != text)
            return false;
    }
    // The pilot's text is rebuilt from the parsed result rather than stored.
    read.text = TransmitterCheck::Text(read, claimed);
    *result = read;
    return true;
}
