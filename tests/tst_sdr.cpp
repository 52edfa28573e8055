// SPDX-License-Identifier: GPL-3.0-or-later
// The SDR receiver's logic: the channel analyser on synthesised bands (levels, offsets,
// deviations, widths, spill, overload, the noise floor, both bands, a retune), the receivers'
// names, a transmitter's figures judged and the stick calibrated.

#include "common/chartstate.h"
#include "sdr/channelanalyser.h"
#include "sdr/iqsynth.h"
#include "sdr/sdraddress.h"
#include "sdr/sdrbands.h"
#include "sdr/transmitterfigures.h"

#include <QTest>

#include <cmath>

// Tests the SDR receiver's logic end to end on synthetic input: IqSynth builds I/Q samples of
// chosen carriers, ChannelAnalyser turns them into per-channel sweeps, and the checks read those
// sweeps back against the carriers' settings. Later tests feed the sweeps to FigureCollector and
// FiguresSinceSwitchOn for a transmitter's figures, then to JudgeFigures and CalibrateStick, so
// the analyser's output is checked as the check's input. The name parser SdrName::Parse and
// ParseCarriers are tested on good and bad text, and the German error messages are matched by
// fragments. Each analyser is tuned before it is fed. The metatype declaration lets a vector of
// carriers be a column of the data-driven rows.
Q_DECLARE_METATYPE(std::vector<SynthCarrier>)

namespace {

// A carrier of the 35 MHz band unless said otherwise.
SynthCarrier Carrier(int channel, double levelDb, double offsetHz = 0.0,
                     double deviationHz = 2500.0, double widthHz = 0.0, int band = Band::Mhz35) {
    // Only the listed fields are set; any other SynthCarrier field keeps its default.
    SynthCarrier c;
    c.band = band;
    c.channel = channel;
    c.levelDb = levelDb;
    c.offsetHz = offsetHz;
    c.deviationHz = deviationHz;
    c.widthHz = widthHz;
    return c;
}

SynthSettings BandSynth(int band, double noise = 0.01) {
    SynthSettings s;
    // The synth and the analyser in Sweeps both take this default centre, so a carrier's channel
    // lands where the analyser looks for it.
    s.centreHz = SdrBands::defaultCentreHz(band);
    s.noise = noise;
    return s;
}

// The sweeps of `seconds` of a band with these carriers.
std::vector<ChannelSweep> Sweeps(int band, const std::vector<SynthCarrier>& carriers,
                                 double seconds = 0.2, double noise = 0.01) {
    IqSynth synth(BandSynth(band, noise), carriers);
    ChannelAnalyser analyser;
    analyser.tune(band, SdrBands::defaultCentreHz(band));
    // The sample count is seconds times the stick's rate, so 0.2 s gives the analyser a few whole
    // sweeps to finish.
    const std::vector<IqSample> samples = synth.generate(size_t(seconds * SdrBands::kRateHz));
    return analyser.feed(samples.data(), samples.size());
}

ChannelSweep LastSweep(int band, const std::vector<SynthCarrier>& carriers, double noise = 0.01) {
    const std::vector<ChannelSweep> sweeps = Sweeps(band, carriers, 0.2, noise);
    // An empty result gives a default sweep, whose channel lookups fall through to Of's empty
    // measurement.
    if (sweeps.empty())
        return ChannelSweep();
    // The last sweep is used because every frame in it already holds the carriers' steady signal.
    return sweeps.back();
}

const ChannelMeasurement& Of(const ChannelSweep& sweep, int channel) {
    // A static default stands in for a channel the sweep lacks, so a test can read its fields
    // without a null check.
    static const ChannelMeasurement none;
    const ChannelMeasurement* m = sweep.find(channel);
    return m ? *m : none;
}

}  // namespace

// Each _data slot fills the rows that QTest runs through the slot of the same name without the
// suffix.
class TestSdr : public QObject {
    Q_OBJECT
private slots:
    void bandsTakeTheirChannelsFromThePlan();
    void sweepsComeTwentyTimesASecond();

    void levelsFollowTheScale_data();
    void levelsFollowTheScale();
    void offsetsAreMeasured_data();
    void offsetsAreMeasured();
    void deviationsAreMeasured_data();
    void deviationsAreMeasured();
    void widthsAreMeasured_data();
    void widthsAreMeasured();
    void spillIsToldFromATransmitter_data();
    void spillIsToldFromATransmitter();
    void overloadIsSamplesAtFullScale_data();
    void overloadIsSamplesAtFullScale();
    void noiseFloorComesFromTheGaps_data();
    void noiseFloorComesFromTheGaps();
    void bothBandsAreMeasured_data();
    void bothBandsAreMeasured();
    void samplesAfterARetuneAreDropped();
    void uncorrectedPpmIsTakenOut();

    void namesAreRead_data();
    void namesAreRead();
    void wrongNamesAreRefused_data();
    void wrongNamesAreRefused();
    void carrierListsAreRead();

    void figuresAreJudged_data();
    void figuresAreJudged();
    void switchedOnTransmitterIsMeasured_data();
    void switchedOnTransmitterIsMeasured();
    void stickIsCalibratedFromAKnownGoodTransmitter();
    void figuresSinceTheSwitchOn();
};

