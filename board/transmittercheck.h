// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <map>
#include <set>
#include <vector>

// The check of one claim's transmitter before it flies: which channel rises when the pilot
// switches it on. A wrong crystal (or one in the wrong transmitter, or a synthesizer one step
// off) sends on a channel somebody else may hold; the club's scanner sees every channel a few
// times a second and tells it in seconds. Pure: levels and seconds in, a result out.
class TransmitterCheck {
public:
    enum class State { Running, Confirmed, Wrong, Wide, Ambiguous, Nothing, Impossible };
    struct Result {
        State state = State::Running;
        int band = 0;
        // Confirmed, Wide: the claimed channel; Wrong: where it really sends; else 0.
        int channel = 0;
        // Wide: the neighbours it sends on, too; Ambiguous: every channel that rose.
        std::vector<int> also;
        QString text;  // what the pilot is told
    };
    // How long the pilot has to switch on.
    static constexpr double kWindowSeconds = 20.0;

    // `baseline`: the band's levels before the pilot switches on, by channel (every channel of
    // the band). `impossible`: why the check cannot run now (the band not watched, no current
    // reception); the check is then decided at once.
    TransmitterCheck(int band, int channel, bool wide, int warningLevel,
                     const std::map<int, int>& baseline, double now,
                     const QString& impossible = QString());

    // A reading of the scanner while the check runs.
    void reading(int band, int channel, int level, double now);
    // Reception lost or the receiver's band changed while it runs: no result, the reason.
    void interrupted(const QString& why);
    // The time passes: the window ends without a signal, or with what rose so far.
    void tick(double now);

    bool decided() const { return result_.state != State::Running; }
    const Result& result() const { return result_; }
    int band() const { return band_; }
    int channel() const { return channel_; }
    double endsAt() const { return started_ + kWindowSeconds; }

    // What the pilot is told of a result (a journal line read back, too).
    static QString Text(const Result& result, int claimed);

private:
    bool neighbours(int a, int b) const { return a - b == 1 || b - a == 1; }
    void decide();
    // Whether what rose has had its sweep: every channel read again since, or (a receiver that
    // never reports some slot) one sweep's measured time gone by.
    bool swept(double now) const;

    int band_;
    int channel_;
    bool wide_;
    int warningLevel_;
    double started_;
    std::set<int> quietAtStart_;  // only these can rise
    std::map<int, int> risen_;    // channel -> highest level since it rose
    std::set<int> unread_;        // channels not read since the first rise
    bool collecting_ = false;
    double risenAt_ = 0.0;            // when the first channel rose
    std::map<int, double> lastRead_;  // channel -> when it was last read
    double sweepSeconds_ = 0.0;       // the longest time between two readings of one channel
    Result result_;
};

// The journal's word for a result ("bestätigt", "sendet auf 63", …), and back (nothing when a
// text is none of them or names a channel the band has not).
QString CheckWord(const TransmitterCheck::Result& result);
bool CheckFromWord(const QString& word, int band, int claimed, TransmitterCheck::Result* result);
