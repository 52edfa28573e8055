// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/chartstate.h"
#include "protocol/cp1252.h"
#include "protocol/lineclassifier.h"
#include "protocol/lineeffect.h"
#include "protocol/protocolformat.h"
#include "protocol/protocolreader.h"

#include <QBuffer>
#include <QTest>

#include <numeric>

using namespace Protokoll;

namespace {

// Feeds the bytes to ReadProtokoll through an in-memory device, so a case needs no file. maxLines
// defaults to the reader's own limit kMaxLines.
ReadOutcome readBytes(const QByteArray& bytes, int maxLines = kMaxLines) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadProtokoll(buffer, maxLines);
}

// The header as the recorder writes it: one leading blank, the column names with their exact
// spacing, and CRLF.
const QByteArray kHeaderLine = " Datum    Kanal  Pegel\r\n";

}  // namespace

class TestProtocol : public QObject {
    Q_OBJECT
private slots:
    void readingLinesByteForByte_data();
    void readingLinesByteForByte();
    void bandAndReceptionLines();
    void cp1252RoundTrip();
    void headerCheck_data();
    void headerCheck();
    void recordsSplitAndTrim_data();
    void recordsSplitAndTrim();
    void recordLimit();
    void hugeRecordsStayBounded();
    void readingsReadInOnePass();
    void interpretLines_data();
    void interpretLines();
    void replaySlots_data();
    void replaySlots();
};

void TestProtocol::readingLinesByteForByte_data() {
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("line");
    // Channel is right-aligned to column 14 and level to column 21, so every line has 21
    // characters: "14:03:27" + "    61" + "     25".
    QTest::newRow("61 at 25") << QTime(14, 3, 27) << 61 << 25 << "14:03:27    61     25";
    QTest::newRow("182 at 125") << QTime(9, 5, 0) << 182 << 125 << "09:05:00   182    125";
    QTest::newRow("400 at 0") << QTime(23, 59, 59) << 400 << 0 << "23:59:59   400      0";
}

void TestProtocol::readingLinesByteForByte() {
    QFETCH(QTime, time);
    QFETCH(int, channel);
    QFETCH(int, level);
    QFETCH(QString, line);
    QCOMPARE(ReadingLine(time, channel, level), line);
    // Also checks the row's own width, so a mistyped row cannot pass.
    QCOMPARE(line.size(), 21);
}

void TestProtocol::bandAndReceptionLines() {
    const QTime t(14, 3, 27);
    QCOMPARE(BandLine(t, Band::Mhz35), QStringLiteral("14:03:27  [35MHz]"));
    QCOMPARE(BandLine(t, Band::Mhz40), QStringLiteral("14:03:27  [40MHz]"));
    QCOMPARE(ReceptionLine(t, true), QStringLiteral("14:03:27  Empfang OK"));
    // The ö of "gestört" must encode as the single byte 0xF6.
    QCOMPARE(ToCp1252(ReceptionLine(t, false)), QByteArray("14:03:27  Empfang gest\xF6rt!"));
    // 22 characters: kHeaderLine without its CRLF.
    QCOMPARE(kHeader.size(), 22);
}

void TestProtocol::cp1252RoundTrip() {
    QString all;
    // Each byte value is decoded on its own, so all.mid(b, 1) below is byte b's character only if
    // each byte gives exactly one character.
    for (int b = 0; b < 256; ++b)
        all += FromCp1252(QByteArray(1, char(b)));
    // 256 bytes back means every decoded character, including those of undefined bytes, encodes to
    // exactly one byte.
    QCOMPARE(ToCp1252(all).size(), 256);
    for (int b = 0; b < 256; ++b) {
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
            continue;  // undefined in the code page
        QCOMPARE(ToCp1252(all.mid(b, 1)), QByteArray(1, char(b)));
    }
    QCOMPARE(FromCp1252("\x80"), QStringLiteral("€"));
    // A character outside the code page encodes as '?'.
    QCOMPARE(ToCp1252(QStringLiteral("Ω")), QByteArray("?"));
}

