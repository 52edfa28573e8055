// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/channelplan.h"
#include "common/chartstate.h"
#include "common/pause.h"
#include "common/textforms.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

class TestCommon : public QObject {
    Q_OBJECT
private slots:
    void numericPrefixValue_data();
    void numericPrefixValue();
    void roundsHalfToEven_data();
    void roundsHalfToEven();
    void clampTestsBoundsBeforeRounding_data();
    void clampTestsBoundsBeforeRounding();
    void padLevelCoversPreviousValue_data();
    void padLevelCoversPreviousValue();
    void signedForm();
    void truthValues_data();
    void truthValues();
    void wholeInt32();
    void timeForms();
    void channelPlanBothWays_data();
    void channelPlanBothWays();
    void channelFrequencies();
    void raw40Positions_data();
    void raw40Positions();
    void levelTableIgnoresOutOfRange();
    void pauseProcessesEventsUntilElapsed();
};

// Each row pins how NumericPrefixValue reads the longest numeric prefix. Blanks anywhere are
// dropped, so " 1 2 " gives 12. A comma ends the number, so "6,5" gives 6. Trailing letters are
// ignored. Text with no digits at all, including a lone sign, gives 0.
void TestCommon::numericPrefixValue_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("integer") << "42" << 42.0;
    QTest::newRow("blanks ignored") << " 1 2 " << 12.0;
    QTest::newRow("decimal point") << "6.5" << 6.5;
    QTest::newRow("comma is no separator") << "6,5" << 6.0;
    QTest::newRow("negative") << "-3" << -3.0;
    QTest::newRow("trailing text") << "150abc" << 150.0;
    QTest::newRow("no number") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("sign only") << "-" << 0.0;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("exponent") << "1e2" << 100.0;
    // An exponent mark with no digits after it is ignored, and the mantissa before it stands, so
    // "7e" reads as 7.
    QTest::newRow("exponent without digits") << "7e" << 7.0;
    // 1e999 does not fit in a double. The expected value is the largest finite double, so the
    // result must saturate rather than become infinity.
    QTest::newRow("huge exponent") << "1e999" << std::numeric_limits<double>::max();
}

void TestCommon::numericPrefixValue() {
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(NumericPrefixValue(text), value);
}

// Ties go to the even neighbour: 0.5 gives 0, 2.5 gives 2 and 25.5 gives 26, and negatives tie the
// same way, so -2.5 gives -2. Values just off a tie, 2.4999 and 2.5001, round normally to 2 and 3.
void TestCommon::roundsHalfToEven_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("rounded");
    QTest::newRow("0.5") << 0.5 << qint64(0);
    QTest::newRow("1.5") << 1.5 << qint64(2);
    QTest::newRow("2.5") << 2.5 << qint64(2);
    QTest::newRow("8.5") << 8.5 << qint64(8);
    QTest::newRow("25.5") << 25.5 << qint64(26);
    QTest::newRow("-2.5") << -2.5 << qint64(-2);
    QTest::newRow("-1.5") << -1.5 << qint64(-2);
    QTest::newRow("2.4999") << 2.4999 << qint64(2);
    QTest::newRow("2.5001") << 2.5001 << qint64(3);
}

void TestCommon::roundsHalfToEven() {
    QFETCH(double, value);
    QFETCH(qint64, rounded);
    QCOMPARE(RoundHalfEven(value), rounded);
}

// The bounds are 0..8 and exact ties round half-even, so 6.5 gives 6 and 7.5 gives 8. Values
// outside the bounds, whether fractional (8.4, -0.4) or whole (12, -3), come back as the nearest
// bound.
void TestCommon::clampTestsBoundsBeforeRounding_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("result");
    QTest::newRow("6.5 -> 6") << 6.5 << 6;
    QTest::newRow("7.5 -> 8") << 7.5 << 8;
    QTest::newRow("8.4 clamped") << 8.4 << 8;
    QTest::newRow("-0.4 clamped") << -0.4 << 0;
    QTest::newRow("12 -> 8") << 12.0 << 8;
    QTest::newRow("-3 -> 0") << -3.0 << 0;
}

void TestCommon::clampTestsBoundsBeforeRounding() {
    QFETCH(double, value);
    QFETCH(int, result);
    QCOMPARE(ClampRounded(value, 0, 8), result);
}

// The padded width depends on the printed length, with the sign counted as a character. "-5" is
// padded like 45, with two blanks on each side (six characters). "-12" is padded like 125, with
// one blank on each side (five characters). One digit gets two blanks on each side (five
// characters).
void TestCommon::padLevelCoversPreviousValue_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("text");
    QTest::newRow("one digit") << 7 << "  7  ";
    QTest::newRow("two digits") << 45 << "  45  ";
    QTest::newRow("three digits") << 125 << " 125 ";
    QTest::newRow("negative one digit") << -5 << "  -5  ";
    QTest::newRow("negative two digits") << -12 << " -12 ";
}

void TestCommon::padLevelCoversPreviousValue() {
    QFETCH(int, level);
    QFETCH(QString, text);
    QCOMPARE(PadLevel(level), text);
}

