// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/recorder.h"

#include "common/channelplan.h"
#include "common/clock.h"
#include "common/textforms.h"
#include "common/warninglevel.h"
#include "live/eventsink.h"
#include "live/monitorstate.h"
#include "live/recordfile.h"
#include "protocol/cp1252.h"
#include "protocol/protocolformat.h"

#include <QDir>

namespace {

QByteArray LineBytes(const QString& line) {
    return ToCp1252(line) + "\r\n";
}

}  // namespace

ProtokollRecorder::ProtokollRecorder(MonitorState& state, RecorderHost& host, EventSink& events,
                                     const Clock& clock)
    : state_(state), host_(host), events_(events), clock_(clock), queue_(state) {}

bool ProtokollRecorder::isRecording() const {
    return !state_.ProtokollFile.isEmpty();
}

void ProtokollRecorder::start(const QString& path) {
    if (isRecording()) {
        closeRecord();
        FlushProtokoll(Flush::All);
    }
    policy_ = FailurePolicy::AskUser;
    state_.ProtokollFile = path;
    host_.setProtokollLabel(QLatin1Char(' ') + path);
    FlushProtokoll(Flush::Begin);
    host_.setStopEnabled(true);
}

void ProtokollRecorder::startFailed() {
    if (isRecording()) {
        closeRecord();
        FlushProtokoll(Flush::All);
    }
    host_.setProtokollLabel(QStringLiteral(" keine Protokoll"));
    state_.ProtokollFile.clear();
    host_.setStopEnabled(false);
}

void ProtokollRecorder::stop() {
    if (isRecording()) {
        closeRecord();
        FlushProtokoll(Flush::All);
    }
    host_.setProtokollLabel(QStringLiteral(" Protokoll angehalten"));
    state_.ProtokollFile.clear();
    host_.setStopEnabled(false);
}

int ProtokollRecorder::finish() {
    if (!isRecording())
        return 0;
    closeRecord();
    FlushProtokoll(Flush::All);
    return isRecording() ? queue_.waiting() + dropped_ : 0;
}

void ProtokollRecorder::startDaily(const QString& folder) {
    policy_ = FailurePolicy::TryLater;
    folder_ = folder;
    day_ = QDate();
    nextWrite_ = clock_.monotonicSeconds() + kWriteSeconds;
    host_.setStopEnabled(false);
    followDay();
}

QString ProtokollRecorder::dayFile(const QDate& day) const {
    return QDir(folder_).filePath(day.toString(QStringLiteral("yyyy-MM-dd")) +
                                  (daySuffix_.isEmpty() ? QString() : u'.' + daySuffix_) +
                                  QStringLiteral(".dat"));
}

void ProtokollRecorder::tick() {
    if (daily())
        followDay();
    if (!isRecording()) {
        lastTick_ = QTime();
        return;
    }
    const QTime timeOfDay = clock_.timeOfDay();
    if (lastTick_.isValid() && timeOfDay < lastTick_ && lastTick_.secsTo(timeOfDay) > -12 * 3600)
        host_.clockSteppedBack(lastTick_, timeOfDay);
    lastTick_ = timeOfDay;
    keepFileCurrent();
    const double now = clock_.monotonicSeconds();
    if (now < nextWrite_)
        return;
    nextWrite_ = now + kWriteSeconds;
    FlushProtokoll(Flush::All);
}

// At the first line of a new local day the old day's file gets the band's levels and every
// waiting line, and the new day's file begins.
void ProtokollRecorder::followDay() {
    const QDate today = clock_.today();
    if (today == day_)
        return;
    const QDate previousDay = day_;
    day_ = today;  // first, so that the lines added below do not come here again
    if (previousDay.isValid()) {
        closeRecord();
        FlushProtokoll(Flush::All);
        // What the old day's file could not take cannot go into the new one.
        dropped_ += queue_.waiting();
        queue_.clear();
    }
    state_.ProtokollFile = dayFile(today);
    host_.setProtokollLabel(QLatin1Char(' ') + state_.ProtokollFile);
    FlushProtokoll(Flush::Begin);
}

bool ProtokollRecorder::snapshotAllowed() const {
    return isRecording() && !bandLinePending_ &&
           state_.ReceptionState == ReceptionPhase::Receiving &&
           state_.ReportedStatus != ReportedReception::Disturbed;
}