void TestProtocol::headerCheck_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("status");
    QTest::newRow("as written") << kHeaderLine << int(ReadOutcome::Read);
    QTest::newRow("no leading blank")
        << QByteArray("Datum    Kanal  Pegel\r\n") << int(ReadOutcome::Read);
    // Blanks around the header and a missing line end are tolerated; other letter case and other
    // inner spacing are not.
    QTest::newRow("trailing blanks, no line end")
        << QByteArray("  Datum    Kanal  Pegel   ") << int(ReadOutcome::Read);
    QTest::newRow("other case") << QByteArray(" datum    Kanal  Pegel\r\n")
                                << int(ReadOutcome::NotProtokoll);
    QTest::newRow("other spacing")
        << QByteArray(" Datum   Kanal  Pegel\r\n") << int(ReadOutcome::NotProtokoll);
    QTest::newRow("empty first line") << QByteArray("\r\n") << int(ReadOutcome::NotProtokoll);
    QTest::newRow("binary") << QByteArray("\x00\xFF\x10,\"\r\n", 6)
                            << int(ReadOutcome::NotProtokoll);
    // A file with no first line at all is Failed, not NotProtokoll.
    QTest::newRow("empty file") << QByteArray() << int(ReadOutcome::Failed);
}

void TestProtocol::headerCheck() {
    QFETCH(QByteArray, file);
    QFETCH(int, status);
    const ReadOutcome outcome = readBytes(file);
    QCOMPARE(int(outcome.status), status);
    // Each file here holds at most a header, so no status may come with lines.
    QVERIFY(outcome.lines.isEmpty());
}

void TestProtocol::recordsSplitAndTrim_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("lines");
    // Blanks are trimmed from both ends of each record.
    QTest::newRow("trimmed lines")
        << QByteArray("14:03:27    61     25\r\n  14:03:28  [40MHz]  \r\n")
        << QStringList{"14:03:27    61     25", "14:03:28  [40MHz]"};
    // A comma ends a record just as a line end does.
    QTest::newRow("comma splits") << QByteArray("a,b\r\n") << QStringList{"a", "b"};
    QTest::newRow("empty line counts") << QByteArray("a\r\n\r\nb\r\n") << QStringList{"a", "", "b"};
    // LF alone, CR alone and the end of the file each end a record.
    QTest::newRow("LF and CR alone end lines")
        << QByteArray("a\nb\rc") << QStringList{"a", "b", "c"};
    // A quoted field keeps its comma and loses its quotes; the text after the closing quote, here
    // " z", is not part of any record.
    QTest::newRow("quoted keeps comma")
        << QByteArray(" \"x, y\" z,w\r\n") << QStringList{"x, y", "w"};
    // Records longer than 39 characters are dropped whole. The limit counts after trimming, since
    // 39 'c' with blanks on both sides are kept.
    QTest::newRow("39 kept, 40 dropped") << QByteArray(39, 'a') + "\r\n" + QByteArray(40, 'b') +
                                                "\r\n" + "  " + QByteArray(39, 'c') + "  \r\n"
                                         << QStringList{QString(39, u'a'), QString(39, u'c')};
    // Byte 0xF6 decodes as ö.
    QTest::newRow("umlaut") << QByteArray("12:00:00  Empfang gest\xF6rt!\r\n")
                            << QStringList{QStringLiteral("12:00:00  Empfang gestört!")};
}

void TestProtocol::recordsSplitAndTrim() {
    QFETCH(QByteArray, body);
    QFETCH(QStringList, lines);
    // The header is put in front, so every body is read as a Protokoll.
    const ReadOutcome outcome = readBytes(kHeaderLine + body);
    QCOMPARE(int(outcome.status), int(ReadOutcome::Read));
    QCOMPARE(outcome.lines, lines);
}

