#pragma once

#include <QDate>
#include <QString>

#include <functional>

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
};

// Records significant readings, band changes and reception changes into the protocol file.
// Lines wait in the state's ProtokollBuffer and are appended in batches, so the file is open
// only while a batch is written.
class ProtokollRecorder {
public:
    // The buffer's last usable entry; lines never go beyond it.
    static constexpr int kBufferLast = 61;
    // A reading's flush writes the buffer once more than this many lines wait.
    static constexpr int kBatch = 50;
    // Unattended recording writes what waits this often, and tries again this long after a
    // failed write.
    static constexpr double kUnattendedWriteSeconds = 10.0;

    ProtokollRecorder(MonitorState& state, RecorderHost& host, EventSink& events,
                      const Clock& clock);

    bool isRecording() const;

    // "&Starten" with a chosen file: the waiting lines of a running recording go to its own
    // file first, then the new file gets its header and first band line.
    void start(const QString& path);
    // "&Starten" cancelled or failed.
    void startFailed();
    // "&Anhalten".
    void stop();

    // Records without pause and without anybody to answer an error box, into
    // FOLDER/YYYY-MM-DD.dat by the local date: a new file with header and band line each day,
    // a day's file that already holds lines continued without a second header. A write that
    // fails is said once (RecorderHost::writeFailed); the waiting lines are kept, at most
    // kBufferLast of them (later ones are dropped and counted), and tick() tries again.
    void startDaily(const QString& folder);
    // About once a second while recording daily: begins the next day's file after midnight and,
    // every kUnattendedWriteSeconds, writes what waits (or tries again after a failure).
    void tick();
    // The file a daily recording writes on that day.
    QString dayFile(const QDate& day) const;
    bool isWriteFailing() const { return failing_; }

    // A reading of a slot with a channel, before its level is stored.
    void SaveProtokoll(int level, int slot, int previous);
    // The modes of FlushProtokoll.
    enum Flush : int {
        Begin = 0,        // start the file: header and the first band line
        IfBatchFull = 1,  // write the buffer when more than kBatch lines wait
        All = 2,          // write every waiting line
    };
    void FlushProtokoll(int mode);
    // Adds a line to the buffer while recording; a full buffer is written first.
    void addLine(const QString& line);

private:
    bool writeBuffer();
    bool createFile();
    bool attempt(const std::function<bool(QString*)>& operation);
    bool retryUntilDone(const std::function<bool(QString*)>& operation);
    void dropRecording();
    void followDay();
    void compactBuffer();

    MonitorState& state_;
    RecorderHost& host_;
    EventSink& events_;
    const Clock& clock_;

    // Unattended (daily) recording.
    QString folder_;  // empty: recording as the window asks
    QDate day_;
    bool headerPending_ = false;  // the day's file still lacks its header
    bool failing_ = false;
    int dropped_ = 0;
    double nextWrite_ = 0.0;
};