bool ProtokollRecorder::receptionLost() const {
    return state_.ReceptionState == ReceptionPhase::NoData ||
           state_.ReportedStatus == ReportedReception::Disturbed;
}

// The file's last time is the end of the recording: with the levels that stand then, or, while
// reception is lost, with the loss said again, so a reader counts the loss up to the end.
void ProtokollRecorder::closeRecord() {
    const bool stale = catchingUp_;  // the levels came from what waited during the box
    catchingUp_ = false;
    if (!isRecording() || bandLinePending_)
        return;
    if (snapshotAllowed() && !stale) {
        // A quiet band ends in a line too: the file's last time is the recording's end.
        if (addSnapshot(state_.BandIndex) == 0)
            addStateLine();
    } else if (receptionLost() || stale)
        addLine(Protokoll::ReceptionLine(clock_.timeOfDay(), false));
}

// A day's file continued after a restart records every channel's next reading, so nothing of
// before the gap outlives it.
void ProtokollRecorder::writeStartLines() {
    const QTime now = clock_.timeOfDay();
    if (continuing_)
        markGap();
    if (addLine(Protokoll::BandLine(now, state_.BandIndex)))
        fileBand_ = state_.BandIndex;
    if (receptionLost()) {
        addLine(Protokoll::ReceptionLine(now, false));
    } else if (continuing_) {
        // (The watchdog's first look says "Empfang OK", whatever the earlier run left it at.)
        if (snapshotAllowed())
            addGapSnapshot(state_.BandIndex);
    } else if (snapshotAllowed()) {
        addSnapshot(state_.BandIndex);
    }
}

void ProtokollRecorder::markGap(std::optional<int> band) {
    for (int b = 0; b < kBands; ++b) {
        if (!band || *band == b)
            recordNext_[size_t(b)].fill(true);
    }
}

// The end of a gap: every channel read since the gap began whose level is not the one the file
// holds gets its level now. A level from before the gap is no reading of now: the channels not
// read since follow with their first reading, when it differs from the file's.
void ProtokollRecorder::addGapSnapshot(int band) {
    const size_t b = size_t(band);
    const QTime now = clock_.timeOfDay();
    for (int slot = 0; slot < kSlotsPerBand; ++slot) {
        const size_t s = size_t(slot);
        recordNext_[b][s] = true;
        if (!readSinceGap_[b][s])
            continue;
        const qint16 level = state_.LevelTable.level(band, slot);
        if (recorded_[b][s] != kUnknown && recorded_[b][s] == level) {
            recordNext_[b][s] = false;
            continue;
        }
        if (const std::optional<int> channel = ChannelPlan::channelOfSlot(band, slot)) {
            if (addReading(band, slot, *channel, level, now))
                recordNext_[b][s] = false;
        }
    }
    bandInFile_[b] = true;
}

bool ProtokollRecorder::addReading(int band, int slot, int channel, int level, const QTime& time) {
    if (!addLine(Protokoll::ReadingLine(time, channel, level)))
        return false;
    if (slot >= 0 && slot < kSlotsPerBand)
        recorded_[size_t(band == 1 ? 1 : 0)][size_t(slot)] = qint16(level);
    return true;
}

void ProtokollRecorder::gapBegins(std::optional<int> band) {
    for (int b = 0; b < kBands; ++b) {
        if (!band || *band == b)
            readSinceGap_[size_t(b)].fill(false);
    }
}

void ProtokollRecorder::lossReported() {
    gapBegins(state_.BandIndex == 1 ? 1 : 0);
}

// Writing works again after lines were lost: the file says reception was lost from the first
// line lost until now (so a replay shows the gap as a loss) and, when reception is good now,
// gives the band's levels; the next reading of every channel follows whatever its difference.
void ProtokollRecorder::endWriteGap(const QTime& from) {
    const QTime now = clock_.timeOfDay();
    markGap();
    addLine(Protokoll::ReceptionLine(from, false));
    // A band change among the lines lost is said as the change it was.
    if (fileBand_ != state_.BandIndex && addLine(Protokoll::BandLine(now, fileBand_)) &&
        addLine(Protokoll::BandLine(now, state_.BandIndex)))
        fileBand_ = state_.BandIndex;
    if (receptionLost()) {
        addLine(Protokoll::ReceptionLine(now, false));
    } else {
        addLine(Protokoll::ReceptionLine(now, true));
        addGapSnapshot(state_.BandIndex);
    }
    writeBuffer();
}