void TestProtocol::recordLimit() {
    QByteArray body;
    for (int i = 0; i < 12; ++i)
        body += "line " + QByteArray::number(i) + "\r\n";
    const ReadOutcome outcome = readBytes(kHeaderLine + body, 10);
    QCOMPARE(int(outcome.status), int(ReadOutcome::Read));
    QCOMPARE(outcome.lines.size(), 10);
    QCOMPARE(outcome.lines.last(), QStringLiteral("line 9"));
}

void TestProtocol::hugeRecordsStayBounded() {
    // A ten-million-character line is dropped without being held; a huge run of blanks is an
    // empty record.
    const QByteArray body =
        QByteArray(10'000'000, 'x') + "\r\n" + QByteArray(5'000'000, ' ') + "\r\nshort\r\n";
    const ReadOutcome outcome = readBytes(kHeaderLine + body);
    // The parentheses keep the braced list a single macro argument.
    QCOMPARE(outcome.lines, (QStringList{"", "short"}));
}

namespace {

// What a scan handed over: each record, and whether it came already read as a reading.
struct Handed : RecordSink {
    // One handed record. Time, channel and level are set only when the scan read the record as a
    // reading.
    struct Item {
        QByteArray record;
        bool read = false;
        qint32 time = 0;
        qint16 channel = 0;
        qint16 level = 0;
    };
    std::vector<Item> items;
    // Items are kept in arrival order, so they can be matched one by one with the rows' records.
    bool record(QByteArrayView record) override {
        items.push_back({record.toByteArray()});
        return true;
    }
    // A record that came already read keeps its fields, so they can be checked against what
    // ClassifyLine makes of the same record.
    bool reading(QByteArrayView record, qint32 time, qint16 channel, qint16 level) override {
        items.push_back({record.toByteArray(), true, time, channel, level});
        return true;
    }
};

}  // namespace

