// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the frequency board's journal reader as a day's journal, replays what
// it takes through the board's rules as a restart does, and asks the board everything the pages
// ask: nothing may crash, and every event taken must read back the same once written.

#include "board/boardjournal.h"
#include "board/frequencyboard.h"
#include "common/chartstate.h"
#include "common/clock.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

class FixedClock : public Clock {
public:
    double monotonicSeconds() const override { return 1.0; }
    QTime timeOfDay() const override { return QTime(12, 0, 0); }
    QDate today() const override { return QDate(2026, 6, 13); }
};

void Check(bool ok) {
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const BoardJournal::Read read = BoardJournal::ReadDevice(buffer);

    ChartState chart;
    chart.WarningLevel = 50;
    FixedClock clock;
    FrequencyBoard board(chart, clock);
    for (const BoardEvent& event : read.events) {
        board.restore(event);
        Check(!BoardEventLine(event).isEmpty());
    }
    for (const BoardClaim& claim : board.claims())
        Check(board.holderOf(claim.band, claim.channel) != nullptr);
    board.openAlarms();
    board.recommended(Band::Mhz35);
    board.recommended(Band::Mhz40);

    // What was taken is written back as it was read.
    static QTemporaryDir folder;
    const BoardJournal journal(folder.path());
    const QDate day(2026, 6, 13);
    QFile::remove(journal.pathFor(day));
    for (const BoardEvent& event : read.events)
        Check(journal.append(day, event));
    const BoardJournal::Read again = journal.read(day);
    Check(again.events.size() == read.events.size() && again.skipped == 0);
    for (size_t i = 0; i < read.events.size(); ++i)
        Check(BoardEventLine(again.events[i]) == BoardEventLine(read.events[i]) &&
              again.events[i].station == read.events[i].station);
    return 0;
}