void ProtokollRecorder::sayBoxLoss() {
    if (!boxLoss_)
        return;
    const QTime from = *boxLoss_;
    boxLoss_.reset();
    addLine(Protokoll::ReceptionLine(from, false));
}

void ProtokollRecorder::dataCaughtUp() {
    if (!catchingUp_)
        return;
    catchingUp_ = false;
    // While reception is lost, its return brings the levels (readingsResumed).
    if (!isRecording() || receptionLost()) {
        sayBoxLoss();
        return;
    }
    addLine(Protokoll::ReceptionLine(clock_.timeOfDay(), true));
    addGapSnapshot(state_.BandIndex);
}

int ProtokollRecorder::addSnapshot(int band) {
    const QTime now = clock_.timeOfDay();
    int added = 0;
    for (int slot = 0; slot < kSlotsPerBand; ++slot) {
        const qint16 level = state_.LevelTable.level(band, slot);
        if (level <= 0)
            continue;
        if (const std::optional<int> channel = ChannelPlan::channelOfSlot(band, slot)) {
            // The file holds the level the next reading is compared with.
            if (addReading(band, slot, *channel, level, now)) {
                recordNext_[size_t(band)][size_t(slot)] = false;
                ++added;
            }
        }
    }
    bandInFile_[size_t(band)] = true;
    return added;
}

// A level from before the last gap is no reading of now, so only a channel read since says the
// band's state; moments after a gap, before any channel was read again, the gap's own lines
// carry the time.
void ProtokollRecorder::addStateLine() {
    const QTime now = clock_.timeOfDay();
    if (receptionLost()) {
        addLine(Protokoll::ReceptionLine(now, false));
        return;
    }
    if (!snapshotAllowed())
        return;
    const int band = state_.BandIndex == 1 ? 1 : 0;
    for (int slot = 0; slot < kSlotsPerBand; ++slot) {
        if (!readSinceGap_[size_t(band)][size_t(slot)])
            continue;
        const std::optional<int> channel = ChannelPlan::channelOfSlot(band, slot);
        if (!channel)
            continue;
        if (addReading(band, slot, *channel, state_.LevelTable.level(band, slot), now))
            recordNext_[size_t(band)][size_t(slot)] = false;
        return;
    }
}

// Counted in the file's own whole seconds of the time of day, since those are what its readers
// count. While writing fails unattended, the lines that wait end the file once it is back.
void ProtokollRecorder::keepFileCurrent() {
    if (!isRecording() || failing_ || bandLinePending_ || catchingUp_ ||
        !lastWrittenTime_.isValid())
        return;
    const auto second = [](const QTime& time) { return time.msecsSinceStartOfDay() / 1000; };
    int since = second(clock_.timeOfDay()) - second(lastWrittenTime_);
    if (since < -12 * 3600)
        since += 24 * 3600;  // midnight passed (a window's recording goes on in its file)
    // A clock set back gets its line at once, so the file's next time is the new one.
    if (since >= 0 && since < kWriteSeconds)
        return;
    // Lines that wait are newer than the file's end; only when none does, the band's state.
    if (queue_.count() == 0)
        addStateLine();
    FlushProtokoll(Flush::All);
}

void ProtokollRecorder::readingsStarted() {
    if (!isRecording())
        return;
    if (bandLinePending_) {
        bandLinePending_ = false;
        bandInFile_ = {};
        writeStartLines();
        return;
    }
    if (snapshotAllowed())
        addSnapshot(state_.BandIndex);
}

void ProtokollRecorder::readingsResumed() {
    if (!isRecording())
        return;
    catchingUp_ = false;
    if (bandLinePending_) {
        readingsStarted();
        return;
    }
    if (snapshotAllowed())
        addGapSnapshot(state_.BandIndex);
    else
        markGap(state_.BandIndex);
}

void ProtokollRecorder::bandChanged(const QString& leftLine, const QString& enteredLine) {
    // Before the receiver's first line the file has no band yet; the change is no news to it.
    if (!isRecording() || bandLinePending_)
        return;
    if (addLine(leftLine) && addLine(enteredLine))
        fileBand_ = state_.BandIndex;
    // Levels of a band kept from before this file began are new to the file.
    if (!bandInFile_[size_t(state_.BandIndex)] && snapshotAllowed())
        addSnapshot(state_.BandIndex);
    FlushProtokoll(Flush::IfBatchFull);
}