// Readings as the recorder writes them are read in the same pass that finds their line ends,
// into what the general way makes of them; every other line goes the general way, also where
// a read of the file ends within it.
void TestProtocol::readingsReadInOnePass() {
    struct Row {
        QByteArray line;                  // with its line end
        std::vector<QByteArray> records;  // as the general way splits it
        bool read;                        // comes already read
    };
    // The false rows cover what must go the general way: a leading blank, digits in other columns,
    // hour 24, minute 63, a comma, quotes, a CR inside or a doubled CR, band lines and non-digits.
    // "14:03:27" + 40 blanks + "1" is 49 characters, over the 39 limit, and gives no record.
    const std::vector<Row> rows = {
        {"14:03:27    61     25\r\n", {"14:03:27    61     25"}, true},
        {"09:05:00   182    125\n", {"09:05:00   182    125"}, true},
        {"14:03:27    61     25   \r\n", {"14:03:27    61     25"}, true},
        {"14:03:27        42\r\n", {"14:03:27        42"}, true},
        {"23:59:59 99999  99999\r\n", {"23:59:59 99999  99999"}, true},
        {"14:03:27  100000     1\r\n", {"14:03:27  100000     1"}, true},  // channel 1000
        {"  14:03:27    61     25\r\n", {"14:03:27    61     25"}, false},
        {"14:03:27    61 7\r\n", {"14:03:27    61 7"}, false},
        {"14:03:27    61  2  5\r\n", {"14:03:27    61  2  5"}, false},
        {"24:00:00    61     25\r\n", {"24:00:00    61     25"}, false},
        {"14:03:27    61,    25\r\n", {"14:03:27    61", "25"}, false},
        {"\"14:03:27    61     25\",x\r\n", {"14:03:27    61     25", "x"}, false},
        {"14:03:27    61\r    25\r\n", {"14:03:27    61", "25"}, false},
        {"14:03:27    61     25\r\r\n", {"14:03:27    61     25", ""}, false},
        {"14:03:27  [40MHz]\r\n", {"14:03:27  [40MHz]"}, false},
        {"14:03:27    61 \r\n", {"14:03:27    61"}, false},
        {"14:03:27" + QByteArray(40, ' ') + "1\r\n", {}, false},
        {"\r\n", {""}, false},
        // The recorder's own width, with what it never writes in its fields.
        {"14:03:27  1234   9999\r\n", {"14:03:27  1234   9999"}, true},
        {"14:03:27       0      0\r\n", {"14:03:27       0      0"}, true},
        {"14:03:27     6 1    5\r\n", {"14:03:27     6 1    5"}, false},
        {"14:03:27    61    1 5\r\n", {"14:03:27    61    1 5"}, false},
        {"14:03:27    61  12345\r\n", {"14:03:27    61  12345"}, true},  // level 2345
        {"14:03:27    6A     25\r\n", {"14:03:27    6A     25"}, false},
        {"14:03:27 12345     25\r\n", {"14:03:27 12345     25"}, true},  // channel 1234
        {"14:63:27    61     25\r\n", {"14:63:27    61     25"}, false},
    };
    // Every row many times, in orders that let the reads' ends fall anywhere in them.
    QByteArray file = kHeaderLine;
    // Points into rows, one entry per row written, in file order.
    std::vector<const Row*> expected;
    const int n = int(rows.size());
    // With 7 and n coprime, (k * 7 + round) % n takes every index once per round, so each round
    // writes every row once.
    QCOMPARE(std::gcd(7, n), 1);
    // Rounds repeat until the file passes 300 KiB, and each round shifts the order by one, so the
    // same row lands at different byte offsets.
    for (int round = 0; file.size() < 300 * 1024; ++round) {
        for (int k = 0; k < n; ++k) {
            const Row& row = rows[size_t((k * 7 + round) % n)];  // 7 and n share no factor
            file += row.line;
            expected.push_back(&row);
        }
    }
    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    Handed handed;
    // ScanProtokoll hands each record to the sink, either as a plain record or as a reading with
    // its fields.
    const ScanOutcome outcome = ScanProtokoll(buffer, handed);
    QCOMPARE(int(outcome.status), int(ReadOutcome::Read));
    // at walks handed.items in step with the expected records; read counts the readings that came
    // already read.
    size_t at = 0;
    int read = 0;
    for (const Row* row : expected) {
        for (const QByteArray& record : row->records) {
            QVERIFY2(at < handed.items.size(), row->line.constData());
            const Handed::Item& item = handed.items[at++];
            QCOMPARE(item.record, record);
            // A record that came the general way needs no check beyond its text.
            if (!item.read)
                continue;
            // Where a read ended within the line, it came the general way, as the rows below.
            QVERIFY2(row->read, row->line.constData());
            ++read;
            qint16 channel = 0;
            qint16 level = 0;
            QCOMPARE(int(ClassifyLine(QByteArrayView(record), &channel, &level)),
                     int(LineKind::Reading));
            QCOMPARE(item.channel, channel);
            QCOMPARE(item.level, level);
            // The scanner's time is seconds since midnight: 14:03:27 gives 50400 + 180 + 27 =
            // 50607.
            const QTime time =
                QTime::fromString(QString::fromLatin1(record.left(8)), QStringLiteral("hh:mm:ss"));
            QCOMPARE(item.time, time.msecsSinceStartOfDay() / 1000);
        }
    }
    // The scan must hand nothing beyond the expected records.
    QCOMPARE(at, handed.items.size());
    // Nearly every plain reading was read in the one pass.
    const auto plain =
        std::count_if(expected.begin(), expected.end(), [](const Row* row) { return row->read; });
    // read > plain - 10 lets at most nine plain readings come the general way.
    QVERIFY2(read > plain - 10, qPrintable(QStringLiteral("%1 of %2").arg(read).arg(plain)));
}