void TestSdr::bandsTakeTheirChannelsFromThePlan() {
    const std::vector<SdrBands::Channel>& b35 = SdrBands::channelsOf(Band::Mhz35);
    QCOMPARE(int(b35.size()), 35);
    QCOMPARE(b35.front().channel, 61);
    QCOMPARE(b35.front().frequencyHz, 35.010e6);
    QCOMPARE(b35.back().channel, 191);
    QCOMPARE(b35.back().frequencyHz, 35.910e6);
    const std::vector<SdrBands::Channel>& b40 = SdrBands::channelsOf(Band::Mhz40);
    QCOMPARE(int(b40.size()), 43);
    QCOMPARE(b40.front().frequencyHz, 40.665e6);
    QCOMPARE(b40.back().frequencyHz, 41.200e6);
    QCOMPARE(SdrBands::bandAt(SdrBands::kCentre35Hz), int(Band::Mhz35));
    QCOMPARE(SdrBands::bandAt(SdrBands::kCentre40Hz), int(Band::Mhz40));
    // 38 MHz lies between the two bands, so no band is found and -1 comes back.
    QCOMPARE(SdrBands::bandAt(38.0e6), -1);
}

void TestSdr::sweepsComeTwentyTimesASecond() {
    // One second of one carrier gives enough samples to count how many sweeps the analyser
    // completes.
    const std::vector<ChannelSweep> sweeps = Sweeps(Band::Mhz35, {Carrier(70, 30)}, 1.0);
    // 50 ms each, the last one's frame overlapping the next second.
    QVERIFY2(sweeps.size() == 19 || sweeps.size() == 20,
             qPrintable(QString::number(sweeps.size())));
    // A sweep spans 25 frames spaced 4096 samples apart, so consecutive sweeps start 25 × 4096 =
    // 102400 samples apart.
    QCOMPARE(sweeps.front().frames, 25);
    QCOMPARE(sweeps[1].firstSample - sweeps[0].firstSample, qint64(25 * 4096));
}

void TestSdr::levelsFollowTheScale_data() {
    QTest::addColumn<double>("levelDb");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");
    // The bands rise about 2.5 points per dB: 10 dB reads near 30, 30 dB near 80, 60 dB near 155.
    QTest::newRow("10 dB") << 10.0 << 28 << 32;
    QTest::newRow("20 dB: busy at the warning level 50 after the damping of 5") << 20.0 << 55 << 58;
    QTest::newRow("30 dB") << 30.0 << 78 << 82;
    QTest::newRow("40 dB") << 40.0 << 103 << 107;
    QTest::newRow("60 dB") << 60.0 << 153 << 157;
}

void TestSdr::levelsFollowTheScale() {
    QFETCH(double, levelDb);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    // Channel 75 alone carries a signal, so every other channel's level shows what noise and spill
    // read.
    const ChannelSweep sweep = LastSweep(Band::Mhz35, {Carrier(75, levelDb)});
    const int level = Of(sweep, 75).level;
    QVERIFY2(level >= lowest && level <= highest,
             qPrintable(QStringLiteral("level %1 for %2 dB").arg(level).arg(levelDb)));
    // Noise alone everywhere else, spill beside a strong one left aside.
    for (const ChannelMeasurement& m : sweep.channels) {
        // Channels 74 and 76 are skipped, because spill from a strong carrier may raise them.
        if (std::abs(m.channel - 75) > 1)
            QVERIFY2(m.level < 10,
                     qPrintable(QStringLiteral("channel %1: %2").arg(m.channel).arg(m.level)));
    }
}

void TestSdr::offsetsAreMeasured_data() {
    QTest::addColumn<double>("offsetHz");
    QTest::addColumn<double>("levelDb");
    QTest::newRow("on the centre") << 0.0 << 30.0;
    QTest::newRow("1 kHz above") << 1000.0 << 30.0;
    QTest::newRow("2.2 kHz below") << -2200.0 << 30.0;
    QTest::newRow("3 kHz above (a wrong crystal)") << 3000.0 << 30.0;
    QTest::newRow("130 Hz above, a weak one") << 130.0 << 20.0;
    QTest::newRow("off a bin's grid") << 377.0 << 25.0;
}

void TestSdr::offsetsAreMeasured() {
    QFETCH(double, offsetHz);
    QFETCH(double, levelDb);
    // The 1500 Hz deviation is fixed, so only the offset and level change between rows.
    const ChannelSweep sweep = LastSweep(Band::Mhz35, {Carrier(68, levelDb, offsetHz, 1500.0)});
    const ChannelMeasurement& m = Of(sweep, 68);
    QVERIFY(m.measured);
    // 50 Hz is the tolerance throughout the file for a measured offset.
    QVERIFY2(std::abs(m.offsetHz - offsetHz) <= 50.0,
             qPrintable(QStringLiteral("measured %1 Hz").arg(m.offsetHz)));
}

void TestSdr::deviationsAreMeasured_data() {
    QTest::addColumn<double>("deviationHz");
    QTest::newRow("1 kHz") << 1000.0;
    QTest::newRow("2 kHz") << 2000.0;
    QTest::newRow("3 kHz") << 3000.0;
}

