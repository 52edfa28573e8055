#include "recorder.h"

#include "channelplan.h"
#include "clock.h"
#include "cp1252.h"
#include "eventsink.h"
#include "monitorstate.h"
#include "protocolformat.h"
#include "textforms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

void ProtokollRecorder::startDaily(const QString& folder) {
    folder_ = folder;
    day_ = QDate();
    nextWrite_ = clock_.monotonicSeconds() + kUnattendedWriteSeconds;
    host_.setStopEnabled(false);
    followDay();
}

QString ProtokollRecorder::dayFile(const QDate& day) const {
    return QDir(folder_).filePath(day.toString(QStringLiteral("yyyy-MM-dd")) +
                                  QStringLiteral(".dat"));
}

void ProtokollRecorder::tick() {
    if (folder_.isEmpty())
        return;
    followDay();
    const double now = clock_.monotonicSeconds();
    if (now < nextWrite_)
        return;
    nextWrite_ = now + kUnattendedWriteSeconds;
    FlushProtokoll(Flush::All);
}

// At the first line of a new local day the old day's file gets every waiting line and the new
// day's file begins.
void ProtokollRecorder::followDay() {
    const QDate today = clock_.today();
    if (today == day_)
        return;
    if (day_.isValid()) {
        FlushProtokoll(Flush::All);
        // What the old day's file could not take cannot go into the new one.
        for (int i = 1; i <= state_.ProtokollCount; ++i) {
            if (!state_.ProtokollBuffer[i].isEmpty())
                ++dropped_;
            state_.ProtokollBuffer[i].clear();
        }
        state_.ProtokollCount = 0;
    }
    day_ = today;
    state_.ProtokollFile = dayFile(today);
    host_.setProtokollLabel(QLatin1Char(' ') + state_.ProtokollFile);
    FlushProtokoll(Flush::Begin);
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
    if (!folder_.isEmpty())
        followDay();
    if (state_.ProtokollCount >= kBufferLast) {
        // While writing fails unattended, only tick() tries again.
        if (!failing_)
            FlushProtokoll(Flush::All);
        if (!isRecording())
            return;  // writing failed and the user gave up: the recording has ended
        if (state_.ProtokollCount >= kBufferLast) {
            ++dropped_;  // unattended and still failing: the buffer keeps what it holds
            return;
        }
    }
    state_.ProtokollCount++;
    state_.ProtokollBuffer[state_.ProtokollCount] = line;
}

void ProtokollRecorder::FlushProtokoll(int mode) {
    if (!isRecording())
        return;
    if (mode == Flush::Begin) {
        // A daily file that already holds lines is the same day's after a restart: it goes on.
        const bool continuing = !folder_.isEmpty() && QFileInfo(state_.ProtokollFile).size() > 0;
        headerPending_ = !continuing && !createFile();
        if (headerPending_ && folder_.isEmpty())
            return;  // the user gave up
        state_.ProtokollCount = 1;
        state_.ProtokollBuffer[1] = Protokoll::BandLine(clock_.timeOfDay(), state_.BandIndex);
        return;
    }
    // A failing unattended recording tries again only from tick().
    if (mode == Flush::IfBatchFull && state_.ProtokollCount > kBatch && !failing_)
        writeBuffer();
    else if (mode == Flush::All && state_.ProtokollCount > 0)
        writeBuffer();
}

// A new file with the header only.
bool ProtokollRecorder::createFile() {
    return attempt([this](QString* error) {
        if (!folder_.isEmpty() && !QDir().mkpath(folder_)) {
            *error = QStringLiteral("Ordner %1 kann nicht angelegt werden").arg(folder_);
            return false;
        }
        QFile file(state_.ProtokollFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
            file.write(ToCp1252(Protokoll::kHeader) + "\r\n") < 0) {
            *error = file.errorString();
            return false;
        }
        return true;
    });
}

// Appends the waiting lines, oldest first, emptying each entry once it is on disk.
bool ProtokollRecorder::writeBuffer() {
    if (headerPending_) {
        if (!createFile())
            return false;
        headerPending_ = false;
    }
    QFile file(state_.ProtokollFile);
    if (!attempt([&file](QString* error) {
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
        if (!attempt([&file, &bytes](QString* error) {
                if (file.write(bytes) == bytes.size())
                    return true;
                *error = file.errorString();
                return false;
            })) {
            compactBuffer();
            return false;
        }
        entry.clear();
    }
    state_.ProtokollCount = 0;
    if (failing_) {
        failing_ = false;
        host_.writeResumed(dropped_);
        dropped_ = 0;
    }
    return true;
}

// Moves the lines still waiting to the front of the buffer, so written entries free room.
void ProtokollRecorder::compactBuffer() {
    int kept = 0;
    for (int i = 1; i <= state_.ProtokollCount; ++i) {
        if (state_.ProtokollBuffer[i].isEmpty())
            continue;
        ++kept;
        if (kept != i)
            state_.ProtokollBuffer[kept] = std::move(state_.ProtokollBuffer[i]);
    }
    for (int i = kept + 1; i <= state_.ProtokollCount; ++i)
        state_.ProtokollBuffer[i].clear();
    state_.ProtokollCount = qint16(kept);
}

// One try when nobody can be asked (said once per outage), else until done or given up.
bool ProtokollRecorder::attempt(const std::function<bool(QString*)>& operation) {
    if (folder_.isEmpty())
        return retryUntilDone(operation);
    QString error;
    if (operation(&error))
        return true;
    if (!failing_) {
        failing_ = true;
        host_.writeFailed(error);
    }
    return false;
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