// A blank takes the place of the minus sign for zero and positive values, so every form carries
// one leading sign column.
void TestCommon::signedForm() {
    QCOMPARE(SignedForm(61), QStringLiteral(" 61"));
    QCOMPARE(SignedForm(0), QStringLiteral(" 0"));
    QCOMPARE(SignedForm(-5), QStringLiteral("-5"));
}

// English and German words are accepted in any case, as are numbers. Any nonzero number is true,
// including -1 and a blank-padded 2, and 0 is false. Other words and the empty string give no
// value, which the value column writes as -1.
void TestCommon::truthValues_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");  // -1 = not a truth value
    QTest::newRow("True") << "True" << 1;
    QTest::newRow("false lower") << "false" << 0;
    QTest::newRow("Wahr") << "WAHR" << 1;
    QTest::newRow("Falsch") << "falsch" << 0;
    QTest::newRow("-1") << "-1" << 1;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("2") << " 2 " << 1;
    QTest::newRow("word") << "ja" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestCommon::truthValues() {
    QFETCH(QString, text);
    QFETCH(int, value);
    const std::optional<bool> truth = TruthValue(text);
    // The optional bool is folded into an int so that one column holds all three outcomes: true 1,
    // false 0, none -1.
    QCOMPARE(truth.has_value() ? int(*truth) : -1, value);
}

// Surrounding blanks are allowed. A trailing character, a value past the signed 32-bit range
// (4294967296) or a null string all give no value.
void TestCommon::wholeInt32() {
    QCOMPARE(WholeInt32(QStringLiteral(" 65280 ")), std::optional<qint32>(65280));
    QCOMPARE(WholeInt32(QStringLiteral("-1")), std::optional<qint32>(-1));
    QCOMPARE(WholeInt32(QStringLiteral("255x")), std::nullopt);
    QCOMPARE(WholeInt32(QStringLiteral("4294967296")), std::nullopt);
    QCOMPARE(WholeInt32(QString()), std::nullopt);
}

// FixedTime is always zero-padded HH:MM:SS. LocaleTime follows the system locale, so only the
// minute and second digits are checked, plus the absence of a zone label and of edge blanks.
void TestCommon::timeForms() {
    const QTime t(7, 3, 9);
    QCOMPARE(FixedTime(t), QStringLiteral("07:03:09"));
    const QString local = LocaleTime(t);
    QVERIFY2(local.contains(QStringLiteral("03")) && local.contains(QStringLiteral("09")),
             qPrintable(local));
    QVERIFY2(!local.contains(QStringLiteral("UTC")) && local == local.trimmed(), qPrintable(local));
}

void TestCommon::channelPlanBothWays_data() {
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("channel");  // 0 = none
    QTest::newRow("35 slot 0") << 0 << 0 << 0;
    QTest::newRow("35 slot 1") << 0 << 1 << 61;
    QTest::newRow("35 slot 10") << 0 << 10 << 70;
    QTest::newRow("35 slot 25") << 0 << 25 << 85;
    QTest::newRow("35 slot 26") << 0 << 26 << 182;
    QTest::newRow("35 slot 35") << 0 << 35 << 191;
    QTest::newRow("35 slot 36") << 0 << 36 << 0;
    QTest::newRow("40 slot 0") << 1 << 0 << 50;
    QTest::newRow("40 slot 9") << 1 << 9 << 59;
    QTest::newRow("40 slot 10") << 1 << 10 << 81;
    QTest::newRow("40 slot 21") << 1 << 21 << 92;
    QTest::newRow("40 slot 22") << 1 << 22 << 400;
    QTest::newRow("40 slot 42") << 1 << 42 << 420;
    QTest::newRow("40 slot 43") << 1 << 43 << 0;
    QTest::newRow("band 2") << 2 << 5 << 0;
}

void TestCommon::channelPlanBothWays() {
    QFETCH(int, band);
    QFETCH(int, slot);
    QFETCH(int, channel);
    // value_or(0) turns "no channel" into the column's 0. The reverse lookup is checked only for
    // real channels, since 0 has no slot to come back to.
    QCOMPARE(ChannelPlan::channelOfSlot(band, slot).value_or(0), channel);
    if (channel != 0)
        QCOMPARE(ChannelPlan::slotOfChannel(band, channel), std::optional<int>(slot));
}

