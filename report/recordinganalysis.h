// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/protocolreader.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <tuple>
#include <vector>

class QIODevice;

// A whole recording at a glance: for every channel how long it was observed and busy, how strong
// it got and how often it reached the warning level, and for the recording its span, band
// changes and reception losses. One definition behind every output (the report command's text,
// CSV, HTML and picture, and the viewer's overview).
//
// Times are whole seconds since midnight of the recording's first day: a line's time is its
// first 8 characters (HH:MM:SS); a time earlier than the line before lies on the next day; a
// line whose time cannot be read keeps the clock where it was.
//
// Nothing is observed across a gap: a band line on its own (a band change writes two in a row)
// begins a recording again, and the time since the line before it is not observed; a reception
// loss is not observed until reception is back, or until the file's last line.
namespace Protokoll {

// A stretch of time in which a channel's state stayed the same. Kept small: a long noisy day
// has about one per reading.
struct LevelStretch {
    qint32 from = 0;
    qint32 to = 0;
    qint16 level = 0;
    bool observed = false;  // its band was current and reception not lost
};

// A stretch in which a channel was busy without a break, and the highest level it reached.
struct BusyStretch {
    qint64 from = 0;
    qint64 to = 0;
    int peakLevel = 0;
};

struct ChannelFigures {
    int band = 0;     // Band::Mhz35 or Band::Mhz40
    int slot = 0;     // its place on the chart
    int channel = 0;  // the number the chart shows
    qint64 observedSeconds = 0;
    qint64 busySeconds = 0;
    int peakLevel = 0;
    int warnings = 0;  // readings that reached the warning level from below
    std::optional<qint64> firstBusyStart;
    std::optional<qint64> lastBusyEnd;
    // Observed and not observed, with the level, in time order; only stretches of length > 0.
    // Without the levels over time (RecordingAnalysis::levelsKept), a stretch lasts while the
    // channel stays observed or not and busy or not, at one of its levels.
    std::vector<LevelStretch> stretches;
    // Every busy stretch, in time order.
    std::vector<BusyStretch> busyStretches;
    // With the board's journal: who held the channel, when, and its busy time while nobody did.
    QStringList pilots;
    std::vector<std::pair<qint64, qint64>> heldStretches;
    qint64 unclaimedBusySeconds = 0;
    // Busy time while the channel was probably an intermodulation product of channels busy at
    // the same moment and no transmitter of its own: nobody held it, and it was weaker than
    // each of the real transmitters that make it by a margin and rose no earlier than they.
    qint64 productBusySeconds = 0;

    // Busy time in percent of observed time (0 when never observed).
    double busyPercent() const;
};

struct RecordingAnalysis {
    int warnLevel = 0;
    // The channels' stretches keep every level; else the product time was counted as the lines
    // were read (with the board's claims given then) and stays as it is.
    bool levelsKept = true;
    int lineCount = 0;
    // Lines that say something (band, reception or reading), and lines with text that says
    // nothing the replay can take (passed over, as the replay does).
    int linesRead = 0;
    int linesPassedOver = 0;
    std::optional<qint64> firstTime;  // the first readable line time
    std::optional<qint64> lastTime;   // the last line's time
    qint64 lengthSeconds() const;
    bool boardRead = false;  // the frequency board's journal was read for it
    // With the board's journal: each claim on its own channel with its pilot and the time it
    // was held within the recording, and how many alarms the board raised.
    struct HeldClaim {
        QString pilot;
        int band = 0;
        int channel = 0;
        qint64 from = 0;
        qint64 to = 0;
    };
    std::vector<HeldClaim> claims;
    // Each transmitter check the board decided, with its word as the journal keeps it
    // ("bestätigt", "sendet auf 63", …).
    struct TransmitterChecked {
        QString pilot;
        int band = 0;
        int channel = 0;
        qint64 time = 0;
        QString result;
    };
    std::vector<TransmitterChecked> checks;
    int alarms = 0;
    int bandChanges = 0;
    // Times earlier than the line before by less than twelve hours: the clock was set back
    // (summer time ends, the clock corrected), not a new day. No time is counted across a step:
    // the analysis's clock stands still, and later times are this much ahead of the file's.
    int clockSteps = 0;
    qint64 clockStepSeconds = 0;
    std::optional<std::pair<qint64, qint64>> firstClockStep;  // from, to (times of day)
    int receptionLosses = 0;
    qint64 lostSeconds = 0;
    std::vector<std::pair<qint64, qint64>> lostStretches;
    // The same by the band its receiver was on: a loss leaves that band unknown, not the other
    // one another receiver watched meanwhile.
    struct LostOnBand {
        qint64 from = 0;
        qint64 to = 0;
        int band = 0;
        bool operator<(const LostOnBand& o) const {
            return std::tie(from, to, band) < std::tie(o.from, o.to, o.band);
        }
    };
    std::vector<LostOnBand> lostOnBand;
    // Every channel of a band that was current at some time, by band and then slot (chart order);
    // `observed()` tells those the table lists.
    std::vector<ChannelFigures> channels;
    // Each line's time (the clock after the line; -1 before the first readable time); kept
    // only when asked for.
    std::vector<qint64> lineTimes;