void ProtokollRecorder::SaveProtokoll(int level, int slot, int previous) {
    if (!isRecording())
        return;
    // A new day's first reading begins the new file before it counts as read in it, so the old
    // file ends with its own levels.
    if (daily())
        followDay();
    const size_t bandAt = state_.BandIndex == 1 ? 1 : 0;
    const bool onChart = slot >= 0 && slot < kSlotsPerBand;
    if (onChart)
        readSinceGap_[bandAt][size_t(slot)] = true;
    // What waited in the port while the write-error box was open carries no true time, and
    // readings before the receiver's first line or while there is no current data are not
    // recorded; the level table keeps them, and the end of the gap records them.
    if (state_.ReceptionState != ReceptionPhase::Receiving || catchingUp_)
        return;
    // A reading is compared with the level the file holds for its channel, so that a level
    // creeping in small steps is written once it has moved by the difference; and a reading on
    // the other side of the warning level than the file's is always written, so that the file
    // is busy exactly when the station warned.
    const qint16 onFile = onChart ? recorded_[bandAt][size_t(slot)] : kUnknown;
    const int base = onFile == kUnknown ? previous : onFile;
    const int difference = state_.SaveDifference;
    const bool significant =
        !(level > base - difference && level < base + difference) ||
        IsBusy(level, state_.WarningLevel) != IsBusy(base, state_.WarningLevel);
    bool afterGap = false;
    if (onChart) {
        bool& next = recordNext_[bandAt][size_t(slot)];
        afterGap = next && (onFile == kUnknown || onFile != level);
        next = false;
    }
    if (!significant && !afterGap)
        return;
    const int channel = ChannelPlan::channelOfSlot(state_.BandIndex, slot).value_or(0);
    const QTime now = clock_.timeOfDay();
    addReading(int(bandAt), slot, channel, level, now);
    // The event list shows what changed; a level only repeated for the file's sake is no news.
    if (significant)
        events_.addEvent(FixedTime(now) + QStringLiteral("  Kanal") + SignedForm(channel) +
                         QStringLiteral("  Pegel") + SignedForm(level));
    FlushProtokoll(Flush::IfBatchFull);
    if (!isRecording()) {
        host_.setProtokollLabel(QStringLiteral(" Protokoll abgebrochen!"));
        host_.setStopEnabled(false);
    }
}

bool ProtokollRecorder::addLine(const QString& line) {
    if (!isRecording())
        return false;
    sayBoxLoss();
    if (daily())
        followDay();
    if (queue_.full()) {
        // While writing fails unattended, only tick() tries again.
        if (!failing_)
            FlushProtokoll(Flush::All);
        if (!isRecording())
            return false;  // writing failed and the user gave up: the recording has ended
        if (queue_.full()) {
            ++dropped_;  // unattended and still failing: the buffer keeps what it holds
            if (!writeGap_) {
                writeGap_ = clock_.timeOfDay();
                gapBegins();
            }
            return false;
        }
    }
    queue_.push(line);
    return true;
}

void ProtokollRecorder::FlushProtokoll(int mode) {
    if (!isRecording())
        return;
    if (mode == Flush::Begin) {
        disk_ = OnDisk();
        bandInFile_ = {};
        recordNext_ = {};
        readSinceGap_ = {};
        writeGap_.reset();
        boxLoss_.reset();
        catchingUp_ = false;
        nextWrite_ = clock_.monotonicSeconds() + kWriteSeconds;
        lastWrittenTime_ = QTime();
        queue_.clear();
        // A daily file that already holds lines is the same day's after a restart: it goes on.
        const bool continuing = daily() && RecordFile(state_.ProtokollFile).size() > 0;
        continuing_ = continuing;
        // A new file holds no level yet (a reader takes every channel as 0); a day's file
        // continued after a restart may hold any.
        for (auto& band : recorded_)
            band.fill(continuing ? kUnknown : qint16(0));
        disk_.header = continuing || createFile();
        boxGap_.reset();  // a box about creating the file left no readings behind
        if (!disk_.header && policy_ == FailurePolicy::AskUser)
            return;  // the user gave up
        if (daily() && state_.ReceptionState == ReceptionPhase::Waiting) {
            bandLinePending_ = true;  // the receiver has not said which band it is on
            return;
        }
        bandLinePending_ = false;
        writeStartLines();
        return;
    }
    // A failing unattended recording tries again only from tick().
    if (mode == Flush::IfBatchFull && queue_.count() > kBatch && !failing_)
        writeBuffer();
    else if (mode == Flush::All && queue_.count() > 0)
        writeBuffer();
}

