// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/chartstate.h"
#include "live/monitorstate.h"
#include "live/recordqueue.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

#include <array>
#include <functional>
#include <optional>

class Clock;
class EventSink;
struct MonitorState;

// What the recorder shows or asks of the window.
class RecorderHost {
public:
    virtual ~RecorderHost() = default;
    virtual void setProtokollLabel(const QString& text) = 0;
    virtual void setStopEnabled(bool enabled) = 0;
    // Shows the write-error box with this text; true for Retry, false for Cancel.
    virtual bool askRetry(const QString& message) = 0;
    // Unattended recording only: writing failed (said once per outage), and writing works again
    // after `droppedLines` lines had to be given up meanwhile.
    virtual void writeFailed(const QString& /*error*/) {}
    virtual void writeResumed(int /*droppedLines*/) {}
    // The clock went back by less than twelve hours while recording (summer time ends, the
    // clock corrected): the file's times go back there too, which its readers take as no time.
    virtual void clockSteppedBack(const QTime& /*from*/, const QTime& /*to*/) {}
};

// Records significant readings, band changes and reception changes into the protocol file.
// Lines wait in the state's ProtokollBuffer and are appended in batches, and at least every
// kWriteSeconds, so the file on disk is never far behind.
//
// The file is a true record of the band: whenever readings start to be recorded into a file
// (its beginning, a band first seen in it, reception back after a loss) and when a recording
// ends, every channel of the current band with a level above 0 gets a reading line with its
// level, so a transmitter that is steadily on appears from the first to the last second. The
// file's last time is the end of the recording whatever the band does: when the newest line on
// disk is kWriteSeconds old, what waits is written at once, and when nothing waits, the band's
// state (the lowest channel read since the last gap with its current level, 0 included; while
// reception is lost, the loss again); and a recording's end writes a line even when every level
// is 0. So a quiet band and steady transmitters are observed to the end, and a crash loses at
// most kWriteSeconds of the record.
//
// A reading is compared with the level the file holds for its channel (not with the reading
// before it), and one on the other side of the warning level than the file's is always written.
//
// A gap is a gap: after anything that stopped the record (a day's file continued after a
// restart, reception back after a loss, writing back after lines were lost) every channel's
// level read since the gap began, and otherwise its first reading, is recorded whenever it is
// not the level the file holds (every first reading, when that is not known), so no level the
// file held before the gap outlives it and no level from before the gap is written as new. Lines
// that could not be written are marked as a loss of reception from the first line lost to the
// moment writing works again; a recording that ends while reception is lost repeats the loss line
// with the time of its end.
class ProtokollRecorder {
public:
    // The buffer's last usable entry; lines never go beyond it.
    static constexpr int kBufferLast = RecordQueue::kLast;
    // A reading's flush writes the buffer once more than this many lines wait.
    static constexpr int kBatch = 50;
    // What waits is written this often at the latest; unattended recording also tries again
    // this long after a failed write.
    static constexpr double kWriteSeconds = 10.0;

    ProtokollRecorder(MonitorState& state, RecorderHost& host, EventSink& events,
                      const Clock& clock);

    bool isRecording() const;

    // "&Starten" with a chosen file: the waiting lines of a running recording go to its own
    // file first, then the new file gets its header, first band line and the band's levels.
    void start(const QString& path);
    // "&Starten" cancelled or failed.
    void startFailed();
    // "&Anhalten".
    void stop();
    // The program ends: the band's levels and every waiting line are written. Returns how many
    // lines could not be written (0 when everything is on disk).
    int finish();

    // Records without pause and without anybody to answer an error box, into
    // FOLDER/YYYY-MM-DD.dat by the local date: a new file with header and band line each day,
    // a day's file that already holds lines continued without a second header. Until the
    // receiver's first line says which band it is on, the band line waits, so a restart never
    // records a band change that did not happen. A write that fails is said once
    // (RecorderHost::writeFailed); the waiting lines are kept, at most kBufferLast of them
    // (later ones are dropped and counted), and tick() tries again.
    void startDaily(const QString& folder);
    // A further receiver's day files sort beside the first's: FOLDER/YYYY-MM-DD.2.dat for
    // suffix "2" (empty: the first receiver's YYYY-MM-DD.dat).
    void setDayFileSuffix(const QString& suffix) { daySuffix_ = suffix; }
    // Every watchdog tick: begins the next day's file after midnight (unattended) and every
    // kWriteSeconds writes what waits (or, unattended, tries again after a failure).
    void tick();
    // The file a daily recording writes on that day.
    QString dayFile(const QDate& day) const;
    bool isWriteFailing() const { return failing_; }

    // Readings are recorded: the receiver's first line.
    void readingsStarted();
    // Readings are recorded again: reception back after "Empfang gestört!" or "keine aktuellen
    // Daten!".
    void readingsResumed();
    // The data that waited while the write-error box was open has been read: readings are
    // recorded again from here (the gap the box made is marked as a loss in the file).
    void dataCaughtUp();
    // The watchdog reported "Empfang gestört!": readings from here on are news after the gap.
    void lossReported();
    // The receiver changed band: the band left, then the band entered.
    void bandChanged(const QString& leftLine, const QString& enteredLine);