void TestSdr::deviationsAreMeasured() {
    QFETCH(double, deviationHz);
    // A 200 Hz offset goes along with each deviation, so the test shows the deviation does not
    // pull the offset away from the carrier's centre.
    const ChannelSweep sweep = LastSweep(Band::Mhz35, {Carrier(183, 30, 200.0, deviationHz)});
    const ChannelMeasurement& m = Of(sweep, 183);
    QVERIFY(m.measured);
    QVERIFY2(std::abs(m.deviationHz - deviationHz) <= 100.0,
             qPrintable(QStringLiteral("measured %1 Hz").arg(m.deviationHz)));
    QVERIFY2(std::abs(m.offsetHz - 200.0) <= 50.0,
             qPrintable(QStringLiteral("offset %1 Hz").arg(m.offsetHz)));
}

void TestSdr::widthsAreMeasured_data() {
    QTest::addColumn<double>("deviationHz");
    QTest::addColumn<double>("widthHz");
    QTest::addColumn<double>("lowestHz");
    QTest::addColumn<double>("highestHz");
    // With no splatter width, the measured width follows the deviation: tones at ±2.5 kHz give 5.5
    // to 7 kHz.
    QTest::newRow("two tones at ±2.5 kHz") << 2500.0 << 0.0 << 5500.0 << 7000.0;
    QTest::newRow("two tones at ±1 kHz") << 1000.0 << 0.0 << 2000.0 << 3500.0;
    // With a splatter width given, the measured width follows that width instead of the deviation.
    QTest::newRow("splatter over 6 kHz") << 1000.0 << 6000.0 << 5500.0 << 6500.0;
    // 8.5 kHz is above the 8 kHz that JudgeFigures calls wide, as the figuresAreJudged rows show.
    QTest::newRow("splatter over 8.5 kHz: wide") << 1000.0 << 8500.0 << 8000.0 << 9000.0;
}

void TestSdr::widthsAreMeasured() {
    QFETCH(double, deviationHz);
    QFETCH(double, widthHz);
    QFETCH(double, lowestHz);
    QFETCH(double, highestHz);
    const ChannelSweep sweep = LastSweep(Band::Mhz35, {Carrier(80, 30, 0.0, deviationHz, widthHz)});
    const ChannelMeasurement& m = Of(sweep, 80);
    QVERIFY(m.measured);
    QVERIFY2(m.bandwidthHz >= lowestHz && m.bandwidthHz <= highestHz,
             qPrintable(QStringLiteral("measured %1 Hz").arg(m.bandwidthHz)));
}

void TestSdr::spillIsToldFromATransmitter_data() {
    QTest::addColumn<std::vector<SynthCarrier>>("carriers");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("spillOf");  // 0: none
    // A 55 dB carrier splattered over 26 kHz reaches channels 69 and 71, which it is expected to
    // be blamed for.
    const SynthCarrier splatterer = Carrier(70, 55, 0.0, 2000.0, 26000.0);
    QTest::newRow("below a splatterer") << std::vector<SynthCarrier>{splatterer} << 69 << 70;
    QTest::newRow("above a splatterer") << std::vector<SynthCarrier>{splatterer} << 71 << 70;
    QTest::newRow("the splatterer itself") << std::vector<SynthCarrier>{splatterer} << 70 << 0;
    // Two equal carriers side by side are both transmitters, so neither is marked as the other's
    // spill.
    QTest::newRow("two neighbours of one strength")
        << std::vector<SynthCarrier>{Carrier(70, 35), Carrier(71, 35)} << 71 << 0;
    // A weaker clean carrier beside a stronger clean one is still its own transmitter, not spill.
    QTest::newRow("a weaker transmitter beside a clean one")
        << std::vector<SynthCarrier>{Carrier(70, 40, 0.0, 2000.0), Carrier(71, 25)} << 71 << 0;
}

void TestSdr::spillIsToldFromATransmitter() {
    QFETCH(std::vector<SynthCarrier>, carriers);
    QFETCH(int, channel);
    QFETCH(int, spillOf);
    const ChannelSweep sweep = LastSweep(Band::Mhz35, carriers);
    const ChannelMeasurement& m = Of(sweep, channel);
    // Every row's channel reads busy, so spillOf is judged only on channels that hold a signal.
    QVERIFY2(m.level >= 50, qPrintable(QStringLiteral("level %1").arg(m.level)));
    QVERIFY(m.measured);
    // A missing spillOf reads as 0, the column's "none".
    QCOMPARE(m.spillOf.value_or(0), spillOf);
}

void TestSdr::overloadIsSamplesAtFullScale_data() {
    QTest::addColumn<double>("levelDb");
    QTest::addColumn<bool>("overload");
    QTest::newRow("a strong pilot, below full scale") << 60.0 << false;
    QTest::newRow("a pilot beside the stick") << 80.0 << true;
}

void TestSdr::overloadIsSamplesAtFullScale() {
    QFETCH(double, levelDb);
    QFETCH(bool, overload);
    // Through the stick's bytes, where full scale is where the converter ends.
    IqSynth synth(BandSynth(Band::Mhz35), {Carrier(64, levelDb)});
    const size_t count = size_t(0.2 * SdrBands::kRateHz);
    std::vector<std::uint8_t> bytes(2 * count);
    synth.generateCu8(bytes.data(), count);
    std::vector<IqSample> samples(count);
    Cu8::ToSamples(bytes.data(), count, samples.data());
    ChannelAnalyser analyser;
    analyser.tune(Band::Mhz35, SdrBands::kCentre35Hz);
    const std::vector<ChannelSweep> sweeps = analyser.feed(samples.data(), samples.size());
    QVERIFY(!sweeps.empty());
    // Overload and a nonzero count of full-scale samples must go together: both at 80 dB, neither
    // at 60 dB.
    QCOMPARE(sweeps.back().overload, overload);
    QCOMPARE(sweeps.back().fullScaleSamples > 0, overload);
}