// A new file with the header only.
bool ProtokollRecorder::createFile() {
    return attempt([this](QString* error) {
        if (daily() && !QDir().mkpath(folder_)) {
            *error = QStringLiteral("Ordner %1 kann nicht angelegt werden").arg(folder_);
            return false;
        }
        return RecordFile(state_.ProtokollFile).create(LineBytes(Protokoll::kHeader), error);
    });
}

// The band line and levels (or the loss of reception) that the file said at its end.
QByteArray ProtokollRecorder::snapshotBytes(const OnDisk& disk) const {
    QByteArray bytes = LineBytes(Protokoll::BandLine(disk.time, disk.bandIndex));
    if (disk.receptionLost)
        return bytes + LineBytes(Protokoll::ReceptionLine(disk.time, false));
    for (int slot = 0; slot < kSlotsPerBand; ++slot) {
        const qint16 level = disk.levels[size_t(slot)];
        const std::optional<int> channel = ChannelPlan::channelOfSlot(disk.bandIndex, slot);
        if (level > 0 && channel)
            bytes += LineBytes(Protokoll::ReadingLine(disk.time, *channel, level));
    }
    return bytes;
}

void ProtokollRecorder::rememberDisk() {
    disk_.header = true;
    disk_.band = !bandLinePending_;
    disk_.bandIndex = state_.BandIndex;
    disk_.levels = recorded_[state_.BandIndex == 1 ? 1 : 0];
    disk_.receptionLost = state_.ReceptionState == ReceptionPhase::NoData ||
                          state_.ReportedStatus == ReportedReception::Disturbed;
    disk_.time = clock_.timeOfDay();
}

// Appends one batch whole or not at all. A file that was begun and has vanished (or its folder)
// is begun again, with what it said at its end before the waiting lines.
bool ProtokollRecorder::appendBatch(const QByteArray& batch, QString* error) {
    const RecordFile file(state_.ProtokollFile);
    QByteArray bytes;
    if (!disk_.header) {
        bytes = LineBytes(Protokoll::kHeader);
    } else if (!file.exists()) {
        if (!file.makeFolder(error))
            return false;
        bytes = LineBytes(Protokoll::kHeader);
        if (disk_.band)
            bytes += snapshotBytes(disk_);
    }
    return file.append(bytes + batch, error);
}

// Appends the waiting lines, oldest first, and empties the buffer once they are on disk.
bool ProtokollRecorder::writeBuffer() {
    const QByteArray batch = queue_.bytes();
    if (!attempt([this, &batch](QString* error) { return appendBatch(batch, error); })) {
        queue_.compact();
        return false;
    }
    const QTime lastWritten = queue_.newestTime();
    if (lastWritten.isValid())
        lastWrittenTime_ = lastWritten;
    queue_.clear();
    rememberDisk();
    nextWrite_ = clock_.monotonicSeconds() + kWriteSeconds;
    if (failing_) {
        failing_ = false;
        host_.writeResumed(dropped_);
        dropped_ = 0;
    }
    if (boxGap_) {
        // Nothing was read while the box was open: from the last line on disk until the data
        // that waited has been read, the file says what it is, a time nobody observed. Said
        // with the next line, so a recording that ends here ends with its last true line.
        boxLoss_ = lastWritten.isValid() ? lastWritten : *boxGap_;
        boxGap_.reset();
        catchingUp_ = true;
        gapBegins();
    }
    if (writeGap_) {
        const QTime from = *writeGap_;
        writeGap_.reset();
        endWriteGap(from);
    }
    return true;
}

// One try when nobody can be asked (said once per outage), else until done or given up.
bool ProtokollRecorder::attempt(const std::function<bool(QString*)>& operation) {
    if (policy_ == FailurePolicy::AskUser)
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
    std::optional<QTime> opened;
    for (;;) {
        QString error;
        if (operation(&error)) {
            if (opened)
                boxGap_ = opened;
            return true;
        }
        if (!opened)
            opened = clock_.timeOfDay();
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
    queue_.clear();
}