    // A reading of a slot with a channel, before its level is stored.
    void SaveProtokoll(int level, int slot, int previous);
    // The modes of FlushProtokoll.
    enum Flush : int {
        Begin = 0,        // start the file: header and the first band line
        IfBatchFull = 1,  // write the buffer when more than kBatch lines wait
        All = 2,          // write every waiting line
    };
    void FlushProtokoll(int mode);
    // Adds a line to the buffer while recording; a full buffer is written first. False when the
    // line was not taken (no recording, or unattended writing fails and the buffer is full).
    bool addLine(const QString& line);

private:
    // What the file on disk says at its end, so a file that vanished can begin again with the
    // same band, levels and reception before the lines that wait.
    struct OnDisk {
        bool header = false;  // the file holds the header
        bool band = false;    // and a band line
        qint16 bandIndex = 0;
        std::array<qint16, kSlotsPerBand> levels{};  // of that band, as the file says them
        bool receptionLost = false;
        QTime time;
    };

    // Recording into day files (startDaily) rather than the file the user chose.
    bool daily() const { return !folder_.isEmpty(); }
    bool snapshotAllowed() const;
    bool receptionLost() const;
    // The recording ends (or its file does): the band's levels, or the loss repeated.
    void closeRecord();
    // The band line that begins readings in a file, then the reception and the band's levels.
    void writeStartLines();
    // The first reading of every channel after this is recorded whatever its difference: of one
    // band (a loss of reception while it is watched), or of both (a restart, lost lines, where
    // the file may hold levels of either band that are no longer true).
    void markGap(std::optional<int> band = std::nullopt);
    void addGapSnapshot(int band);
    // A reading line, and the level it leaves in the file; false when the line was not taken.
    bool addReading(int band, int slot, int channel, int level, const QTime& time);
    // Readings from here on are the first after a gap (of one band, or of both).
    void gapBegins(std::optional<int> band = std::nullopt);
    // Writing works again after lines were lost since `from`.
    void endWriteGap(const QTime& from);
    void sayBoxLoss();
    // A reading line for every channel of `band` whose level is not 0; how many were added.
    int addSnapshot(int band);
    // The band's state as it stands, in one line: the lowest channel of the current band read
    // since the last gap with its level (0 included), or the loss of reception said again.
    void addStateLine();
    // The file's newest line on disk is kWriteSeconds old (or the clock went back): what waits
    // is written at once, and when nothing does, the band's state.
    void keepFileCurrent();
    QByteArray snapshotBytes(const OnDisk& disk) const;
    void rememberDisk();
    bool writeBuffer();
    bool createFile();
    bool appendBatch(const QByteArray& batch, QString* error);
    bool attempt(const std::function<bool(QString*)>& operation);
    bool retryUntilDone(const std::function<bool(QString*)>& operation);
    void dropRecording();
    void followDay();

    MonitorState& state_;
    RecorderHost& host_;
    EventSink& events_;
    const Clock& clock_;
    RecordQueue queue_;
    // What a failed write does: the window asks the user (Retry until done, Cancel ends the
    // recording); unattended recording tries once, says so once per outage and tries again
    // later.
    enum class FailurePolicy { AskUser, TryLater };
    FailurePolicy policy_ = FailurePolicy::AskUser;

    OnDisk disk_;
    std::array<bool, kBands> bandInFile_{};  // the band's levels are in the file
    bool bandLinePending_ = false;           // the file's first band line waits for the receiver
    bool continuing_ = false;                // the file held lines of an earlier run
    qint16 fileBand_ = 0;                    // the band the file's last band line names
    // Per band and slot: the next reading is recorded whatever its difference.
    std::array<std::array<bool, kSlotsPerBand>, kBands> recordNext_{};
    // Per band and slot: read since the last gap began (the level table has it).
    std::array<std::array<bool, kSlotsPerBand>, kBands> readSinceGap_{};
    // Per band and slot: the level the file holds for the channel now (what its reader takes),
    // or kUnknown.
    static constexpr qint16 kUnknown = -1;
    std::array<std::array<qint16, kSlotsPerBand>, kBands> recorded_{};
    // Lines have been lost since this time (unattended writing failed with a full buffer).
    std::optional<QTime> writeGap_;
    // The write-error box was open from this time; readings are not recorded until the data
    // that waited meanwhile has been read.
    std::optional<QTime> boxGap_;
    std::optional<QTime> boxLoss_;  // the loss the box made, said with the next line
    bool catchingUp_ = false;
    double nextWrite_ = 0.0;
    QTime lastWrittenTime_;  // the time of the newest line on disk
    QTime lastTick_;         // the time of day at the last tick while recording

    // Unattended (daily) recording.
    QString folder_;  // the day files' folder; empty: recording into the file the user chose
    QString daySuffix_;
    QDate day_;
    bool failing_ = false;
    int dropped_ = 0;
};