void TestSdr::noiseFloorComesFromTheGaps_data() {
    QTest::addColumn<double>("noise");
    QTest::addColumn<std::vector<SynthCarrier>>("carriers");
    std::vector<SynthCarrier> many;
    // The odd channels 61 to 85, thirteen carriers, leave the channels between them as the gaps
    // the floor is taken from.
    for (int channel = 61; channel <= 85; channel += 2)
        many.push_back(Carrier(channel, 40));
    QTest::newRow("a quiet band") << 0.01 << std::vector<SynthCarrier>{};
    QTest::newRow("a quiet band, lower noise") << 0.003 << std::vector<SynthCarrier>{};
    QTest::newRow("every other channel busy") << 0.01 << many;
}

void TestSdr::noiseFloorComesFromTheGaps() {
    QFETCH(double, noise);
    QFETCH(std::vector<SynthCarrier>, carriers);
    const ChannelSweep sweep = LastSweep(Band::Mhz35, carriers, noise);
    // The noise's power in one bin, of a full-scale carrier's.
    const double expected = 20.0 * std::log10(noise) - 10.0 * std::log10(8192.0);
    QVERIFY2(
        std::abs(sweep.noiseFloorDbfs - expected) <= 0.7,
        qPrintable(QStringLiteral("%1 dBFS, expected %2").arg(sweep.noiseFloorDbfs).arg(expected)));
    // Each carrier reads within 1 dB of 40 above the floor, so its levelDb is measured against
    // this floor.
    for (const SynthCarrier& c : carriers)
        QVERIFY(std::abs(Of(sweep, c.channel).aboveFloorDb - 40.0) <= 1.0);
}

void TestSdr::bothBandsAreMeasured_data() {
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("channel");
    QTest::addColumn<double>("offsetHz");
    QTest::newRow("35 MHz, lowest") << int(Band::Mhz35) << 61 << 400.0;
    QTest::newRow("35 MHz, highest") << int(Band::Mhz35) << 191 << -300.0;
    QTest::newRow("40 MHz, lowest") << int(Band::Mhz40) << 50 << 200.0;
    QTest::newRow("40 MHz, beside the centre") << int(Band::Mhz40) << 89 << -700.0;
    // Channels 400 to 420 are the 41 MHz channels, and they are analysed with the 40 MHz band.
    QTest::newRow("41 MHz, first") << int(Band::Mhz40) << 400 << 0.0;
    QTest::newRow("41 MHz, highest") << int(Band::Mhz40) << 420 << 1500.0;
}

void TestSdr::bothBandsAreMeasured() {
    QFETCH(int, band);
    QFETCH(int, channel);
    QFETCH(double, offsetHz);
    SynthCarrier c = Carrier(channel, 30, offsetHz, 2000.0, 0.0, band);
    const ChannelSweep sweep = LastSweep(band, {c});
    QCOMPARE(sweep.band, band);
    const ChannelMeasurement& m = Of(sweep, channel);
    // 78 to 82 is the 30 dB range from levelsFollowTheScale, so the level scale holds on both
    // bands and at the band edges.
    QVERIFY2(m.level >= 78 && m.level <= 82, qPrintable(QString::number(m.level)));
    QVERIFY2(std::abs(m.offsetHz - offsetHz) <= 50.0, qPrintable(QString::number(m.offsetHz)));
    int busy = 0;
    for (const ChannelMeasurement& other : sweep.channels)
        busy += other.level >= 25 ? 1 : 0;
    // Exactly one channel at 25 or above shows that the carrier does not also appear on some other
    // channel of the band.
    QCOMPARE(busy, 1);
}

void TestSdr::samplesAfterARetuneAreDropped() {
    ChannelAnalyser analyser;
    analyser.tune(Band::Mhz35, SdrBands::kCentre35Hz);
    IqSynth band35(BandSynth(Band::Mhz35), {Carrier(70, 30)});
    std::vector<IqSample> samples = band35.generate(size_t(0.1 * SdrBands::kRateHz));
    // 0.1 s gives exactly one complete sweep before the retune.
    QCOMPARE(int(analyser.feed(samples.data(), samples.size()).size()), 1);

    // Retuned to 40 MHz; the buffers still hold samples of before: what they show (here a
    // transmitter on channel 400's place) is dropped, then the band as it is (channel 55).
    const qint64 retunedAt = analyser.samplesTaken() + analyser.samplesDropped();
    analyser.tune(Band::Mhz40, SdrBands::kCentre40Hz);
    const size_t settle = size_t(0.1 * SdrBands::kRateHz);
    // The stale synth stands for samples still buffered from before the retune, placed where
    // channel 400 lies.
    IqSynth stale(BandSynth(Band::Mhz40), {Carrier(400, 40, 0.0, 2000.0, 0.0, Band::Mhz40)});
    IqSynth band40(BandSynth(Band::Mhz40), {Carrier(55, 30, 0.0, 2000.0, 0.0, Band::Mhz40)});
    std::vector<IqSample> after = stale.generate(settle);
    const std::vector<IqSample> fresh = band40.generate(size_t(0.2 * SdrBands::kRateHz));
    after.insert(after.end(), fresh.begin(), fresh.end());
    const std::vector<ChannelSweep> sweeps = analyser.feed(after.data(), after.size());
    // Exactly the settling length is dropped after the retune: 0.1 s of samples, no more and no
    // fewer.
    QCOMPARE(analyser.samplesDropped(), qint64(settle));
    // The 0.2 s of fresh samples is enough for at least three sweeps.
    QVERIFY(sweeps.size() >= 3);
    for (const ChannelSweep& sweep : sweeps) {
        QCOMPARE(sweep.band, int(Band::Mhz40));
        // No sweep may start within the dropped span, so no sweep mixes samples from before the
        // retune with samples from after it.
        QVERIFY(sweep.firstSample >= retunedAt + qint64(settle));
        // Channel 400 must read as noise, showing the stale samples never reached a sweep.
        QVERIFY2(Of(sweep, 400).level < 10, qPrintable(QString::number(Of(sweep, 400).level)));
        QVERIFY(Of(sweep, 55).level >= 78);
    }
}

