// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/session.h"

#include "common/beeper.h"
#include "common/channelplan.h"
#include "common/clock.h"
#include "common/pause.h"
#include "common/textforms.h"
#include "live/monitorstate.h"
#include "live/warnings.h"

namespace {

// Where a session reports before a window or console is attached: nowhere. A write error
// without anyone to ask is not retried.
class NoView : public MonitorView {
public:
    void chartInit() override {}
    void drawChannel(int, int, int) override {}
    void showNotice() override {}
    void setStatusText(const QString&) override {}
    void showReading(const QString&, const QString&) override {}
    void addEvent(const QString&) override {}
    void endStartPhase(bool) override {}
    void setProtokollLabel(const QString&) override {}
    void setStopEnabled(bool) override {}
    bool askRetry(const QString&) override { return false; }
};

NoView noView;

}  // namespace

MonitorSession::MonitorSession(MonitorState& state, MonitorView& view, const Clock& clock,
                               Beeper& beeper, QObject* parent)
    : MonitorSession(state, clock, beeper, parent) {
    view_ = &view;
}

MonitorSession::MonitorSession(MonitorState& state, const Clock& clock, Beeper& beeper,
                               QObject* parent)
    : QObject(parent),
      state_(state),
      view_(&noView),
      clock_(clock),
      beeper_(beeper),
      decoder_(state, *this, clock),
      recorder_(state, *this, *this, clock),
      watchdog_(state, *this, *this, recorder_, clock),
      pause_(&Pause) {
    // Each reading: the chart, the recorder, the warning check, in this order.
    decoder_.addConsumer(
        [this](const Reading& r) { view_->drawChannel(r.slot, r.level, r.previous); });
    decoder_.addConsumer(
        [this](const Reading& r) { recorder_.SaveProtokoll(r.level, r.slot, r.previous); });
    decoder_.addConsumer([this](const Reading& r) {
        WarningCheck(state_, *this, clock_, r.slot, r.level, r.previous);
    });
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(500);
    connect(&Timer1, &QTimer::timeout, this, [this] {
        watchdog_.tick();
        recorder_.tick();
    });
    Timer1.start();
}

void MonitorSession::setView(MonitorView* view) {
    view_ = view ? view : &noView;
}

void MonitorSession::onData(const std::function<QByteArray()>& readWaiting) {
    // While the write-error box waits for an answer, what arrives stays in the port; the data
    // event that opened the box reads it once the box is closed.
    if (askingUser_)
        return;
    decoder_.onData(readWaiting);
    recorder_.dataCaughtUp();
}

void MonitorSession::feed(const QByteArray& bytes) {
    if (askingUser_)
        return;
    decoder_.feed(bytes);
    recorder_.dataCaughtUp();
}

void MonitorSession::takeSweep(int band, const std::vector<FrameDecoder::SlotLevel>& levels) {
    if (askingUser_)
        return;
    decoder_.takeSweep(band, levels);
    recorder_.dataCaughtUp();
}

void MonitorSession::samplesFlowing() {
    endStartPhase(false);
}

void MonitorSession::catchUpReception() {
    watchdog_.tick();
}

void MonitorSession::setWatchdogRunning(bool running) {
    if (running)
        Timer1.start();
    else
        Timer1.stop();
}

Reception MonitorSession::reception() const {
    if (state_.ReceptionState == ReceptionPhase::Waiting)
        return Reception::Waiting;
    if (state_.ReceptionState == ReceptionPhase::NoData)
        return Reception::NoData;
    // Until the watchdog's first tick after the start phase, lines are coming.
    return state_.ReportedStatus == ReportedReception::Disturbed ? Reception::Disturbed
                                                                 : Reception::Ok;
}

double MonitorSession::secondsSince(double monotonic) const {
    return clock_.monotonicSeconds() - monotonic;
}

void MonitorSession::sendToReceiver(const QByteArray& bytes) {
    if (send_)
        send_(bytes);
}

void MonitorSession::endStartPhase(bool bringToFront) {
    view_->endStartPhase(bringToFront);
    emit liveChanged();
}

void MonitorSession::chartInit() {
    view_->chartInit();
    emit liveChanged();
}

void MonitorSession::setWatchdogEnabled(bool enabled) {
    setWatchdogRunning(enabled);
}

void MonitorSession::setStatusText(const QString& text) {
    view_->setStatusText(text);
    // The watchdog sets the same text every 500 ms; only a change is news.
    if (text != statusText_) {
        statusText_ = text;
        emit liveChanged();
    }
}

void MonitorSession::showReading(const QString& levelText, const QString& timeText) {
    view_->showReading(levelText, timeText);
    lastReadingTime_ = timeText;
    BandSeen& seen = bandSeen_[state_.BandIndex == 1 ? 1 : 0];
    seen.time = timeText;
    seen.at = clock_.monotonicSeconds();
    // The decoder shows a reading once its level is in the level table.
    emit liveChanged();
}

void MonitorSession::addReadingListener(ReadingListener listener) {
    decoder_.addConsumer([listener = std::move(listener)](const Reading& r) {
        if (const std::optional<int> channel = ChannelPlan::channelOfSlot(r.band, r.slot))
            listener(r.band, *channel, r.level, r.previous);
    });
}

void MonitorSession::announce(const QString& text, bool alarm) {
    recentAnnounced_.prepend(text);
    recentAnnouncedTimes_.prepend(clock_.monotonicSeconds());
    if (recentAnnounced_.size() > kRecentEvents) {
        recentAnnounced_.removeLast();
        recentAnnouncedTimes_.removeLast();
    }
    addEvent(text);
    if (alarm && state_.BeepOn)
        beep();
}

void MonitorSession::recordBandChange(const QString& leftLine, const QString& enteredLine) {
    recorder_.bandChanged(leftLine, enteredLine);
}

void MonitorSession::receptionStarted() {
    recorder_.readingsStarted();
}

void MonitorSession::pause(double seconds) {
    pause_(seconds);
}

void MonitorSession::addEvent(const QString& text) {
    view_->addEvent(text);
    recentEvents_.prepend(text);
    recentEventTimes_.prepend(clock_.monotonicSeconds());
    if (recentEvents_.size() > kRecentEvents) {
        recentEvents_.removeLast();
        recentEventTimes_.removeLast();
    }
    emit liveChanged();
}

void MonitorSession::beep() {
    beeper_.beep();
}

void MonitorSession::setProtokollLabel(const QString& text) {
    view_->setProtokollLabel(text);
}

void MonitorSession::setStopEnabled(bool enabled) {
    view_->setStopEnabled(enabled);
}

// No line is read while the box is open, so the watchdog waits with it: the time the box
// stood open does not count as silence of the receiver, and no write starts inside this one.
bool MonitorSession::askRetry(const QString& message) {
    const bool watching = Timer1.isActive();
    Timer1.stop();
    askingUser_ = true;
    const double opened = clock_.monotonicSeconds();
    const bool retry = view_->askRetry(message);
    state_.LastFrameTime += clock_.monotonicSeconds() - opened;
    askingUser_ = false;
    if (watching)
        Timer1.start();
    return retry;
}

void MonitorSession::writeFailed(const QString& error) {
    view_->writeFailed(error);
}

void MonitorSession::writeResumed(int droppedLines) {
    view_->writeResumed(droppedLines);
}

void MonitorSession::clockSteppedBack(const QTime& from, const QTime& to) {
    view_->clockSteppedBack(from, to);
}

void MonitorSession::showNotice() {
    view_->showNotice();
    emit liveChanged();
}
