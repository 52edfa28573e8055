// SPDX-License-Identifier: GPL-3.0-or-later
// An SDR's sweeps into the monitor's sessions: five a second on one band with each channel's
// highest level kept, every sweep of two bands in turn, a reopened source, overload said once.

#include "common/chartstate.h"
#include "live/monitorstate.h"
#include "live/session.h"
#include "runtime/sdrfeed.h"
#include "sdr/sdrbands.h"
#include "tests/testsupport.h"

#include <QTest>

#include <map>
#include <memory>

namespace {

// A sweep of a band as the analyser gives it: the `index`th of 50 ms, the levels given, every
// other channel at the noise's 5.
ChannelSweep Sweep(int band, std::int64_t index, const std::map<int, int>& levels = {},
                   bool overload = false) {
    ChannelSweep sweep;
    sweep.band = band;
    sweep.rateHz = SdrBands::kRateHz;
    sweep.firstSample = index * 102400;
    sweep.overload = overload;
    for (const SdrBands::Channel& c : SdrBands::channelsOf(band)) {
        ChannelMeasurement m;
        m.channel = c.channel;
        m.slot = c.slot;
        m.frequencyHz = c.frequencyHz;
        const auto level = levels.find(c.channel);
        m.level = level == levels.end() ? 5 : level->second;
        sweep.channels.push_back(m);
    }
    return sweep;
}

// A session on a band whose readings of one channel the test sees.
struct Watched {
    explicit Watched(int band) : session(state, clock, beeper) {
        state.BandIndex = qint16(band);
        session.setPause([](double) {});
        session.addReadingListener([this](int, int channel, int level, int) {
            if (channel == watchedChannel)
                levels.push_back(level);
        });
    }
    MonitorState state;
    FakeClock clock;
    CountingBeeper beeper;
    MonitorSession session;
    int watchedChannel = 70;
    std::vector<int> levels;
};

SdrAddress AddressOf(const QString& name) {
    return *SdrName::Parse(name).address;
}

}  // namespace

class TestSdrFeed : public QObject {
    Q_OBJECT
private slots:
    void oneBandGivesFiveSweepsASecond();
    void bothBandsGiveEverySweep();
    void aReopenedSourceIsTakenAtOnce();
    void overloadIsSaidOncePerSpell();
};

void TestSdrFeed::oneBandGivesFiveSweepsASecond() {
    Watched first(Band::Mhz35);
    SdrFeed feed(AddressOf(QStringLiteral("iq:band.cu8?band=35")), {Band::Mhz35});
    feed.attach(0, &first.session);
    // A second of sweeps; channel 70 blips in the sixth only.
    for (int i = 0; i < 20; ++i)
        feed.take(
            Sweep(Band::Mhz35, i, i == 5 ? std::map<int, int>{{70, 90}} : std::map<int, int>{}));
    // Sweeps 0, 4, 8, 12, 16 reach the session; the blip with the one after it (the damping of 5
    // taken off).
    QCOMPARE(first.levels, (std::vector<int>{0, 0, 85, 0, 0}));
    QVERIFY(feed.lastSweep(Band::Mhz35));
    QCOMPARE(feed.lastSweep(Band::Mhz35)->firstSample, qint64(19 * 102400));
    QCOMPARE(feed.lastSweep(Band::Mhz40), nullptr);
}

void TestSdrFeed::bothBandsGiveEverySweep() {
    Watched low(Band::Mhz35);
    Watched high(Band::Mhz40);
    high.watchedChannel = 405;
    SdrFeed feed(AddressOf(QStringLiteral("rtltcp://127.0.0.1:1234?band=both")),
                 {Band::Mhz35, Band::Mhz40});
    feed.attach(0, &low.session);
    feed.attach(1, &high.session);
    // Three sweeps on each band in turn, 100 ms dropped between.
    std::int64_t index = 0;
    for (int turn = 0; turn < 4; ++turn) {
        const int band = turn % 2 ? Band::Mhz40 : Band::Mhz35;
        for (int i = 0; i < 3; ++i)
            feed.take(Sweep(band, index++, {{70, 60}, {405, 70}}));
        index += 2;
    }
    QCOMPARE(low.levels, (std::vector<int>(6, 55)));
    QCOMPARE(high.levels, (std::vector<int>(6, 65)));
    QCOMPARE(low.state.BandIndex, qint16(Band::Mhz35));
    QCOMPARE(high.state.BandIndex, qint16(Band::Mhz40));
}

void TestSdrFeed::aReopenedSourceIsTakenAtOnce() {
    Watched first(Band::Mhz35);
    SdrFeed feed(AddressOf(QStringLiteral("soapy:driver=rtlsdr?band=35")), {Band::Mhz35});
    feed.attach(0, &first.session);
    for (int i = 0; i < 10; ++i)
        feed.take(Sweep(Band::Mhz35, i));
    // The stick was lost and opened again: its samples are counted from 0 again.
    feed.take(Sweep(Band::Mhz35, 0, {{70, 40}}));
    QCOMPARE(first.levels, (std::vector<int>{0, 0, 0, 35}));
}

void TestSdrFeed::overloadIsSaidOncePerSpell() {
    Watched first(Band::Mhz35);
    SdrFeed feed(AddressOf(QStringLiteral("soapy:driver=rtlsdr")), {Band::Mhz35});
    feed.attach(0, &first.session);
    QVERIFY(!feed.overloaded());
    for (int i = 0; i < 6; ++i)
        feed.take(Sweep(Band::Mhz35, i, {}, i >= 2));
    QVERIFY(feed.overloaded());  // what the phones are told
    const QString said = QStringLiteral("Empfänger übersteuert – Verstärkung verringern");
    QCOMPARE(first.session.recentEvents().count(said), 1);
    QCOMPARE(first.beeper.count, 0);  // the beep is the user's choice
}

QTEST_GUILESS_MAIN(TestSdrFeed)
#include "tst_sdrfeed.moc"