void TestSdr::uncorrectedPpmIsTakenOut() {
    // A stick 80 ppm fast: 2.8 kHz at 35 MHz; told, the analyser measures the true offset.
    SynthSettings s = BandSynth(Band::Mhz35);
    // The synth's ppm makes the stick 80 ppm fast, moving every carrier in the samples that the
    // analyser sees.
    s.ppm = 80.0;
    IqSynth synth(s, {Carrier(75, 30, 300.0, 1000.0)});
    const std::vector<IqSample> samples = synth.generate(size_t(0.2 * SdrBands::kRateHz));
    // The same samples are analysed twice: once without a correction and once told the error.
    for (const double told : {0.0, 80.0}) {
        AnalyserSettings settings;
        settings.uncorrectedPpm = told;
        ChannelAnalyser analyser(settings);
        analyser.tune(Band::Mhz35, SdrBands::kCentre35Hz);
        const std::vector<ChannelSweep> sweeps = analyser.feed(samples.data(), samples.size());
        QVERIFY(!sweeps.empty());
        const double offset = Of(sweeps.back(), 75).offsetHz;
        // Without the correction the reading is 300 Hz less 80 ppm of the centre; with the
        // comment's 2.8 kHz that is about -2.5 kHz.
        const double expected = told == 0.0 ? 300.0 - 80e-6 * SdrBands::kCentre35Hz : 300.0;
        QVERIFY2(std::abs(offset - expected) <= 50.0,
                 qPrintable(QStringLiteral("%1 Hz, expected %2").arg(offset).arg(expected)));
    }
}

void TestSdr::namesAreRead_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("band");  // SdrAddress::BandChoice
    QTest::addColumn<double>("gainDb");
    QTest::addColumn<double>("ppm");
    QTest::addColumn<double>("rateHz");
    QTest::addColumn<double>("centreHz");  // 0: none
    using K = SdrAddress::Kind;
    using B = SdrAddress::BandChoice;
    // With no options the defaults show: gain 10 dB, ppm 0, rate 2.048 MHz, the stored band and no
    // centre.
    QTest::newRow("a stick by SoapySDR")
        << "soapy:driver=rtlsdr,serial=00000001" << int(K::Soapy) << "driver=rtlsdr,serial=00000001"
        << 0 << int(B::Stored) << 10.0 << 0.0 << 2.048e6 << 0.0;
    // Options follow the "?" and are separated by "&"; the target keeps only the text before the
    // "?".
    QTest::newRow("a stick with its options")
        << "soapy:driver=rtlsdr?band=both&gain=7.7&ppm=-62&scale=3" << int(K::Soapy)
        << "driver=rtlsdr" << 0 << int(B::Both) << 7.7 << -62.0 << 2.048e6 << 0.0;
    QTest::newRow("an rtl_tcp server")
        << "rtltcp://192.168.4.2:1234?band=40" << int(K::RtlTcp) << "192.168.4.2" << 1234
        << int(B::Mhz40) << 10.0 << 0.0 << 2.048e6 << 0.0;
    // The IPv6 host loses its brackets in the target, and the port after them is still read.
    QTest::newRow("an rtl_tcp server by IPv6")
        << "rtltcp://[::1]:1234" << int(K::RtlTcp) << "::1" << 1234 << int(B::Stored) << 10.0 << 0.0
        << 2.048e6 << 0.0;
    // A rate and centre may carry an M suffix: 2.4M reads as 2.4e6 Hz.
    QTest::newRow("a file with rate and centre")
        << "iq:/data/feld.cu8?rate=2.4M&centre=35.46M&band=35&ppm=71" << int(K::File)
        << "/data/feld.cu8" << 0 << int(B::Mhz35) << 10.0 << 71.0 << 2.4e6 << 35.46e6;
    // A centre without a suffix is read in Hz.
    QTest::newRow("a file, centre in Hz")
        << "iq:feld.cu8?centre=40950000" << int(K::File) << "feld.cu8" << 0 << int(B::Stored)
        << 10.0 << 0.0 << 2.048e6 << 40.95e6;
}

