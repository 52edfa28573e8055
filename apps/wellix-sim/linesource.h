// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QMap>

// What the simulated receiver sends, one line after the other, without any device or clock:
// it steps through the slots of its band ("S:ss ll" or "T:ss ll", raw position and level in
// hex), busy channels at their levels and the others at a noise level of 0..noise, or random
// bytes in place of lines. The same seed gives the same lines.
class LineSource {
public:
    // `intermod` above 0: the third-order products of the busy channels (2a-b, a+b-c within
    // 5 kHz of a channel) are sent at this level, as a receiver near those transmitters hears
    // them.
    LineSource(int band, QMap<int, int> busy, int noise, int intermod = 0);

    int band() const { return band_; }
    // A new band starts at its first slot.
    void setBand(int band);
    void setBusy(int channel, int level) { busy_[channel] = level; }
    // A wide transmitter: its channel at `level`, its neighbours at two thirds of it (a
    // transmitter that needs 20 kHz spacing).
    void setWide(int channel, int level);
    // Quiet again, with a wide transmitter's neighbours.
    void setQuiet(int channel);
    void setIntermod(int level) { intermod_ = level; }

    QByteArray nextLine();
    // `size` random bytes, for a line that has gone wrong.
    QByteArray garbage(int size);

private:
    unsigned nextRandom();
    bool isProduct(int channel) const;

    int band_;
    QMap<int, int> busy_;  // channel number -> level as sent
    QMap<int, int> wide_;  // a wide transmitter's channel -> its band
    int noise_;
    int intermod_;
    int stepIndex_ = 0;
    unsigned noiseState_ = 12345;
};
