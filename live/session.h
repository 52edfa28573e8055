// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "live/decoder.h"
#include "live/eventsink.h"
#include "live/recorder.h"
#include "live/watchdog.h"

#include <QObject>
#include <QStringList>
#include <QTime>
#include <QTimer>

#include <functional>

class Beeper;
class Clock;
struct MonitorState;

// What the monitor's session shows or asks of its window. The main window implements it; a
// monitor without a window implements it with nothing to draw.
class MonitorView {
public:
    virtual ~MonitorView() = default;
    virtual void chartInit() = 0;
    virtual void drawChannel(int slot, int level, int previous) = 0;
    // Replaces the chart by the "no current data" notice.
    virtual void showNotice() = 0;
    virtual void setStatusText(const QString& text) = 0;
    virtual void showReading(const QString& levelText, const QString& timeText) = 0;
    // Appends a line to the event list (at most 101 lines, the newest selected).
    virtual void addEvent(const QString& text) = 0;
    // The receiver announced itself: the start dialog closes, the window is enabled.
    virtual void endStartPhase(bool bringToFront) = 0;
    virtual void setProtokollLabel(const QString& text) = 0;
    virtual void setStopEnabled(bool enabled) = 0;
    // The write-error box with this text; true for Retry, false for Cancel.
    virtual bool askRetry(const QString& message) = 0;
    // An unattended recording could not write (said once per outage), and writes again after
    // `droppedLines` lines were given up meanwhile.
    virtual void writeFailed(const QString& /*error*/) {}
    virtual void writeResumed(int /*droppedLines*/) {}
    // The clock went back while recording (said where someone reads it).
    virtual void clockSteppedBack(const QTime& /*from*/, const QTime& /*to*/) {}
};

// Reception as the status shows it: waiting for the receiver, lines coming, lines missing for
// more than 3 seconds, or missing so long that the chart gave way to the notice.
enum class Reception { Waiting, Ok, Disturbed, NoData };

// One run of the monitor's logic: it owns the frame decoder, the warning check, the recorder and
// the reception watchdog with its 500 ms timer, routes every reading to them, to the level
// table and to the view, and tells listeners of every change of the live band.
class MonitorSession : public QObject,
                       private DecoderHost,
                       private EventSink,
                       private RecorderHost,
                       private WatchdogHost {
    Q_OBJECT
public:
    // Event lines a listener can ask for, newest first.
    static constexpr int kRecentEvents = 20;

    MonitorSession(MonitorState& state, MonitorView& view, const Clock& clock, Beeper& beeper,
                   QObject* parent = nullptr);
    // A session that shows nothing until a view is attached.
    MonitorSession(MonitorState& state, const Clock& clock, Beeper& beeper,
                   QObject* parent = nullptr);

    // The window or console that shows what the session reports; null: none.
    void setView(MonitorView* view);

    // Where the reply to the receiver's greeting goes (the serial port).
    void setSender(std::function<void(const QByteArray&)> send) { send_ = std::move(send); }
    // How the decoder waits during a band change (events go on being handled); tests replace it.
    void setPause(std::function<void(double)> pause) { pause_ = std::move(pause); }

    // The data event: `readWaiting` hands over the characters that have arrived so far.
    void onData(const std::function<QByteArray()>& readWaiting);
    void feed(const QByteArray& bytes);
    // An SDR's sweep of a band: its levels enter where the decoder's readings enter.
    void takeSweep(int band, const std::vector<FrameDecoder::SlotLevel>& levels);
    // An SDR's samples flow: that is its greeting (the start dialog closes as for "<").
    void samplesFlowing();

    // The watchdog's timer; the window stops it while its modal dialogs are open.
    QTimer* watchdogTimer() { return &Timer1; }
    void setWatchdogRunning(bool running);

    const MonitorState& state() const { return state_; }
    FrameDecoder& decoder() { return decoder_; }
    ProtokollRecorder& recorder() { return recorder_; }
    // The watchdog looks at once (it stands still while the save dialog is open), so a recording
    // begun now takes reception as it stands, not as it stood when the dialog opened.
    void catchUpReception();
    ReceptionWatchdog& watchdog() { return watchdog_; }

    Reception reception() const;
    // The time of the last reading (hh:mm:ss), empty before the first.
    QString lastReadingTime() const { return lastReadingTime_; }
    // When a band last had a reading: its time of day (empty: never) and how many seconds ago.
    struct BandSeen {
        QString time;
        double at = 0.0;  // monotonic seconds
    };
    const BandSeen& bandSeen(int band) const { return bandSeen_[band == 1 ? 1 : 0]; }
    double secondsSince(double monotonic) const;
    QStringList recentEvents() const { return recentEvents_; }
    // When each of them came (monotonic seconds), in the same order.
    const QList<double>& recentEventTimes() const { return recentEventTimes_; }
    // The newest lines of the program's own (announce(): the board's claims, releases and
    // alarms, the receivers), kept apart as well, so that a band's many reading lines cannot
    // push them out of what a listener is shown; newest first, with their times.
    const QStringList& recentAnnounced() const { return recentAnnounced_; }
    const QList<double>& recentAnnouncedTimes() const { return recentAnnouncedTimes_; }

    // Who hears every reading after the chart, the recorder and the warning check (the
    // frequency board, when it is on): the band, the channel, its level and the level before.
    // Each listener added hears every reading; none replaces another.
    using ReadingListener = std::function<void(int band, int channel, int level, int previous)>;
    void addReadingListener(ReadingListener listener);
    // A line of the program's own for the event list (and the pages' list); an alarm beeps
    // when the user wants the beep.
    void announce(const QString& text, bool alarm = false);

signals:
    // The live band changed: a reading, a band change, the reception state or the event list.
    void liveChanged();

private:
    // DecoderHost
    void sendToReceiver(const QByteArray& bytes) override;
    void endStartPhase(bool bringToFront) override;
    void chartInit() override;
    void setWatchdogEnabled(bool enabled) override;
    void setStatusText(const QString& text) override;
    void showReading(const QString& levelText, const QString& timeText) override;
    void recordBandChange(const QString& leftLine, const QString& enteredLine) override;
    void receptionStarted() override;
    void pause(double seconds) override;
    // EventSink
    void addEvent(const QString& text) override;
    void beep() override;
    // RecorderHost
    void setProtokollLabel(const QString& text) override;
    void setStopEnabled(bool enabled) override;
    bool askRetry(const QString& message) override;
    void writeFailed(const QString& error) override;
    void writeResumed(int droppedLines) override;
    void clockSteppedBack(const QTime& from, const QTime& to) override;
    // WatchdogHost
    void showNotice() override;

    MonitorState& state_;
    MonitorView* view_;
    const Clock& clock_;
    Beeper& beeper_;
    FrameDecoder decoder_;
    ProtokollRecorder recorder_;
    ReceptionWatchdog watchdog_;
    QTimer Timer1;
    std::function<void(const QByteArray&)> send_;
    std::function<void(double)> pause_;
    QString statusText_;
    QString lastReadingTime_;
    BandSeen bandSeen_[2];
    QStringList recentEvents_;
    QList<double> recentEventTimes_;
    QStringList recentAnnounced_;
    QList<double> recentAnnouncedTimes_;
    bool askingUser_ = false;  // the write-error box is open
};