void TestSdr::namesAreRead() {
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QString, target);
    QFETCH(int, port);
    QFETCH(int, band);
    QFETCH(double, gainDb);
    QFETCH(double, ppm);
    QFETCH(double, rateHz);
    QFETCH(double, centreHz);
    // IsSdr is checked first, so each of these names is recognised as an SDR name before it is
    // parsed.
    QVERIFY(SdrName::IsSdr(name));
    const SdrName::Parsed parsed = SdrName::Parse(name);
    // The parse error is printed if the address is missing.
    QVERIFY2(parsed.address, qPrintable(parsed.error));
    const SdrAddress& a = *parsed.address;
    QCOMPARE(int(a.kind), kind);
    QCOMPARE(a.target, target);
    QCOMPARE(int(a.port), port);
    QCOMPARE(int(a.band), band);
    QCOMPARE(a.gainDb, gainDb);
    QCOMPARE(a.ppm, ppm);
    QCOMPARE(a.rateHz, rateHz);
    QCOMPARE(a.centreHz.value_or(0.0), centreHz);
    // The address keeps the full name as given, options included.
    QCOMPARE(a.text, name);
}

void TestSdr::wrongNamesAreRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("said");
    QTest::newRow("rtl_tcp without a port") << "rtltcp://stick"
                                            << "SDR „rtltcp://stick“: rtltcp:// braucht HOST:PORT";
    // 70000 is beyond the 16-bit port range, so a port that is present is also refused.
    QTest::newRow("rtl_tcp port out of range") << "rtltcp://stick:70000"
                                               << "braucht HOST:PORT";
    QTest::newRow("a file without a path") << "iq:?band=35"
                                           << "iq: braucht den Pfad";
    QTest::newRow("a band that is none") << "soapy:driver=rtlsdr?band=27"
                                         << "band= muss 35, 40 oder both sein";
    QTest::newRow("a gain that is no number") << "soapy:?gain=laut"
                                              << "gain= braucht";
    QTest::newRow("a gain beyond any stick") << "soapy:?gain=99"
                                             << "von 0 bis 60";
    QTest::newRow("ppm beyond reason") << "rtltcp://h:1?ppm=900"
                                       << "ppm= braucht";
    // rate= applies only to iq: files, so it is refused for a device.
    QTest::newRow("rate for a device") << "soapy:driver=rtlsdr?rate=2.4M"
                                       << "rate= gilt nur für iq:-Dateien";
    QTest::newRow("centre that is no frequency") << "iq:a.cu8?centre=mitte"
                                                 << "centre= braucht";
    QTest::newRow("an unknown option") << "iq:a.cu8?colour=red"
                                       << "unbekannte Angabe „colour“ (erlaubt: band, gain, ppm, "
                                          "scale, rate, centre)";
    QTest::newRow("a scale beyond reason") << "iq:a.cu8?scale=0"
                                           << "scale= braucht";
    // An option given twice is refused, not overwritten by the later value.
    QTest::newRow("an option twice") << "iq:a.cu8?ppm=1&ppm=2"
                                     << "„ppm=“ steht doppelt";
    // A file holds one band only, so band=both is refused for iq: names.
    QTest::newRow("both bands from one file") << "iq:a.cu8?band=both"
                                              << "eine Datei hält nur";
}

void TestSdr::wrongNamesAreRefused() {
    QFETCH(QString, name);
    QFETCH(QString, said);
    const SdrName::Parsed parsed = SdrName::Parse(name);
    // A refused name gives no address, only an error.
    QVERIFY(!parsed.address);
    QVERIFY2(parsed.error.contains(said), qPrintable(parsed.error));
    // Every error starts with the same prefix, so callers can show the message as given.
    QVERIFY(parsed.error.startsWith(QStringLiteral("SDR „")));
}

void TestSdr::carrierListsAreRead() {
    // Fields are channel:level:offset:deviation:width; only the first two are required.
    const auto carriers = ParseCarriers(Band::Mhz35, "70:30,75:40:3000:2000:6000");
    QVERIFY(carriers);
    QCOMPARE(int(carriers->size()), 2);
    QCOMPARE((*carriers)[1].channel, 75);
    QCOMPARE((*carriers)[1].offsetHz, 3000.0);
    QCOMPARE((*carriers)[1].deviationHz, 2000.0);
    QCOMPARE((*carriers)[1].widthHz, 6000.0);
    // A semicolon separates carriers as well as a comma.
    QCOMPARE(int(ParseCarriers(Band::Mhz35, "70:30;71:20")->size()), 2);
    // Channel 400 is not in the 35 MHz plan, so the whole list is refused.
    QVERIFY(!ParseCarriers(Band::Mhz35, "400:30"));  // a 41 MHz channel
    QVERIFY(!ParseCarriers(Band::Mhz35, "70"));
    // A level that is not a number refuses the list.
    QVERIFY(!ParseCarriers(Band::Mhz40, "400:x"));
}

