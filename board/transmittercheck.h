// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/carrierfigures.h"

#include <QString>

#include <map>
#include <optional>
#include <set>
#include <vector>

// The check of one claim's transmitter before it flies: which channel rises when the pilot
// switches it on. A wrong crystal (or one in the wrong transmitter, or a synthesizer one step
// off) sends on a channel somebody else may hold; the club's scanner sees every channel a few
// times a second and tells it in seconds. Pure: levels and seconds in, a result out. With an
// SDR the result carries what it measured of the transmitter (its offset from the channel's
// centre, deviation and width), and a crystal off the centre or a too wide transmitter is said.
class TransmitterCheck {
public:
    // Offset: it sends on its channel, but more than 2.0 kHz off the centre (an SDR's figures).
    enum class State { Running, Confirmed, Wrong, Wide, Ambiguous, Nothing, Impossible, Offset };
    struct Result {
        State state = State::Running;
        int band = 0;
        // Confirmed, Wide, Offset: the claimed channel; Wrong: where it really sends; else 0.
        int channel = 0;
        // Wide: the neighbours it sends on, too (empty: an SDR measured it too wide);
        // Ambiguous: every channel that rose.
        std::vector<int> also;
        // What an SDR measured of the transmitter on its channel (Confirmed, Wide, Offset).
        std::optional<TransmitterFigures> figures;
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
    // What an SDR measured of the transmitter once the check found it on its channel
    // (Confirmed or Wide): the figures are judged into the result (see Measured).
    void measured(const TransmitterFigures& figures);

    bool decided() const { return result_.state != State::Running; }
    const Result& result() const { return result_; }
    int band() const { return band_; }
    int channel() const { return channel_; }
    double endsAt() const { return started_ + kWindowSeconds; }

    // What the pilot is told of a result (a journal line read back, too).
    static QString Text(const Result& result, int claimed);
    // A result that found the transmitter on its claimed channel (Confirmed or Wide) with an
    // SDR's figures: more than 2.0 kHz off the centre is Offset, wider than 8 kHz is Wide,
    // otherwise the state stays; the text says the figures.
    static void Measured(Result& result, const TransmitterFigures& figures, int claimed);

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

// The journal's word for a result ("bestätigt", "sendet auf 63", …; with an SDR's figures
// "bestätigt (Ablage +215 Hz, Hub 2480 Hz, Breite 5490 Hz)", "neben der Mitte (…)", "zu
// breit (…)"), and back (nothing when a text is none of them or names a channel the band has not).
QString CheckWord(const TransmitterCheck::Result& result);
bool CheckFromWord(const QString& word, int band, int claimed, TransmitterCheck::Result* result);
