#include "recorder.h"

#include "channelplan.h"
#include "clock.h"
#include "cp1252.h"
#include "eventsink.h"
#include "monitorstate.h"
#include "protocolformat.h"
#include "textforms.h"

#include <QFile>

ProtokollRecorder::ProtokollRecorder(MonitorState& state, RecorderHost& host, EventSink& events,
                                     const Clock& clock)
    : state_(state), host_(host), events_(events), clock_(clock) {}

bool ProtokollRecorder::isRecording() const {
    return !state_.ProtokollFile.isEmpty();
}

void ProtokollRecorder::start(const QString& path) {
    if (isRecording())
        FlushProtokoll(Flush::All);
    state_.ProtokollFile = path;
    host_.setProtokollLabel(QLatin1Char(' ') + path);
    FlushProtokoll(Flush::Begin);
    host_.setStopEnabled(true);
}

void ProtokollRecorder::startFailed() {
    if (isRecording())
        FlushProtokoll(Flush::All);
    host_.setProtokollLabel(QStringLiteral(" keine Protokoll"));
    state_.ProtokollFile.clear();
    host_.setStopEnabled(false);
}

void ProtokollRecorder::stop() {
    if (isRecording())
        FlushProtokoll(Flush::All);
    host_.setProtokollLabel(QStringLiteral(" Protokoll angehalten"));
    state_.ProtokollFile.clear();
    host_.setStopEnabled(false);
}

void ProtokollRecorder::SaveProtokoll(int level, int slot, int previous) {
    if (!isRecording() || state_.ReceptionState != 1)
        return;
    const int difference = state_.SaveDifference;
    if (level > previous - difference && level < previous + difference)
        return;
    const int channel = ChannelPlan::channelOfSlot(state_.BandIndex, slot).value_or(0);
    const QTime now = clock_.timeOfDay();
    addLine(Protokoll::ReadingLine(now, channel, level));
    events_.addEvent(FixedTime(now) + QStringLiteral("  Kanal") + SignedForm(channel) +
                     QStringLiteral("  Pegel") + SignedForm(level));
    FlushProtokoll(Flush::IfBatchFull);
    if (!isRecording()) {
        host_.setProtokollLabel(QStringLiteral(" Protokoll abgebrochen!"));
        host_.setStopEnabled(false);
    }
}

void ProtokollRecorder::addLine(const QString& line) {
    if (!isRecording())
        return;
    if (state_.ProtokollCount >= kBufferLast) {
        FlushProtokoll(Flush::All);
        if (!isRecording())
            return;  // writing failed and the user gave up: the recording has ended
    }
    state_.ProtokollCount++;
    state_.ProtokollBuffer[state_.ProtokollCount] = line;
}

void ProtokollRecorder::FlushProtokoll(int mode) {
    if (!isRecording())
        return;
    if (mode == Flush::Begin) {
        const bool created = retryUntilDone([this](QString* error) {
            QFile file(state_.ProtokollFile);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
                file.write(ToCp1252(Protokoll::kHeader) + "\r\n") < 0) {
                *error = file.errorString();
                return false;
            }
            return true;
        });
        if (!created)
            return;
        state_.ProtokollCount = 1;
        state_.ProtokollBuffer[1] = Protokoll::BandLine(clock_.timeOfDay(), state_.BandIndex);
        return;
    }
    if ((mode == Flush::IfBatchFull && state_.ProtokollCount > kBatch) ||
        (mode == Flush::All && state_.ProtokollCount > 0))
        writeBuffer();
}

// Appends the waiting lines, oldest first, emptying each entry once it is on disk.
bool ProtokollRecorder::writeBuffer() {
    QFile file(state_.ProtokollFile);
    if (!retryUntilDone([&file](QString* error) {
            if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
                return true;
            *error = file.errorString();
            return false;
        }))
        return false;
    for (int i = 1; i <= state_.ProtokollCount; ++i) {
        QString& entry = state_.ProtokollBuffer[i];
        if (entry.isEmpty())
            continue;
        const QByteArray bytes = ToCp1252(entry) + "\r\n";
        if (!retryUntilDone([&file, &bytes](QString* error) {
                if (file.write(bytes) == bytes.size())
                    return true;
                *error = file.errorString();
                return false;
            }))
            return false;
        entry.clear();
    }
    state_.ProtokollCount = 0;
    return true;
}

// Runs a file operation until it succeeds or the user cancels in the error box; a cancel
// ends the recording.
bool ProtokollRecorder::retryUntilDone(const std::function<bool(QString*)>& operation) {
    for (;;) {
        QString error;
        if (operation(&error))
            return true;
        const QString message = error + QStringLiteral(
                                            "\r\nBitte beheben sie diesen Fehler\r\n"
                                            "oder brechen sie diese Aktion ab ?");
        if (!host_.askRetry(message)) {
            dropRecording();
            return false;
        }
    }
}

// After Cancel: the recording has ended, and its waiting lines must never reach a later file.
void ProtokollRecorder::dropRecording() {
    host_.setProtokollLabel(QStringLiteral(" keine Datenaufzeichnung"));
    state_.ProtokollFile.clear();
    for (QString& entry : state_.ProtokollBuffer)
        entry.clear();
    state_.ProtokollCount = 0;
}