void TestSdr::figuresAreJudged_data() {
    QTest::addColumn<double>("offsetHz");
    QTest::addColumn<double>("widthHz");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    using S = FigureVerdict::State;
    QTest::newRow("a wrong crystal above")
        << 3000.0 << 5500.0 << int(S::Offset)
        << "Dein Sender liegt 3,0 kHz über der Mitte von Kanal 75 – Quarz prüfen lassen.";
    QTest::newRow("a wrong crystal below")
        << -2620.0 << 5500.0 << int(S::Offset)
        << "Dein Sender liegt 2,6 kHz unter der Mitte von Kanal 75 – Quarz prüfen lassen.";
    QTest::newRow("a good one") << 210.0 << 5480.0 << int(S::Confirmed)
                                << "bestätigt, 0,2 kHz über der Mitte, 5,5 kHz breit";
    QTest::newRow("a good one below") << -400.0 << 6000.0 << int(S::Confirmed)
                                      << "bestätigt, 0,4 kHz unter der Mitte, 6,0 kHz breit";
    // 2040 Hz shows as 2,0 kHz and is still confirmed, while -2620 Hz in the row above is an
    // offset.
    QTest::newRow("2.0 kHz as said is within") << 2040.0 << 5000.0 << int(S::Confirmed)
                                               << "bestätigt, 2,0 kHz über der Mitte, 5,0 kHz "
                                                  "breit";
    // 8600 Hz is more than 8 kHz, so Wide applies even though the offset is small.
    QTest::newRow("too wide") << 500.0 << 8600.0 << int(S::Wide)
                              << "Dein Sender ist 8,6 kHz breit (mehr als 8 kHz) – Sender "
                                 "prüfen lassen.";
}

void TestSdr::figuresAreJudged() {
    QFETCH(double, offsetHz);
    QFETCH(double, widthHz);
    QFETCH(int, state);
    QFETCH(QString, text);
    // Only the channel, offset and width are set, so the verdict rests on those alone.
    TransmitterFigures f;
    f.channel = 75;
    f.offsetHz = offsetHz;
    f.bandwidthHz = widthHz;
    const FigureVerdict v = JudgeFigures(f);
    QCOMPARE(int(v.state), state);
    QCOMPARE(v.text, text);
}

void TestSdr::switchedOnTransmitterIsMeasured_data() {
    QTest::addColumn<double>("offsetHz");
    QTest::addColumn<double>("widthHz");
    QTest::addColumn<int>("state");
    using S = FigureVerdict::State;
    QTest::newRow("offset") << 3000.0 << 0.0 << int(S::Offset);
    QTest::newRow("confirmed") << 200.0 << 0.0 << int(S::Confirmed);
    // 9500 Hz of splatter makes the carrier wide.
    QTest::newRow("wide") << 0.0 << 9500.0 << int(S::Wide);
}

void TestSdr::switchedOnTransmitterIsMeasured() {
    QFETCH(double, offsetHz);
    QFETCH(double, widthHz);
    QFETCH(int, state);
    // Quiet, then the pilot switches on: the figures within a second of the first sample.
    IqSynth quiet(BandSynth(Band::Mhz35), {});
    IqSynth on(BandSynth(Band::Mhz35), {Carrier(75, 30, offsetHz, 2000.0, widthHz)});
    std::vector<IqSample> samples = quiet.generate(size_t(0.2 * SdrBands::kRateHz));
    // The switch-on index is the sample count of the quiet stretch: 0.2 s of samples.
    const qint64 switchedOn = qint64(samples.size());
    const std::vector<IqSample> after = on.generate(size_t(1.0 * SdrBands::kRateHz));
    samples.insert(samples.end(), after.begin(), after.end());
    ChannelAnalyser analyser;
    analyser.tune(Band::Mhz35, SdrBands::kCentre35Hz);
    FigureCollector collector(75);
    std::optional<TransmitterFigures> figures;
    qint64 decidedAt = 0;
    for (const ChannelSweep& sweep : analyser.feed(samples.data(), samples.size())) {
        // Sweeps that began before the switch-on are skipped, so the collector sees only the
        // transmission.
        if (sweep.firstSample < switchedOn)
            continue;  // a sweep begun before the switch-on
        collector.take(sweep);
        // The time is taken once, at the first sweep that yields figures.
        if (!figures && (figures = collector.figures()))
            decidedAt = sweep.firstSample + 8192 + (sweep.frames - 1) * 4096;
    }
    QVERIFY(figures);
    // The figures must come less than one second of samples after the switch-on.
    QVERIFY2(decidedAt - switchedOn < qint64(SdrBands::kRateHz),
             qPrintable(QString::number(double(decidedAt - switchedOn) / SdrBands::kRateHz)));
    QCOMPARE(int(JudgeFigures(*figures).state), state);
    // Splatter is noise to the discriminator: the carrier is found less closely.
    QVERIFY2(std::abs(figures->offsetHz - offsetHz) <= (widthHz > 0.0 ? 300.0 : 50.0),
             qPrintable(QString::number(figures->offsetHz)));
}

