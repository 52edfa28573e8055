// SPDX-License-Identifier: GPL-3.0-or-later
#include "speech/announcer.h"

#include "common/clock.h"

#include <set>

Announcer::Announcer(Voice& voice, const Clock& clock, Log log, int repeatSeconds)
    : voice_(voice), clock_(clock), log_(std::move(log)), repeatSeconds_(repeatSeconds) {}

void Announcer::update(const std::vector<Announcement>& standing) {
    // Repeats and silence are timed on the monotonic clock; the time of day serves only for
    // display.
    const double now = clock_.monotonicSeconds();
    std::set<QString> keys;
    for (const Announcement& a : standing)
        keys.insert(a.key);
    for (auto it = lastSaid_.begin(); it != lastSaid_.end();)
        it = keys.count(it->first) ? std::next(it) : lastSaid_.erase(it);
    // The end of a silence is logged only when update runs, although silenced() already turns
    // false at that moment.
    if (silenceEnds_ && now >= *silenceEnds_) {
        silenceEnds_.reset();
        silenceEndsAt_ = QTime();
        log_(QStringLiteral("Ansage wieder an"));
    }
    for (const Announcement& a : standing) {
        // operator[] adds an entry even during silence; an alarm that came then has no last time
        // and is said as soon as the silence ends.
        std::optional<double>& last = lastSaid_[a.key];
        if (silenceEnds_)
            continue;
        // With repeatSeconds 30 and last 100, the alarm is due at 130 and not at 129.9; with 0 it
        // is never said again.
        const bool due = !last || (repeatSeconds_ > 0 && now - *last >= repeatSeconds_);
        if (!due)
            continue;
        last = now;
        voice_.say(a.spoken);
        log_(QStringLiteral("Ansage: ") + a.logged);
        said_.push_back(a.spoken);
        // Keeps at most kSaidKept texts; the 21st drops the oldest.
        if (said_.size() > kSaidKept)
            said_.erase(said_.begin());
    }
}

void Announcer::silence(const QString& by, int minutes) {
    // A new call restarts the silence from now; addSecs wraps past midnight for the displayed end.
    silenceEnds_ = clock_.monotonicSeconds() + minutes * 60.0;
    silenceEndsAt_ = clock_.timeOfDay().addSecs(minutes * 60);
    log_(QStringLiteral("Ansage stumm bis %1 (%2)")
             .arg(silenceEndsAt_.toString(QStringLiteral("HH:mm")), by));
}

void Announcer::endSilence(const QString& by) {
    if (!silenceEnds_)
        return;
    silenceEnds_.reset();
    silenceEndsAt_ = QTime();
    log_(QStringLiteral("Ansage wieder an (%1)").arg(by));
}

bool Announcer::silenced() const {
    return silenceEnds_ && clock_.monotonicSeconds() < *silenceEnds_;
}

QTime Announcer::silencedUntil() const {
    return silenced() ? silenceEndsAt_ : QTime();
}

void Announcer::voiceFailed(const QString& reason) {
    // Logs a failure once; repeated failures stay quiet until voiceWorks resets the flag.
    if (failureSaid_)
        return;
    failureSaid_ = true;
    log_(QStringLiteral("Ansage nicht möglich: %1; die Station läuft weiter").arg(reason));
}

void Announcer::voiceWorks() {
    if (failureSaid_)
        log_(QStringLiteral("Ansage wieder möglich"));
    failureSaid_ = false;
}