void TestProtocol::interpretLines_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("level");
    QTest::newRow("reading") << "14:03:27    61     25" << int(LineKind::Reading) << 61 << 25;
    QTest::newRow("reading 3 digits")
        << "09:05:00   182    125" << int(LineKind::Reading) << 182 << 125;
    QTest::newRow("band 40") << "14:03:27  [40MHz]" << int(LineKind::Band40) << 0 << 0;
    // The band tag matches regardless of letter case.
    QTest::newRow("band 35 lower case") << "14:03:27  [35mhz]" << int(LineKind::Band35) << 0 << 0;
    QTest::newRow("lost, umlaut upper-cased")
        << QStringLiteral("14:03:27  Empfang gestört!") << int(LineKind::ReceptionLost) << 0 << 0;
    QTest::newRow("ok") << "14:03:27  Empfang OK" << int(LineKind::ReceptionOk) << 0 << 0;
    // Under 16 characters a line is Short, and its timeField is not checked below.
    QTest::newRow("15 characters pass over") << "14:03:27    61 " << int(LineKind::Short) << 0 << 0;
    // Where the rest after the time is too short to split, channel and level both take all of it
    // with blanks ignored, as the 617 and 42 rows show.
    QTest::newRow("16 characters, blanks inside numbers ignored")
        << "14:03:27    61 7" << int(LineKind::Reading) << 617 << 617;
    QTest::newRow("short rest used whole for both")
        << "14:03:27        42" << int(LineKind::Reading) << 42 << 42;
    // Text that is no band or reception line still counts as a reading, with channel and level 0.
    QTest::newRow("unrecognised text is a reading of nothing")
        << "14:03:27  Hallo Welt" << int(LineKind::Reading) << 0 << 0;
    // Values outside qint16 clamp to 32767 and -32768.
    QTest::newRow("huge field clamped")
        << "14:03:27  9e99   -9e9" << int(LineKind::Reading) << 32767 << -32768;
}

void TestProtocol::interpretLines() {
    QFETCH(QString, line);
    QFETCH(int, kind);
    QFETCH(int, channel);
    QFETCH(int, level);
    const LineMeaning m = InterpretLine(line);
    QCOMPARE(int(m.kind), kind);
    if (m.kind == LineKind::Reading) {
        QCOMPARE(int(m.channel), channel);
        QCOMPARE(int(m.level), level);
    }
    // Every kind but Short keeps the first 10 characters, e.g. "14:03:27  ", as its timeField.
    if (m.kind != LineKind::Short)
        QCOMPARE(m.timeField, line.left(10));
}

void TestProtocol::replaySlots_data() {
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("channel");
    // Band 0 and 1 are the bands the row names call 35 and 40. A bare number inside the slot range
    // maps to itself, and channels past each band's last slot, 0 and negatives get none.
    QTest::addColumn<int>("slot");  // -1 = ignored
    QTest::newRow("35: 61") << 0 << 61 << 1;
    QTest::newRow("35: 191") << 0 << 191 << 35;
    QTest::newRow("35: 192") << 0 << 192 << -1;
    QTest::newRow("35: 81") << 0 << 81 << 21;
    QTest::newRow("35: bare 30") << 0 << 30 << 30;
    QTest::newRow("35: 0") << 0 << 0 << -1;
    QTest::newRow("40: 50") << 1 << 50 << 0;
    QTest::newRow("40: 81") << 1 << 81 << 10;
    QTest::newRow("40: 420") << 1 << 420 << 42;
    QTest::newRow("40: bare 42") << 1 << 42 << 42;
    QTest::newRow("40: 43") << 1 << 43 << -1;
    QTest::newRow("40: negative") << 1 << -5 << -1;
}

void TestProtocol::replaySlots() {
    QFETCH(int, band);
    QFETCH(int, channel);
    QFETCH(int, slot);
    // An empty optional becomes -1, so "no slot" can be compared like a slot number.
    QCOMPARE(ReplaySlot(band, channel).value_or(-1), slot);
}

QTEST_MAIN(TestProtocol)
#include "tst_protocol.moc"