void TestSdr::stickIsCalibratedFromAKnownGoodTransmitter() {
    // A stick 80 ppm fast, a known-good transmitter on channel 75 (35.150 MHz).
    SynthSettings s = BandSynth(Band::Mhz35);
    s.ppm = 80.0;
    IqSynth synth(s, {Carrier(75, 30, 0.0, 2000.0)});
    const std::vector<IqSample> samples = synth.generate(size_t(0.4 * SdrBands::kRateHz));
    // The lambda analyses the same samples again with a given correction and returns the
    // collector's figures, if any.
    auto measure = [&](double ppm) {
        AnalyserSettings settings;
        settings.uncorrectedPpm = ppm;
        ChannelAnalyser analyser(settings);
        analyser.tune(Band::Mhz35, SdrBands::kCentre35Hz);
        FigureCollector collector(75);
        for (const ChannelSweep& sweep : analyser.feed(samples.data(), samples.size()))
            collector.take(sweep);
        return collector.figures();
    };
    const std::optional<TransmitterFigures> before = measure(0.0);
    QVERIFY(before);
    // Uncorrected, the 80 ppm error moves the carrier about 2.8 kHz, which is judged an offset.
    QVERIFY(JudgeFigures(*before).state == FigureVerdict::State::Offset);
    // The calibration takes the uncorrected figures, channel 75's true frequency and the ppm
    // currently set, which is 0 here.
    const StickCalibration c = CalibrateStick(*before, 35.150e6, 0.0);
    // The ppm to set must come within 2 of 81, close to the synth's 80.
    QVERIFY2(std::abs(c.ppmToSet - 81) <= 2, qPrintable(c.text));
    QVERIFY2(c.text.startsWith(QStringLiteral("Der Stick liegt ")) &&
                 c.text.endsWith(QStringLiteral(" setzen.")),
             qPrintable(c.text));
    // Measuring again with the suggested ppm must bring the carrier back to the centre and make
    // the figures confirmed.
    const std::optional<TransmitterFigures> after = measure(c.ppmToSet);
    QVERIFY(after);
    QVERIFY2(std::abs(after->offsetHz) <= 50.0, qPrintable(QString::number(after->offsetHz)));
    QVERIFY(JudgeFigures(*after).state == FigureVerdict::State::Confirmed);
}

// The check's figures from the sweeps kept: none while the channel is quiet, and none before
// enough sweeps after the switch-on measured it; then the medians of the sweeps since, not of
// an earlier transmission on the channel.
void TestSdr::figuresSinceTheSwitchOn() {
    IqSynth earlier(BandSynth(Band::Mhz35), {Carrier(75, 30, -3000.0, 2000.0)});
    IqSynth quiet(BandSynth(Band::Mhz35), {});
    IqSynth on(BandSynth(Band::Mhz35), {Carrier(75, 30, 400.0, 2500.0)});
    // The samples are 0.5 s of an earlier transmission at -3 kHz, then 0.5 s quiet, then 0.5 s of
    // the carrier at +400 Hz.
    std::vector<IqSample> samples = earlier.generate(size_t(0.5 * SdrBands::kRateHz));
    for (IqSynth* part : {&quiet, &on}) {
        const std::vector<IqSample> more = part->generate(size_t(0.5 * SdrBands::kRateHz));
        samples.insert(samples.end(), more.begin(), more.end());
    }
    // The quiet stretch starts 0.5 s in, and the switch-on comes one second in, where the third
    // stretch begins.
    const qint64 quietFrom = qint64(0.5 * SdrBands::kRateHz);
    const qint64 switchedOn = qint64(SdrBands::kRateHz);
    ChannelAnalyser analyser;
    analyser.tune(Band::Mhz35, SdrBands::kCentre35Hz);
    // 40 sweeps of 50 ms hold more than the 1.5 s of samples, so the earlier transmission stays in
    // the kept sweeps and FiguresSinceSwitchOn itself must leave it out.
    std::deque<ChannelSweep> kept;
    int measuredAfter = 0;  // sweeps since the switch-on that measured 75
    std::optional<TransmitterFigures> figures;
    for (const ChannelSweep& sweep : analyser.feed(samples.data(), samples.size())) {
        kept.push_back(sweep);
        if (kept.size() > 40)
            kept.pop_front();
        figures = FiguresSinceSwitchOn(kept, 75);
        // Channel 70 never carries a signal, so it never yields figures.
        QVERIFY(!FiguresSinceSwitchOn(kept, 70));
        // The last frame of a sweep reaches one FFT's length past its time.
        const qint64 end = sweep.firstSample + qint64(0.05 * SdrBands::kRateHz) + 8192;
        // A sweep wholly inside the quiet stretch must give no figures, even with the earlier
        // transmission still kept.
        if (sweep.firstSample >= quietFrom && end <= switchedOn)
            QVERIFY(!figures);
        // Sweeps ending before the switch-on are not counted toward the sweeps after it.
        if (end <= switchedOn)
            continue;
        measuredAfter += sweep.find(75)->measured ? 1 : 0;
        // Figures appear exactly when the sweeps that measured 75 since the switch-on reach
        // kEnoughSweeps.
        QCOMPARE(bool(figures), measuredAfter >= FigureCollector::kEnoughSweeps);
    }
    QVERIFY(measuredAfter >= FigureCollector::kEnoughSweeps);
    QVERIFY(figures);
    // The figures count just the sweeps since the switch-on, not any of the earlier transmission's
    // sweeps.
    QCOMPARE(figures->sweeps, measuredAfter);
    // The medians sit near +400 Hz and 2500 Hz, not at the earlier carrier's -3 kHz.
    QVERIFY2(std::abs(figures->offsetHz - 400.0) <= 50.0,
             qPrintable(QString::number(figures->offsetHz)));
    QVERIFY2(std::abs(figures->deviationHz - 2500.0) <= 100.0,
             qPrintable(QString::number(figures->deviationHz)));
    QVERIFY(JudgeFigures(*figures).state == FigureVerdict::State::Confirmed);
}

QTEST_GUILESS_MAIN(TestSdr)
#include "tst_sdr.moc"