    std::vector<const ChannelFigures*> observed() const;
    // The last line whose time is at or before `time` (the first line when none is).
    int lineAt(qint64 time) const;
};

class LineStore;

// Counts each channel's `productBusySeconds` anew from its stretches and, once the board's
// journal is applied, its held stretches (a claimed channel is a transmitter). Only where the
// levels were kept.
void CountProductTime(RecordingAnalysis& analysis);

// A channel held on the board from `from` to `to`, in the analysis's seconds.
struct HeldTime {
    int band = 0;
    int channel = 0;
    qint64 from = 0;
    qint64 to = 0;
};

// Analyses protocol lines one after another, as they are read, the way the replay interprets
// them; memory grows with the changes of the channels, not with the number of lines.
// `warnLevel`: a channel at or above it is busy.
class RecordingAnalyser {
public:
    // Without `keepLevels` a channel's stretches tell only observed from not observed and busy
    // from quiet, and the product time is counted as the lines come, with the board's claims
    // `held`: memory no longer grows with the lines, for a season of days and the reports'
    // tables.
    explicit RecordingAnalyser(int warnLevel, bool keepLineTimes = false, bool keepLevels = true,
                               const std::vector<HeldTime>& held = {});
    ~RecordingAnalyser();
    RecordingAnalyser(const RecordingAnalyser&) = delete;
    RecordingAnalyser& operator=(const RecordingAnalyser&) = delete;

    // The next line (a record as read, header excluded), as Windows-1252 bytes or as text.
    void add(QByteArrayView line);
    void add(const QString& line);
    // The next lines when they are readings already read (RecordSink::readings).
    void addReadings(const PlainReading* readings, qsizetype count);
    // The figures of every line added; the analyser is spent afterwards.
    RecordingAnalysis finish();

private:
    struct State;
    State* d_;
};

// Analyses protocol lines (as ReadProtokoll gives them, header excluded), line times kept.
RecordingAnalysis AnalyseRecording(const QStringList& lines, int warnLevel);
// Lines `first` to `last` of a store, line times kept (index 0 of them is line `first`).
RecordingAnalysis AnalyseRecording(const LineStore& lines, qsizetype first, qsizetype last,
                                   int warnLevel);
// A whole protocol file read from `device` (the header checked), without keeping its lines.
RecordingAnalysis AnalyseProtokoll(QIODevice& device, int warnLevel, ScanOutcome* outcome,
                                   bool keepLevels = true, const std::vector<HeldTime>& held = {});

// The recordings of one day by a station's receivers as one: per band a channel is observed
// while any receiver watched its band and busy while any saw it busy, at the highest level any
// read; counts of lines, band changes and losses are summed, the span is the widest. Line
// times are the first recording's. The journal is applied to the result, not to the parts.
RecordingAnalysis CombineReceivers(std::vector<RecordingAnalysis> parts);

// A day file read from `device` (its name `path`) with the day files the station's other
// receivers wrote beside it (Report::DayFileSiblings), combined, and the board's journal
// `journalPath` (none when empty) applied; `read` is the named file's outcome, `files` every
// file taken, `troubles` why a sibling was passed over, `journalUnreadable` that the journal
// could not be read. Receivers are combined by their levels over time, so these are kept for
// a day of several files.
struct DayRecording {
    RecordingAnalysis analysis;
    ScanOutcome read;
    QStringList files;
    QStringList troubles;
    bool journalUnreadable = false;
};
DayRecording AnalyseDayRecording(QIODevice& device, const QString& path, int warnLevel,
                                 bool keepLevels, const QString& journalPath = QString());

// The field as a whole over a recording (one receiver's, or a day's receivers combined): when it
// was watched (any band, any receiver) and when any channel was busy, each second counted once,
// however many bands, receivers or channels were at it.
struct FieldTime {
    std::vector<std::pair<qint64, qint64>> watched;  // in time order, apart from each other
    qint64 watchedSeconds = 0;
    qint64 busySeconds = 0;
};
FieldTime FieldTimeOf(const RecordingAnalysis& analysis);
// Stretches (from, to) as one: in time order, those that touch or overlap joined.
std::vector<std::pair<qint64, qint64>> Joined(std::vector<std::pair<qint64, qint64>> stretches);
qint64 SecondsOf(const std::vector<std::pair<qint64, qint64>>& stretches);

// "HH:MM:SS" of a time's time of day.
QString TimeOfDayText(qint64 seconds);
// "H:MM:SS" of a duration.
QString DurationText(qint64 seconds);

}  // namespace Protokoll
