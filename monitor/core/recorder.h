#pragma once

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
    bool retryUntilDone(const std::function<bool(QString*)>& operation);
    void dropRecording();

    MonitorState& state_;
    RecorderHost& host_;
    EventSink& events_;
    const Clock& clock_;
};