// Every channel of the plan has its frequency, higher slots higher frequencies, nothing else
// has one; the 40 MHz channels stand on the receiver's grid from 40.665 MHz (with its gaps),
// the 41 MHz ones on their own from 41.000 MHz.
void TestCommon::channelFrequencies() {
    // previous starts at 0 in each band, so the first frequency only has to be positive; after
    // that, each slot's frequency must exceed the one before it.
    for (const int band : {int(Band::Mhz35), int(Band::Mhz40)}) {
        int previous = 0;
        for (int slot = ChannelPlan::firstSlot(band); slot <= ChannelPlan::lastSlot(band); ++slot) {
            const int channel = *ChannelPlan::channelOfSlot(band, slot);
            const std::optional<int> khz = ChannelPlan::frequencyKhz(band, channel);
            QVERIFY2(khz, qPrintable(QStringLiteral("%1 MHz Kanal %2").arg(band).arg(channel)));
            QVERIFY(*khz > previous);
            previous = *khz;
        }
    }
    // Raw positions 0..32 that are not gaps must land on 40665 + 10 * raw kHz. For example, raw 12
    // maps to slot 9, channel 59 and 40785 kHz. Raw 33 (slot 22, channel 400) already belongs to
    // the 41 MHz range, which starts at 41000 kHz, so the loop stops at 32.
    for (int raw = 0; raw <= 32; ++raw) {
        const int slot = ChannelPlan::slotOfRaw40(raw);
        if (slot == ChannelPlan::kDiscardSlot40)
            continue;
        const int channel = *ChannelPlan::channelOfSlot(Band::Mhz40, slot);
        QCOMPARE(ChannelPlan::frequencyKhz(Band::Mhz40, channel),
                 std::optional<int>(40665 + 10 * raw));
    }
    // These fixed points pin both ends of each channel range, plus one channel inside the first 35
    // MHz range.
    const struct {
        int band, channel, khz;
    } known[] = {{Band::Mhz35, 61, 35010},  {Band::Mhz35, 80, 35200},  {Band::Mhz35, 85, 35250},
                 {Band::Mhz35, 182, 35820}, {Band::Mhz35, 191, 35910}, {Band::Mhz40, 50, 40665},
                 {Band::Mhz40, 92, 40985},  {Band::Mhz40, 400, 41000}, {Band::Mhz40, 420, 41200}};
    for (const auto& k : known)
        QCOMPARE(ChannelPlan::frequencyKhz(k.band, k.channel), std::optional<int>(k.khz));
    // Channel 60 lies below band 0's first channel, 400 belongs only to band 1, and 61 exists only
    // in band 0, so none of these three lookups has a frequency.
    QCOMPARE(ChannelPlan::frequencyKhz(Band::Mhz35, 60), std::nullopt);
    QCOMPARE(ChannelPlan::frequencyKhz(Band::Mhz35, 400), std::nullopt);  // a 41 MHz channel
    QCOMPARE(ChannelPlan::frequencyKhz(Band::Mhz40, 61), std::nullopt);
}

// Gap positions (4, 8, 9, 28, 54, 55) all go to slot 43, and each real position below a gap moves
// down to close it. Raws 5..7 map to 4..6 and raws 10..12 to 7..9, so raw 15 is slot 10 and the
// top raw, 53, is slot 42.
void TestCommon::raw40Positions_data() {
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("slot");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("3") << 3 << 3;
    QTest::newRow("4 gap") << 4 << 43;
    QTest::newRow("5") << 5 << 4;
    QTest::newRow("8 gap") << 8 << 43;
    QTest::newRow("9 gap") << 9 << 43;
    QTest::newRow("12") << 12 << 9;
    QTest::newRow("15") << 15 << 10;
    QTest::newRow("22") << 22 << 15;
    QTest::newRow("27") << 27 << 18;
    QTest::newRow("28 gap") << 28 << 43;
    QTest::newRow("30") << 30 << 19;
    QTest::newRow("33") << 33 << 22;
    QTest::newRow("53") << 53 << 42;
    QTest::newRow("54 gap") << 54 << 43;
    QTest::newRow("55 gap") << 55 << 43;
}

void TestCommon::raw40Positions() {
    QFETCH(int, raw);
    QFETCH(int, slot);
    QCOMPARE(ChannelPlan::slotOfRaw40(raw), slot);
}

// Slot 44 is still inside a band's table, but slot 45 and bands 2 and -1 are not. Writes outside
// the table are dropped, and reads there return 0.
void TestCommon::levelTableIgnoresOutOfRange() {
    BandLevels table;
    table.setLevel(Band::Mhz35, 44, 7);
    table.setLevel(Band::Mhz35, 45, 9);
    table.setLevel(2, 0, 9);
    table.setLevel(-1, 0, 9);
    QCOMPARE(table.level(Band::Mhz35, 44), qint16(7));
    QCOMPARE(table.level(Band::Mhz35, 45), qint16(0));
    QCOMPARE(table.level(2, 0), qint16(0));
    // clear() must zero every stored level, not just hide it.
    table.clear();
    QCOMPARE(table.level(Band::Mhz35, 44), qint16(0));
}

// The 10 ms single-shot timer can only fire if Pause keeps the event loop running during its 0.1 s
// wait. The elapsed check shows the pause still lasts the full 100 ms.
void TestCommon::pauseProcessesEventsUntilElapsed() {
    bool nestedRan = false;
    QTimer::singleShot(10, this, [&] { nestedRan = true; });
    QElapsedTimer elapsed;
    elapsed.start();
    Pause(0.1);
    QVERIFY(nestedRan);
    QVERIFY(elapsed.elapsed() >= 100);
}

QTEST_MAIN(TestCommon)
#include "tst_common.moc"
