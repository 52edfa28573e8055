// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/boardjournal.h"
#include "board/boardstart.h"
#include "board/coordination.h"
#include "board/frequencyboard.h"
#include "board/livebands.h"
#include "board/transmittercheck.h"
#include "common/channelplan.h"
#include "common/chartstate.h"
#include "tests/testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <set>

Q_DECLARE_METATYPE(ClaimAnswer::Outcome)

namespace {

// A board over a chart at warning level 50, on a clock the test sets, that writes down what it
// tells.
struct Board {
    ChartState chart;
    FakeClock clock;
    FrequencyBoard board{chart, clock};
    std::vector<BoardEvent> told;
    Board() {
        chart.WarningLevel = 50;
        board.setListener([this](const BoardEvent& e) { told.push_back(e); });
    }
    void level(int band, int channel, int value) {
        chart.LevelTable.setLevel(band, *ChannelPlan::slotOfChannel(band, channel), qint16(value));
    }
    // A reading as the monitor passes it on: the board sees it before the chart's level table
    // takes it.
    void read(int band, int channel, int value) {
        const int previous =
            chart.LevelTable.level(band, *ChannelPlan::slotOfChannel(band, channel));
        board.reading(band, channel, value, previous);
        level(band, channel, value);
    }
    // One sweep of a band as the air is (the chart's levels), as an SDR gives it: every
    // channel at once.
    void sweep(int band) {
        for (int slot = ChannelPlan::firstSlot(band); slot <= ChannelPlan::lastSlot(band); ++slot)
            if (const std::optional<int> at = ChannelPlan::channelOfSlot(band, slot))
                read(band, *at, chart.LevelTable.level(band, slot));
    }
};

// The 35 MHz band quiet: every channel at level 0.
std::map<int, int> QuietBand35() {
    std::map<int, int> levels;
    for (int slot = ChannelPlan::firstSlot(Band::Mhz35); slot <= ChannelPlan::lastSlot(Band::Mhz35);
         ++slot)
        levels[*ChannelPlan::channelOfSlot(Band::Mhz35, slot)] = 0;
    return levels;
}

// A check's state as the pages name it.
QString StateName(TransmitterCheck::State state) {
    static const char* const kStates[] = {"running",   "confirmed", "wrong",      "wide",
                                          "ambiguous", "nothing",   "impossible", "offset"};
    return QString::fromLatin1(kStates[int(state)]);
}

// The board's told events through a journal on disk, read back into `again` after the claims
// `board` holds now (as a restart would); an empty text, else what went wrong.
QString Rebuild(const FrequencyBoard& board, const std::vector<BoardEvent>& told, const QDate& day,
                FrequencyBoard& again) {
    QTemporaryDir folder;
    const BoardJournal journal(folder.path());
    for (const BoardEvent& event : told)
        if (!journal.append(day, event))
            return QStringLiteral("not written: ") + BoardEventLine(event);
    const BoardJournal::Read read = journal.read(day);
    if (read.skipped != 0 || read.events.size() != told.size())
        return QStringLiteral("%1 lines skipped").arg(read.skipped);
    for (const BoardClaim& claim : board.claims()) {
        BoardEvent claimed;
        claimed.time = QTime(14, 0);
        claimed.claim = claim;
        if (const std::optional<QString> why = again.restore(claimed))
            return *why;
    }
    for (const BoardEvent& event : read.events)
        if (const std::optional<QString> why = again.restore(event))
            return BoardEventLine(event) + QStringLiteral(": ") + *why;
    return QString();
}

// A day's journal as it lies on disk: the header, then `lines` as they are.
bool WriteJournal(const BoardJournal& journal, const QDate& day, const QByteArray& lines) {
    QFile file(journal.pathFor(day));
    return file.open(QIODevice::WriteOnly) &&
           file.write(QByteArray(BoardJournal::kHeader) + '\n' + lines) > 0;
}

// Two receivers on one board: each with its own chart (band and levels) and reception, merged.
struct TwoReceivers {
    ChartState first;
    ChartState second;
    bool firstCurrent = true;
    bool secondCurrent = true;
    bool secondWatching = true;
    FakeClock clock;
    LiveBands bands{
        {QStringLiteral("Empfänger 1"), &first, [this] { return firstCurrent; }, nullptr}};
    FrequencyBoard board{bands, clock};
    std::vector<BoardEvent> told;
    TwoReceivers() {
        first.WarningLevel = 50;
        second.WarningLevel = 50;
        second.BandIndex = Band::Mhz40;
        bands.add({QStringLiteral("Empfänger 2"), &second, [this] { return secondCurrent; },
                   [this] { return secondWatching; }});
        board.setListener([this](const BoardEvent& e) { told.push_back(e); });
    }
    ChartState& chart(int receiver) { return receiver == 0 ? first : second; }
    // A reading of one receiver as the runtime passes it on: merged with what the others see.
    void read(int receiver, int channel, int value) {
        ChartState& c = chart(receiver);
        const int band = c.BandIndex;
        const int slot = *ChannelPlan::slotOfChannel(band, channel);
        const int previous = bands.level(band, slot);
        const int merged = bands.levelWith(receiver, band, slot, value);
        board.reading(band, channel, merged, previous);
        c.LevelTable.setLevel(band, slot, qint16(value));
    }
    std::set<std::pair<int, int>> alarms() const {
        std::set<std::pair<int, int>> open;
        for (const FrequencyBoard::Alarm& a : board.openAlarms())
            open.insert({a.band, a.channel});
        return open;
    }
};

}  // namespace

class TestBoard : public QObject {
    Q_OBJECT
private slots:
    void claimRules_data();
    void claimRules();
    void conflicts_data();
    void conflicts();
    void adviceRanksAndCautions();
    void quietChannelsRankFirst();
    void alarmSaysWhatItProbablyIs_data();
    void alarmSaysWhatItProbablyIs();
    void alarmCauseKeptAndRestored();
    void unknownReceptionIsNotFree();
    void releaseNeedsTheTokenOrTheWarden();
    void midnightEmptiesTheBoard();
    void restartDoesNotRaiseAnAlarmTwice();
    void damagedJournal_data();
    void damagedJournal();
    void unkeptClaimIsRefused();
    void alarmOncePerCrossingOnUnclaimedChannels();
    void claimEndingWhileSendingRaisesTheAlarm();
    void transmitterCheck_data();
    void transmitterCheck();
    void alarmExplainedByACheck_data();
    void alarmExplainedByACheck();
    void checksOnTheBoard();
    void checkWaitsAreHonest();
    void checkJudgesAnSdrsFigures_data();
    void checkJudgesAnSdrsFigures();
    void measuredWordsRead_data();
    void measuredWordsRead();
    void checkMeasuresWithAnSdr();
    void wardensCheckCalibratesTheStick();
    void wideTransmitterWidensItsClaim();
    void transmitterBesideAWideClaim_data();
    void transmitterBesideAWideClaim();
    void besideAWideClaimKeptAndTold();
    void journalRebuildsTheBoardAfterARestart();
    void journalLinesGoThroughTheRules_data();
    void journalLinesGoThroughTheRules();
    void receiversMerge_data();
    void receiversMerge();
    void boardWatchesBothBands();
};

// What is already on the board and in the air, one claim, and what the board answers.
void TestBoard::claimRules_data() {
    QTest::addColumn<QString>("held");  // "channel[w]" claims on 35 MHz by "Peter", blank apart
    QTest::addColumn<QString>("busy");  // channels on 35 MHz at level 80
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<ClaimAnswer::Outcome>("outcome");
    QTest::addColumn<QString>("message");
    const int b35 = Band::Mhz35, b40 = Band::Mhz40;
    QTest::newRow("free") << ""
                          << "" << b35 << 61 << "Anna" << false << ClaimAnswer::Granted << "";
    QTest::newRow("40 MHz channel, not watched now")
        << ""
        << "" << b40 << 405 << "Anna" << true << ClaimAnswer::Granted
        << "40 MHz wird nicht beobachtet – ob 40 MHz Kanal 405 sendet, ist unbekannt";
    QTest::newRow("held") << "61"
                          << "" << b35 << 61 << "Anna" << false << ClaimAnswer::Held
                          << "35 MHz Kanal 61 ist belegt von Peter seit 12:34";
    QTest::newRow("held by a wide neighbour")
        << "62w"
        << "" << b35 << 61 << "Anna" << false << ClaimAnswer::Held
        << "35 MHz Kanal 61 ist belegt von Peter seit 12:34";
    QTest::newRow("wide, a neighbour held")
        << "63"
        << "" << b35 << 62 << "Anna" << true << ClaimAnswer::Held
        << "Nachbarkanal: 35 MHz Kanal 63 ist belegt von Peter seit 12:34";
    QTest::newRow("transmitting") << ""
                                  << "61" << b35 << 61 << "Anna" << false
                                  << ClaimAnswer::Transmitting
                                  << "35 MHz Kanal 61 sendet gerade – nicht einschalten!";
    QTest::newRow("neighbour transmits: a caution")
        << ""
        << "62" << b35 << 61 << "Anna" << false << ClaimAnswer::Granted
        << "Nachbarkanal 35 MHz Kanal 62 ist belegt";
    // A wide claim would cover the unclaimed transmitter on 62 and end its alarm unseen.
    QTest::newRow("wide, a neighbour transmits unclaimed")
        << ""
        << "62" << b35 << 61 << "Anna" << true << ClaimAnswer::Transmitting
        << "Nachbarkanal 35 MHz Kanal 62 sendet ohne Anmeldung – breit anmelden geht nicht";
    QTest::newRow("neighbour held: a caution")
        << "62"
        << "" << b35 << 61 << "Anna" << false << ClaimAnswer::Granted
        << "Nachbarkanal 35 MHz Kanal 62 ist belegt";
    QTest::newRow("not a channel of the band")
        << ""
        << "" << b35 << 405 << "Anna" << false << ClaimAnswer::Invalid
        << "Diesen Kanal gibt es in diesem Band nicht.";
    QTest::newRow("umlauts and . - ' in a name")
        << ""
        << "" << b35 << 61 << "  Jürgen O'Neil-Ä.  " << false << ClaimAnswer::Granted << "";
    const QString badName = "Name: 1 bis 24 Zeichen aus Buchstaben, Ziffern, Leerzeichen und . - '";
    QTest::newRow("markup in a name")
        << ""
        << "" << b35 << 61 << "<b>Peter</b>" << false << ClaimAnswer::Invalid << badName;
    QTest::newRow("25 characters")
        << ""
        << "" << b35 << 61 << QString(25, u'x') << false << ClaimAnswer::Invalid << badName;
    // Names that would look like another: fullwidth letters are the plain name, other scripts'
    // letters are refused.
    QTest::newRow("fullwidth letters")
        << ""
        << "" << b35 << 61 << QStringLiteral("\uFF30\uFF45\uFF54\uFF45\uFF52") << false
        << ClaimAnswer::Granted << "";
    QTest::newRow("a Cyrillic e in Peter") << ""
                                           << "" << b35 << 61 << QStringLiteral("P\u0435ter")
                                           << false << ClaimAnswer::Invalid << badName;
    QTest::newRow("blank name") << ""
                                << "" << b35 << 61 << "   " << false << ClaimAnswer::Invalid
                                << badName;
}

void TestBoard::claimRules() {
    QFETCH(QString, held);
    QFETCH(QString, busy);
    QFETCH(int, band);
    QFETCH(int, channel);
    QFETCH(QString, name);
    QFETCH(bool, wide);
    QFETCH(ClaimAnswer::Outcome, outcome);
    QFETCH(QString, message);
    Board b;
    for (QString claim : held.split(u' ', Qt::SkipEmptyParts)) {
        const bool w = claim.endsWith(u'w');
        claim.remove(u'w');
        QCOMPARE(b.board.claim(Band::Mhz35, claim.toInt(), "Peter", w).outcome,
                 ClaimAnswer::Granted);
    }
    for (const QString& channelText : busy.split(u' ', Qt::SkipEmptyParts))
        b.level(Band::Mhz35, channelText.toInt(), 80);
    b.told.clear();

    const ClaimAnswer answer = b.board.claim(band, channel, name, wide);
    QCOMPARE(answer.outcome, outcome);
    QCOMPARE(answer.message, message);
    // Asked "Sendest du gerade selbst …?" only where the channel itself sends.
    QCOMPARE(answer.senderMayClaim, outcome == ClaimAnswer::Transmitting &&
                                        busy.split(u' ').contains(QString::number(channel)));
    const bool granted = outcome == ClaimAnswer::Granted;
    QCOMPARE(answer.token.isEmpty(), !granted);
    QCOMPARE(b.told.size(), size_t(granted ? 1 : 0));
    if (granted) {
        const BoardClaim* holder = b.board.holderOf(band, channel);
        QVERIFY(holder);
        // As it looks: "Ｐｅｔｅｒ" is kept as "Peter".
        QCOMPARE(holder->pilot, name.normalized(QString::NormalizationForm_KC).trimmed());
        QCOMPARE(holder->wide, wide);
        QCOMPARE(holder->tokenHash, FrequencyBoard::TokenHash(answer.token));
        QVERIFY(holder->tokenHash != answer.token.toLatin1());  // only the hash is kept
    }
}

// Hand-worked conflicts: "61 63" claimed, "w" a wide claim, "*" transmitting; each conflict
// written kind:with[>on].
void TestBoard::conflicts_data() {
    QTest::addColumn<int>("band");
    QTest::addColumn<QString>("inUse");
    QTest::addColumn<int>("candidate");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QString>("expected");
    const int b35 = Band::Mhz35;
    const int b40 = Band::Mhz40;
    QTest::newRow("nothing in use") << b35 << "" << 70 << false << "";
    QTest::newRow("held") << b35 << "70" << 70 << false << "held";
    QTest::newRow("transmitting") << b35 << "70*" << 70 << false << "transmitting";
    QTest::newRow("neighbour") << b35 << "70" << 71 << false << "neighbour:70";
    QTest::newRow("beside a wide claim") << b35 << "70w" << 71 << false << "held neighbour:70";
    QTest::newRow("wide keeps 20 kHz") << b35 << "70" << 72 << true << "neighbour:70";
    QTest::newRow("plain: 20 kHz is free") << b35 << "70" << 72 << false << "";
    // 2 x 35.030 - 35.010 = 35.050; and 2 x 35.030 - 35.050 = 35.010: the new pilot and the
    // one on 63 would make a signal on 61, too
    QTest::newRow("two channels") << b35 << "61 63" << 65 << false
                                  << "intermod:61,63 disturbs:63>61";
    QTest::newRow("two, one transmitting")
        << b35 << "61 63*" << 65 << false << "intermod:61,63 disturbs:63>61";
    // 35.010 + 35.150 - 35.040 = 35.120; the same relation seen from each channel in use:
    // 72 + 64 - 75 lands on 61, 61 + 75 - 72 on 64, 72 + 64 - 61 on 75
    QTest::newRow("three channels")
        << b35 << "61 64 75" << 72 << false
        << "intermod:61,64,75 disturbs:64,75>61 disturbs:61,75>64 disturbs:61,64>75";
    // 2 x 35.030 - 35.050 = 35.010 and 2 x 35.030 - 35.010 = 35.050: the middle channel
    // would disturb both pilots
    QTest::newRow("would disturb held channels")
        << b35 << "61 65" << 63 << false << "disturbs:65>61 disturbs:61>65";
    // 2 x 40.985 - 40.965 = 41.005: between 400 and 401, within 5 kHz of both; and
    // 2 x 40.985 - 41.000 = 40.970 (41.010: 40.960), within 5 kHz of 90
    QTest::newRow("across 40/41 MHz, 400")
        << b40 << "90 92" << 400 << false << "intermod:90,92 disturbs:92>90";
    QTest::newRow("across 40/41 MHz, 401")
        << b40 << "90 92" << 401 << false << "intermod:90,92 disturbs:92>90";
    QTest::newRow("41 MHz 402 is clear") << b40 << "90 92" << 402 << false << "";
    // 2 x 35.230 - 35.210 = 35.250, channel 85 of 35 MHz; the same numbers of 40 MHz stand on
    // another grid (2 x 40.835 - 40.815 = 40.855, no channel): never across the bands
    QTest::newRow("81 83 on 35 MHz")
        << b35 << "81 83" << 85 << false << "intermod:81,83 disturbs:83>81";
    QTest::newRow("81 83 on 40 MHz") << b40 << "81 83" << 85 << false << "";
}

void TestBoard::conflicts() {
    QFETCH(int, band);
    QFETCH(QString, inUse);
    QFETCH(int, candidate);
    QFETCH(bool, wide);
    QFETCH(QString, expected);
    Coordination::BandUse use;
    use.band = band;
    for (QString word : inUse.split(u' ', Qt::SkipEmptyParts)) {
        if (word.endsWith(u'*')) {
            word.chop(1);
            use.transmitting.insert(word.toInt());
        } else {
            const bool w = word.endsWith(u'w');
            if (w)
                word.chop(1);
            use.claimed[word.toInt()] = w;
        }
    }
    QStringList found;
    for (const Coordination::Conflict& c : Coordination::Conflicts(use, candidate, wide)) {
        QStringList with;
        for (int w : c.with)
            with << QString::number(w);
        QString text = QString::fromLatin1(Coordination::KindName(c.kind));
        if (!with.isEmpty())
            text += u':' + with.join(u',');
        if (c.kind == Coordination::Conflict::Disturbs)
            text += u'>' + QString::number(c.on);
        found << text;
    }
    QCOMPARE(found.join(u' '), expected);
}

// The board's advice: channels without conflict, farthest from those in use first; a claim
// on an intermodulation product is granted with a caution naming the channels, never refused.
void TestBoard::adviceRanksAndCautions() {
    Board b;
    b.chart.BandIndex = Band::Mhz35;
    QCOMPARE(b.board.claim(Band::Mhz35, 61, "Peter", false).outcome, ClaimAnswer::Granted);
    b.level(Band::Mhz35, 63, 80);  // transmits, unclaimed
    const std::vector<int> recommended = b.board.recommended(Band::Mhz35);
    QCOMPARE(recommended.front(), 191);  // the farthest from 61 and 63
    for (int taken : {61, 62, 63, 64, 65})
        QVERIFY2(std::find(recommended.begin(), recommended.end(), taken) == recommended.end(),
                 qPrintable(QString::number(taken)));
    const std::vector<Coordination::Conflict> on65 =
        Coordination::Conflicts(b.board.use(Band::Mhz35), 65);
    QCOMPARE(on65.size(), size_t(2));
    QCOMPARE(on65[0].kind, Coordination::Conflict::Intermod);
    QCOMPARE(on65[0].with, (std::vector<int>{61, 63}));
    QCOMPARE(on65[1].kind, Coordination::Conflict::Disturbs);
    QCOMPARE(on65[1].on, 61);
    QVERIFY(Coordination::Conflicts(b.board.use(Band::Mhz35), 70).empty());

    const ClaimAnswer answer = b.board.claim(Band::Mhz35, 65, "Anna", false);
    QCOMPARE(answer.outcome, ClaimAnswer::Granted);
    QCOMPARE(answer.message, QStringLiteral("61 und 63 erzeugen zusammen ein Störsignal auf 65 "
                                            "(Intermodulation). Besser: 191, 190 oder 189."));

    // What transmits is known only in the band watched, with reception current.
    QCOMPARE(b.board.knowsTransmitters(Band::Mhz35), true);
    QCOMPARE(b.board.knowsTransmitters(Band::Mhz40), false);
    bool reception = false;
    b.board.setReceptionKnown([&reception] { return reception; });
    QCOMPARE(b.board.knowsTransmitters(Band::Mhz35), false);
}

// The ranking of recommended channels: clear of the channels in use (30 kHz) first, among those
// the quietest in the recordings, channels never observed behind every observed one, then the
// farthest; a nearer channel comes after every clear one, however quiet.
void TestBoard::quietChannelsRankFirst() {
    Coordination::BandUse use;
    use.band = Band::Mhz35;
    use.claimed[61] = false;
    Coordination::BusyShares shares;
    for (int slot = ChannelPlan::firstSlot(Band::Mhz35); slot <= ChannelPlan::lastSlot(Band::Mhz35);
         ++slot)
        shares[*ChannelPlan::channelOfSlot(Band::Mhz35, slot)] = 0.5;
    shares[63] = 0.0;  // 20 kHz from 61: not clear
    shares[80] = 0.1;
    shares[70] = 0.2;
    shares.erase(191);  // never observed
    const std::vector<int> best = Coordination::Recommended(use, shares);
    QCOMPARE(std::vector<int>(best.begin(), best.begin() + 3), std::vector<int>({80, 70, 190}));
    QCOMPARE(std::vector<int>(best.end() - 2, best.end()), std::vector<int>({191, 63}));
    QVERIFY(std::find(best.begin(), best.end(), 62) == best.end());  // the neighbour

    // Nothing in use: the quietest of the band first (the season's ranking).
    use.claimed.clear();
    QCOMPARE(Coordination::Recommended(use, shares).front(), 63);
    QCOMPARE(Coordination::Recommended(use).front(), 61);  // no recordings: the band's order
}

// An unclaimed signal keeps its alarm, which says "vermutlich Intermodulation" only when the
// signal is much weaker than transmitters that make a product on it and rose after them.
// Readings in order: CHANNEL=LEVEL, a "*" claims the channel first; the last is the alarm's.
void TestBoard::alarmSaysWhatItProbablyIs_data() {
    QTest::addColumn<QString>("readings");
    QTest::addColumn<QString>("cause");  // the alarm's channels, "" for none
    QTest::newRow("weak, after two pilots") << "61*=80 63*=80 65=55"
                                            << "61,63";
    QTest::newRow("as strong as its parents") << "61*=80 63*=80 65=70"
                                              << "";
    // Five pilots and one who forgot the board: 75 = 61 + 78 - 64, but as strong as they are.
    QTest::newRow("a busy day's unclaimed transmitter")
        << "61*=80 64*=80 67*=80 72*=80 78*=80 75=80"
        << "";
    // Unclaimed parents with alarms of their own are transmitters all the same.
    QTest::newRow("parents nobody claimed") << "61=90 63=90 65=60"
                                            << "61,63";
    // 67 = 2 * 65 - 63, but 65 is itself a product of 61 and 63.
    QTest::newRow("never of a product") << "61*=100 63*=100 65=70 67=50"
                                        << "";
    // Risen before its would-be parents: the alarm was raised as a transmitter's.
    QTest::newRow("first on the air") << "65=55 61*=80 63*=80 65=56"
                                      << "";
}

void TestBoard::alarmSaysWhatItProbablyIs() {
    QFETCH(QString, readings);
    QFETCH(QString, cause);
    Board b;
    b.chart.BandIndex = Band::Mhz35;
    int channel = 0;
    for (const QString& r : readings.split(u' ')) {
        const QStringList pair = r.split(u'=');
        channel = QString(pair[0]).remove(u'*').toInt();
        if (pair[0].endsWith(u'*'))
            QCOMPARE(b.board.claim(Band::Mhz35, channel, "Pilot", false).outcome,
                     ClaimAnswer::Granted);
        b.read(Band::Mhz35, channel, pair[1].toInt());
    }
    std::vector<int> expected;
    for (const QString& c : cause.split(u',', Qt::SkipEmptyParts))
        expected.push_back(c.toInt());
    const auto open = b.board.openAlarms();
    const auto alarm =
        std::find_if(open.begin(), open.end(), [&](const auto& a) { return a.channel == channel; });
    QVERIFY(alarm != open.end());
    QCOMPARE(alarm->intermod, expected);
    const auto raised = std::find_if(b.told.rbegin(), b.told.rend(), [&](const BoardEvent& e) {
        return e.kind == BoardEvent::Alarm && e.claim.channel == channel;
    });
    QVERIFY(raised != b.told.rend());
    QCOMPARE(raised->intermod, expected);
    // A probable product is no transmitter in the advice: it makes no product with others.
    QCOMPARE(b.board.use(Band::Mhz35).transmitting.count(channel) == 0, !expected.empty());
}

// The cause goes with the alarm into the journal and back; once a parent stops while the
// signal goes on, it was a transmitter after all.
void TestBoard::alarmCauseKeptAndRestored() {
    Board b;
    b.chart.BandIndex = Band::Mhz35;
    b.board.claim(Band::Mhz35, 61, "Peter", false);
    b.board.claim(Band::Mhz35, 63, "Anna", false);
    b.read(Band::Mhz35, 61, 80);
    b.read(Band::Mhz35, 63, 80);
    b.told.clear();
    b.clock.time = QTime(14, 2, 5);
    b.read(Band::Mhz35, 65, 55);
    b.read(Band::Mhz35, 70, 70);
    QCOMPARE(b.told.size(), size_t(2));
    QCOMPARE(BoardEventLine(b.told[0]),
             QStringLiteral("14:02:05  35 MHz Kanal 65  nicht angemeldet! (vermutlich "
                            "Intermodulation von 61 und 63)"));
    QCOMPARE(BoardEventLine(b.told[1]),
             QStringLiteral("14:02:05  35 MHz Kanal 70  nicht angemeldet!"));
    const std::vector<FrequencyBoard::Alarm> open = b.board.openAlarms();
    QCOMPARE(open.size(), size_t(2));
    QCOMPARE(open[0].intermod, std::vector<int>({61, 63}));
    QVERIFY(open[1].intermod.empty());

    // The journal keeps the cause ("durch"), and a board restored from it says it again.
    QTemporaryDir folder;
    const BoardJournal journal(folder.path());
    for (const BoardEvent& event : b.told)
        QVERIFY(journal.append(b.clock.day, event));
    QFile file(journal.pathFor(b.clock.day));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(";nicht angemeldet;35;65;;;;Intermodulation von 61 und 63\n"));
    const BoardJournal::Read read = journal.read(b.clock.day);
    QCOMPARE(read.skipped, 0);
    Board again;
    for (const BoardEvent& event : read.events)
        again.board.restore(event);
    QCOMPARE(again.board.openAlarms()[0].intermod, std::vector<int>({61, 63}));
    QCOMPARE(BoardEventLine(read.events[0]), BoardEventLine(b.told[0]));

    // Peter switches off and 65 goes on: no product, a transmitter nobody claimed.
    b.read(Band::Mhz35, 61, 0);
    b.read(Band::Mhz35, 65, 56);
    QVERIFY(b.board.openAlarms()[0].intermod.empty());
    QVERIFY(b.board.use(Band::Mhz35).transmitting.count(65));
}

// A claim that ends while its channel transmits leaves an unclaimed transmitter: the alarm comes
// at once, for a wide claim's neighbours too. The pilot who sends on a channel nobody holds may
// claim it as his own: that ends the alarm, and the claim says so in the journal and the lists.
void TestBoard::claimEndingWhileSendingRaisesTheAlarm() {
    Board b;
    b.chart.BandIndex = Band::Mhz35;
    QCOMPARE(b.board.claim(Band::Mhz35, 63, "Bernd", false).outcome, ClaimAnswer::Granted);
    QCOMPARE(b.board.claim(Band::Mhz35, 66, "Clara", true).outcome, ClaimAnswer::Granted);
    for (int channel : {63, 65, 66})
        b.read(Band::Mhz35, channel, 80);
    QVERIFY(b.board.openAlarms().empty());
    b.told.clear();
    QVERIFY(b.board.releaseByWarden(Band::Mhz35, 63));
    QCOMPARE(b.told.size(), size_t(2));
    QCOMPARE(BoardEventLine(b.told[0]),
             QStringLiteral("12:34:56  35 MHz Kanal 63  abgemeldet: Bernd (Flugleiter)"));
    QCOMPARE(BoardEventLine(b.told[1]),
             QStringLiteral("12:34:56  35 MHz Kanal 63  nicht angemeldet!"));

    // Bernd is still flying: his claim is refused unless he says the sender is his.
    const ClaimAnswer refused = b.board.claim(Band::Mhz35, 63, "Bernd", false);
    QCOMPARE(refused.outcome, ClaimAnswer::Transmitting);
    const ClaimAnswer granted = b.board.claim(Band::Mhz35, 63, "Bernd", false, true);
    QCOMPARE(granted.outcome, ClaimAnswer::Granted);
    QVERIFY(b.board.holderOf(Band::Mhz35, 63)->whileSending);
    QCOMPARE(BoardEventLine(b.told.back()),
             QStringLiteral("12:34:56  35 MHz Kanal 63  angemeldet: Bernd (sendete schon)"));
    QVERIFY(b.board.openAlarms().empty());
    // Said of a quiet channel, it is a claim like any other.
    QCOMPARE(b.board.claim(Band::Mhz35, 70, "Dora", false, true).outcome, ClaimAnswer::Granted);
    QVERIFY(!b.board.holderOf(Band::Mhz35, 70)->whileSending);

    // The journal keeps the mark, and a board rebuilt from it has it.
    QTemporaryDir folder;
    const BoardJournal journal(folder.path());
    for (const BoardEvent& event : b.told)
        QVERIFY(journal.append(b.clock.day, event));
    Board again;
    for (const BoardEvent& event : journal.read(b.clock.day).events)
        again.board.restore(event);
    QVERIFY(again.board.holderOf(Band::Mhz35, 63)->whileSending);

    // Clearing the board while three transmitters send (63, and 65/66 of Clara's wide claim):
    // three alarms; 70 is quiet.
    b.told.clear();
    b.board.clear();
    std::vector<int> alarmed;
    for (const FrequencyBoard::Alarm& a : b.board.openAlarms())
        alarmed.push_back(a.channel);
    QCOMPARE(alarmed, std::vector<int>({63, 65, 66}));
    QCOMPARE(b.told.size(), size_t(4));  // the clearing, then the alarms
}

// The transmitter check as a rule. `air`: what the band carries before the check (every other
// channel 0). `steps`: "ch=level" puts a level on the air and reads it at once, "ch~level" only
// puts it on the air (the scanner reads it later), "|" reads one whole sweep of the band as the
// air is (what rises is decided once every channel has been read after it: within two), "|-75" the
// same sweep without channel 75, "other" is a reading of the other band, "+25" lets 25 seconds
// pass.
void TestBoard::transmitterCheck_data() {
    QTest::addColumn<int>("claimed");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QString>("air");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("state");  // confirmed, wrong, wide, ambiguous, nothing, impossible
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("also");
    QTest::newRow("confirmed") << 61 << false << ""
                               << "61~80 | |"
                               << "confirmed" << 61 << "";
    QTest::newRow("at the warning level") << 61 << false << ""
                                          << "61~50 | |"
                                          << "confirmed" << 61 << "";
    QTest::newRow("just below it") << 61 << false << ""
                                   << "61~49 | +25"
                                   << "nothing" << 0 << "";
    QTest::newRow("the wrong crystal") << 61 << false << ""
                                       << "63~80 | |"
                                       << "wrong" << 63 << "";
    QTest::newRow("wide") << 70 << false << ""
                          << "69~60 70~90 71~60 | |"
                          << "wide" << 70 << "69,71";
    QTest::newRow("wide, claimed wide") << 70 << true << ""
                                        << "69~60 70~90 71~60 | |"
                                        << "confirmed" << 70 << "";
    QTest::newRow("wide, as strong on the neighbour") << 70 << false << ""
                                                      << "70~90 71~90 | |"
                                                      << "wide" << 70 << "71";
    QTest::newRow("stronger on the neighbour") << 70 << false << ""
                                               << "70~60 71~90 | |"
                                               << "wrong" << 71 << "";
    QTest::newRow("wrong and wide") << 61 << false << ""
                                    << "72~60 73~90 74~60 | |"
                                    << "wrong" << 73 << "";
    QTest::newRow("two at once") << 61 << false << ""
                                 << "61~80 75~80 | |"
                                 << "ambiguous" << 0 << "61,75";
    QTest::newRow("wrong, and another at once") << 61 << false << ""
                                                << "63~80 75~70 | |"
                                                << "ambiguous" << 0 << "63,75";
    QTest::newRow("a neighbour busy before") << 70 << false << "71=80"
                                             << "70~90 | |"
                                             << "confirmed" << 70 << "";
    QTest::newRow("another busy before") << 61 << false << "75=90"
                                         << "61~80 | |"
                                         << "confirmed" << 61 << "";
    // Switched on between the scanner's readings of 61 and 62: 61's spill is seen a sweep later.
    QTest::newRow("on in mid-sweep") << 62 << false << ""
                                     << "61~60 62=90 63=60 |"
                                     << "wide" << 62 << "61,63";
    QTest::newRow("one sweep is not yet enough") << 62 << false << ""
                                                 << "62=90 63=60"
                                                 << "running" << 0 << "";
    QTest::newRow("already sending") << 61 << false << "61=80"
                                     << "|"
                                     << "impossible" << 0 << "";
    QTest::newRow("nothing in the window") << 61 << false << ""
                                           << "| | +25"
                                           << "nothing" << 0 << "";
    QTest::newRow("after the window") << 61 << false << ""
                                      << "+25 61~80 | |"
                                      << "nothing" << 0 << "";
    QTest::newRow("across a band change") << 61 << false << ""
                                          << "| other 61~80 |"
                                          << "impossible" << 0 << "";
    // A receiver that never reports slot 75: one sweep's measured time after the rise decides.
    QTest::newRow("a slot never reported") << 61 << false << ""
                                           << "|-75 61~80 |-75 |-75"
                                           << "confirmed" << 61 << "";
    QTest::newRow("a slot never reported, wide") << 70 << false << ""
                                                 << "|-75 69~60 70~90 71~60 |-75 |-75"
                                                 << "wide" << 70 << "69,71";
    QTest::newRow("a slot never reported, the wrong crystal") << 61 << false << ""
                                                              << "|-75 63~80 |-75 |-75"
                                                              << "wrong" << 63 << "";
}

void TestBoard::transmitterCheck() {
    QFETCH(int, claimed);
    QFETCH(bool, wide);
    QFETCH(QString, air);
    QFETCH(QString, steps);
    QFETCH(QString, state);
    QFETCH(int, channel);
    QFETCH(QString, also);
    std::map<int, int> levels = QuietBand35();
    for (const QString& set : air.split(u' ', Qt::SkipEmptyParts))
        levels[set.section(u'=', 0, 0).toInt()] = set.section(u'=', 1).toInt();
    double now = 100;
    TransmitterCheck check(Band::Mhz35, claimed, wide, 50, levels, now);
    for (const QString& step : steps.split(u' ', Qt::SkipEmptyParts)) {
        if (step.startsWith(u'|')) {
            const int skipped = step.mid(2).toInt();  // "|-75": the sweep without 75
            for (const auto& [at, level] : levels) {
                if (at != skipped)
                    check.reading(Band::Mhz35, at, level, now += 0.01);
            }
        } else if (step.startsWith(u'+')) {
            check.tick(now += step.mid(1).toDouble());
        } else if (step == u"other") {
            check.reading(Band::Mhz40, 401, 0, now);
        } else if (step.contains(u'~')) {
            levels[step.section(u'~', 0, 0).toInt()] = step.section(u'~', 1).toInt();
        } else {
            const int at = step.section(u'=', 0, 0).toInt();
            levels[at] = step.section(u'=', 1).toInt();
            check.reading(Band::Mhz35, at, levels[at], now += 0.01);
        }
    }
    const TransmitterCheck::Result& result = check.result();
    QCOMPARE(StateName(result.state), state);
    QCOMPARE(result.channel, channel);
    QStringList alsoSeen;
    for (int at : result.also)
        alsoSeen << QString::number(at);
    QCOMPARE(alsoSeen.join(u','), also);
    // What was decided survives the journal's word (an impossible check is not written).
    if (result.state != TransmitterCheck::State::Running &&
        result.state != TransmitterCheck::State::Impossible) {
        TransmitterCheck::Result back;
        QVERIFY(CheckFromWord(CheckWord(result), Band::Mhz35, claimed, &back));
        QCOMPARE(int(back.state), int(result.state));
        QCOMPARE(back.channel, result.channel);
        QCOMPARE(back.also, result.also);
        QCOMPARE(back.text, result.text);
    }
}

// Checks on the board: one at a time in a band, the next starting by itself; only the claim's
// own token starts one; what the pilot is told; the wrong channel held by another pilot is an
// alarm naming both at once, kept in the journal; the claim stays marked until a confirmation.
void TestBoard::checksOnTheBoard() {
    Board b;
    b.chart.BandIndex = Band::Mhz35;
    // Two sweeps of the band as the air is: what rises is decided within them.
    const auto sweep = [&b] {
        for (int slot = ChannelPlan::firstSlot(Band::Mhz35);
             slot <= ChannelPlan::lastSlot(Band::Mhz35); ++slot) {
            const int at = *ChannelPlan::channelOfSlot(Band::Mhz35, slot);
            b.read(Band::Mhz35, at, b.chart.LevelTable.level(Band::Mhz35, slot));
        }
        for (int slot = ChannelPlan::firstSlot(Band::Mhz35);
             slot <= ChannelPlan::lastSlot(Band::Mhz35); ++slot) {
            const int at = *ChannelPlan::channelOfSlot(Band::Mhz35, slot);
            b.read(Band::Mhz35, at, b.chart.LevelTable.level(Band::Mhz35, slot));
        }
    };
    const ClaimAnswer peter = b.board.claim(Band::Mhz35, 61, "Peter", false);
    const ClaimAnswer anna = b.board.claim(Band::Mhz35, 63, "Anna", false);
    const ClaimAnswer bernd = b.board.claim(Band::Mhz35, 70, "Bernd", false);
    using Start = FrequencyBoard::CheckStart;
    QCOMPARE(b.board.startCheck(Band::Mhz35, 61, anna.token), Start::NotYours);
    QCOMPARE(b.board.startCheck(Band::Mhz35, 62, peter.token), Start::NoClaim);
    QCOMPARE(b.board.startCheck(Band::Mhz35, 61, peter.token), Start::Started);
    QCOMPARE(b.board.startCheck(Band::Mhz35, 70, bernd.token), Start::Waiting);
    QCOMPARE(b.board.checkOf(Band::Mhz35, 61)->state, QStringLiteral("running"));
    b.clock.seconds += 8;
    QCOMPARE(b.board.checkOf(Band::Mhz35, 70)->text,
             QStringLiteral("Warte auf die Prüfung von Peter (noch 12 s)"));

    // Peter's transmitter has Anna's crystal.
    b.told.clear();
    b.clock.time = QTime(14, 2, 5);
    b.level(Band::Mhz35, 63, 90);
    sweep();
    const auto peterCheck = b.board.checkOf(Band::Mhz35, 61);
    QCOMPARE(peterCheck->state, QStringLiteral("wrong"));
    QCOMPARE(peterCheck->channel, 63);
    QCOMPARE(peterCheck->text,
             QStringLiteral("Achtung: Dein Sender sendet auf Kanal 63, nicht auf 61! Schalte ihn "
                            "aus und prüfe Quarz oder Einstellung."));
    QCOMPARE(b.board.checkedOf(Band::Mhz35, 61)->result.state, TransmitterCheck::State::Wrong);
    QStringList lines;
    for (const BoardEvent& event : b.told)
        lines << BoardEventLine(event);
    QCOMPARE(lines, QStringList({"14:02:05  35 MHz Kanal 61  geprüft: Peter – sendet auf 63",
                                 "14:02:05  35 MHz Kanal 63  Sender von Peter (angemeldet auf 61) "
                                 "auf dem Kanal von Anna!"}));
    const auto open = b.board.openAlarms();
    QCOMPARE(open.size(), size_t(1));
    QCOMPARE(open[0].senderPilot, QStringLiteral("Peter"));
    QCOMPARE(open[0].holderPilot, QStringLiteral("Anna"));

    // Bernd's check has started by itself, with what the band carries now as its baseline.
    QCOMPARE(b.board.checkOf(Band::Mhz35, 70)->state, QStringLiteral("running"));
    b.level(Band::Mhz35, 70, 80);
    sweep();
    QCOMPARE(b.board.checkOf(Band::Mhz35, 70)->state, QStringLiteral("confirmed"));
    QCOMPARE(b.board.checkOf(Band::Mhz35, 70)->text,
             QStringLiteral("Geprüft: Dein Sender sendet auf 35 MHz Kanal 70."));

    // Peter switches off; the alarm ends with the signal. The journal keeps the checks and the
    // alarm, and a board rebuilt from it has the marks.
    b.level(Band::Mhz35, 63, 0);
    sweep();
    QVERIFY(b.board.openAlarms().empty());
    QTemporaryDir folder;
    const BoardJournal journal(folder.path());
    for (const BoardEvent& event : b.told)
        QVERIFY(journal.append(b.clock.day, event));
    const BoardJournal::Read read = journal.read(b.clock.day);
    QCOMPARE(read.skipped, 0);
    Board again;
    for (const BoardClaim& claim : b.board.claims()) {
        BoardEvent claimed;
        claimed.time = QTime(14, 0);
        claimed.claim = claim;
        QVERIFY(!again.board.restore(claimed));
    }
    for (const BoardEvent& event : read.events)
        QVERIFY2(!again.board.restore(event), qPrintable(BoardEventLine(event)));
    QCOMPARE(again.board.checkedOf(Band::Mhz35, 61)->result.channel, 63);
    QCOMPARE(again.board.checkedOf(Band::Mhz35, 70)->result.state,
             TransmitterCheck::State::Confirmed);

    // Without current reception a check cannot run; a later confirmation replaces the mark.
    bool known = false;
    b.board.setReceptionKnown([&known] { return known; });
    QCOMPARE(b.board.startCheck(Band::Mhz35, 61, peter.token), Start::Started);
    QCOMPARE(b.board.checkOf(Band::Mhz35, 61)->state, QStringLiteral("impossible"));
    QCOMPARE(b.board.checkedOf(Band::Mhz35, 61)->result.state, TransmitterCheck::State::Wrong);
    known = true;
    QCOMPARE(b.board.startCheckByWarden(Band::Mhz35, 61), Start::Started);
    known = false;
    b.board.tick();  // reception lost while it runs
    QCOMPARE(b.board.checkOf(Band::Mhz35, 61)->text,
             QStringLiteral("Empfang verloren – keine Prüfung möglich."));
    known = true;
    QCOMPARE(b.board.startCheckByWarden(Band::Mhz35, 61), Start::Started);
    b.level(Band::Mhz35, 61, 85);
    sweep();
    QCOMPARE(b.board.checkedOf(Band::Mhz35, 61)->result.state, TransmitterCheck::State::Confirmed);
    // The window: 20 seconds, then "nothing".
    b.level(Band::Mhz35, 61, 0);
    b.level(Band::Mhz35, 70, 0);
    sweep();
    QCOMPARE(b.board.startCheckByWarden(Band::Mhz35, 70), Start::Started);
    sweep();
    b.clock.seconds += 21;
    b.board.tick();
    QCOMPARE(b.board.checkOf(Band::Mhz35, 70)->state, QStringLiteral("nothing"));
    // A released claim's check is gone with it.
    QVERIFY(b.board.release(Band::Mhz35, 70, bernd.token));
    QVERIFY(!b.board.checkOf(Band::Mhz35, 70));
}

// The waits a pilot is told and has: a receiver that never reports slot 75 still gives the result
// within a sweep or two of the switch-on (a sweep here is 0.6 s, the band read at 4800 baud), and
// a pilot queued behind two others is told the whole wait, both windows.
// An alarm that a finished check explains names that claim: its transmitter on a free channel
// (a wrong crystal), or its spill on the neighbours of a narrow claim.
void TestBoard::alarmExplainedByACheck_data() {
    QTest::addColumn<int>("claimed");
    QTest::addColumn<QString>("levels");
    QTest::addColumn<QList<int>>("alarms");
    QTest::addColumn<bool>("spill");
    QTest::newRow("a wrong crystal on a free channel") << 61 << "62=90" << QList<int>{62} << false;
    QTest::newRow("spill of a narrow claim")
        << 66 << "66=95 65=70 67=70" << QList<int>{65, 67} << true;
}

void TestBoard::alarmExplainedByACheck() {
    QFETCH(int, claimed);
    QFETCH(QString, levels);
    QFETCH(QList<int>, alarms);
    QFETCH(bool, spill);
    Board b;
    b.chart.BandIndex = Band::Mhz35;
    const ClaimAnswer pilot = b.board.claim(Band::Mhz35, claimed, "Klaus", false);
    QCOMPARE(b.board.startCheck(Band::Mhz35, claimed, pilot.token),
             FrequencyBoard::CheckStart::Started);
    // The pilot switches on: the scanner's sweeps read the levels in slot order.
    std::map<int, int> on;
    for (const QString& item : levels.split(u' '))
        on[item.section(u'=', 0, 0).toInt()] = item.section(u'=', 1).toInt();
    for (int sweep = 0; sweep < 2; ++sweep) {
        for (int slot = ChannelPlan::firstSlot(Band::Mhz35);
             slot <= ChannelPlan::lastSlot(Band::Mhz35); ++slot) {
            const int at = *ChannelPlan::channelOfSlot(Band::Mhz35, slot);
            b.read(Band::Mhz35, at, on.count(at) ? on[at] : 0);
        }
    }
    QVERIFY(b.board.checkedOf(Band::Mhz35, claimed));
    QList<int> open;
    for (const FrequencyBoard::Alarm& alarm : b.board.openAlarms()) {
        open << alarm.channel;
        QCOMPARE(alarm.checkedChannel, claimed);
        QCOMPARE(alarm.checkedPilot, QStringLiteral("Klaus"));
        QCOMPARE(alarm.checkedSpill, spill);
    }
    QCOMPARE(open, alarms);
}

void TestBoard::checkWaitsAreHonest() {
    Board b;
    b.chart.BandIndex = Band::Mhz35;
    std::map<int, int> air;
    const auto sweep = [&] {
        for (int slot = ChannelPlan::firstSlot(Band::Mhz35);
             slot <= ChannelPlan::lastSlot(Band::Mhz35); ++slot) {
            const int at = *ChannelPlan::channelOfSlot(Band::Mhz35, slot);
            if (at == 75)
                continue;
            b.clock.seconds += 0.6 / 40;
            b.read(Band::Mhz35, at, air.count(at) ? air.at(at) : 0);
        }
    };
    const ClaimAnswer peter = b.board.claim(Band::Mhz35, 61, "Peter", false);
    const ClaimAnswer bernd = b.board.claim(Band::Mhz35, 70, "Bernd", false);
    const ClaimAnswer carl = b.board.claim(Band::Mhz35, 72, "Carl", false);
    using Start = FrequencyBoard::CheckStart;
    QCOMPARE(b.board.startCheck(Band::Mhz35, 61, peter.token), Start::Started);
    QCOMPARE(b.board.startCheck(Band::Mhz35, 70, bernd.token), Start::Waiting);
    QCOMPARE(b.board.startCheck(Band::Mhz35, 72, carl.token), Start::Waiting);
    b.clock.seconds += 8;
    QCOMPARE(b.board.checkOf(Band::Mhz35, 70)->text,
             QStringLiteral("Warte auf die Prüfung von Peter (noch 12 s)"));
    QCOMPARE(b.board.checkOf(Band::Mhz35, 72)->text,
             QStringLiteral("Warte auf die Prüfung von Peter (noch 32 s)"));
    QCOMPARE(b.board.checkOf(Band::Mhz35, 72)->secondsLeft, 32);

    sweep();
    air[61] = 80;  // Peter switches on
    const double on = b.clock.seconds;
    while (b.board.checkOf(Band::Mhz35, 61)->state == u"running" && b.clock.seconds < on + 25)
        sweep();
    QCOMPARE(b.board.checkOf(Band::Mhz35, 61)->state, QStringLiteral("confirmed"));
    QVERIFY2(
        b.clock.seconds - on <= 2.0,
        qPrintable(QStringLiteral("result %1 s after the switch-on").arg(b.clock.seconds - on)));
    // Bernd's check runs now; Carl waits for it alone.
    QCOMPARE(b.board.checkOf(Band::Mhz35, 70)->state, QStringLiteral("running"));
    QCOMPARE(b.board.checkOf(Band::Mhz35, 72)->text,
             QStringLiteral("Warte auf die Prüfung von Bernd (noch 20 s)"));
}

// A check that finds a wide transmitter lets its pilot widen the claim with his token: his own
// spill on the neighbours does not stand in the way, another pilot's claim or an unclaimed
// transmitter there does. The journal keeps it.
// An SDR's figures judged into a check that found the transmitter on its channel: off the
// centre, too wide, or confirmed with its figures; spill beside it stays said. The journal's
// word keeps the figures in hertz and reads back to the same result.
void TestBoard::checkJudgesAnSdrsFigures_data() {
    QTest::addColumn<QString>("risen");  // what rose with the claimed 75
    QTest::addColumn<double>("offsetHz");
    QTest::addColumn<double>("bandwidthHz");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word");
    const QString on = QStringLiteral("Geprüft: Dein Sender sendet auf 35 MHz Kanal 75");
    QTest::newRow("confirmed") << "" << 215.4 << 5490.0 << "confirmed"
                               << on + " – bestätigt, 0,2 kHz über der Mitte, 5,5 kHz breit."
                               << "bestätigt (Ablage +215 Hz, Hub 2480 Hz, Breite 5490 Hz)";
    QTest::newRow("2,0 kHz is not off")
        << "" << -2040.0 << 5500.0 << "confirmed"
        << on + " – bestätigt, 2,0 kHz unter der Mitte, 5,5 kHz "
                "breit."
        << "bestätigt (Ablage -2040 Hz, Hub 2480 Hz, Breite 5500 Hz)";
    QTest::newRow("above the centre") << "" << 3000.0 << 5500.0 << "offset"
                                      << "Dein Sender liegt 3,0 kHz über der Mitte von Kanal 75 – "
                                         "Quarz prüfen lassen."
                                      << "neben der Mitte (Ablage +3000 Hz, Hub 2480 Hz, Breite "
                                         "5500 Hz)";
    QTest::newRow("below, spill beside it") << "74 76" << -2400.0 << 5500.0 << "offset"
                                            << "Dein Sender liegt 2,4 kHz unter der Mitte von "
                                               "Kanal 75 – Quarz prüfen lassen."
                                            << "neben der Mitte (Ablage -2400 Hz, Hub 2480 Hz, "
                                               "Breite 5500 Hz)";
    QTest::newRow("too wide") << "" << 100.0 << 9000.0 << "wide"
                              << on + ". Dein Sender ist 9,0 kHz breit (mehr als 8 kHz) – Sender "
                                      "prüfen lassen."
                              << "zu breit (Ablage +100 Hz, Hub 2480 Hz, Breite 9000 Hz)";
    QTest::newRow("spill, figures right") << "74 76" << 200.0 << 5500.0 << "wide"
                                          << on + " – bestätigt, 0,2 kHz über der Mitte, 5,5 kHz "
                                                  "breit. Dein Sender strahlt auch auf 74 und 76 "
                                                  "– bitte breit anmelden (20 kHz)."
                                          << "strahlt auch auf 74 und 76 (Ablage +200 Hz, Hub "
                                             "2480 Hz, Breite 5500 Hz)";
}

void TestBoard::checkJudgesAnSdrsFigures() {
    QFETCH(QString, risen);
    QFETCH(double, offsetHz);
    QFETCH(double, bandwidthHz);
    QFETCH(QString, state);
    QFETCH(QString, text);
    QFETCH(QString, word);
    std::map<int, int> levels = QuietBand35();
    TransmitterCheck check(Band::Mhz35, 75, false, 50, levels, 100);
    levels[75] = 90;
    for (const QString& at : risen.split(u' ', Qt::SkipEmptyParts))
        levels[at.toInt()] = 60;
    double now = 100;
    for (int sweep = 0; sweep < 2; ++sweep)
        for (const auto& [at, level] : levels)
            check.reading(Band::Mhz35, at, level, now += 0.001);
    QVERIFY(check.decided());
    TransmitterFigures figures;
    figures.offsetHz = offsetHz;
    figures.deviationHz = 2480.2;
    figures.bandwidthHz = bandwidthHz;
    figures.sweeps = 5;
    check.measured(figures);
    const TransmitterCheck::Result& result = check.result();
    QCOMPARE(StateName(result.state), state);
    QCOMPARE(result.channel, 75);
    QCOMPARE(result.text, text);
    QCOMPARE(CheckWord(result), word);
    QVERIFY(result.figures);
    QCOMPARE(result.figures->offsetHz, std::round(offsetHz));
    QCOMPARE(result.figures->deviationHz, 2480.0);
    TransmitterCheck::Result back;
    QVERIFY(CheckFromWord(word, Band::Mhz35, 75, &back));
    QCOMPARE(int(back.state), int(result.state));
    QCOMPARE(back.also, result.also);
    QCOMPARE(back.text, result.text);
    QVERIFY(back.figures);
    QCOMPARE(back.figures->offsetHz, result.figures->offsetHz);
    QCOMPARE(back.figures->deviationHz, result.figures->deviationHz);
    QCOMPARE(back.figures->bandwidthHz, result.figures->bandwidthHz);
}

// A journal's check words with figures read only as the board writes them: the word and the
// figures must agree, and the words said only with figures need them. The old words still read.
void TestBoard::measuredWordsRead_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("taken");
    QTest::newRow("old confirmed") << "bestätigt" << true;
    QTest::newRow("old wide") << "strahlt auch auf 74 und 76" << true;
    QTest::newRow("confirmed, measured")
        << "bestätigt (Ablage +1 Hz, Hub 0 Hz, Breite 100 Hz)" << true;
    QTest::newRow("off, said confirmed") << "bestätigt (Ablage +3000 Hz, Hub 2500 Hz, Breite "
                                            "5500 Hz)"
                                         << false;
    QTest::newRow("centred, said off") << "neben der Mitte (Ablage -100 Hz, Hub 2500 Hz, Breite "
                                          "5500 Hz)"
                                       << false;
    QTest::newRow("narrow, said wide")
        << "zu breit (Ablage +100 Hz, Hub 2500 Hz, Breite 5000 Hz)" << false;
    QTest::newRow("off, without figures") << "neben der Mitte" << false;
    QTest::newRow("wide, without figures") << "zu breit" << false;
    QTest::newRow("the wrong channel, measured") << "sendet auf 63 (Ablage +1 Hz, Hub 0 Hz, "
                                                    "Breite 100 Hz)"
                                                 << false;
    QTest::newRow("figures cut short") << "bestätigt (Ablage +1 Hz, Hub 0 Hz)" << false;
    QTest::newRow("no sign") << "bestätigt (Ablage 1 Hz, Hub 0 Hz, Breite 100 Hz)" << false;
}

void TestBoard::measuredWordsRead() {
    QFETCH(QString, word);
    QFETCH(bool, taken);
    TransmitterCheck::Result result;
    QCOMPARE(CheckFromWord(word, Band::Mhz35, 75, &result), taken);
}

// A check on a band an SDR watches: the result waits for the figures (the pilot told it is
// measured), then says them on the board, its journal and its event list; a board rebuilt from
// the journal has them. Without figures within a second, it is said as a scanner's. A band no
// SDR watches is checked as ever.
void TestBoard::checkMeasuresWithAnSdr() {
    Board b;
    b.chart.BandIndex = Band::Mhz35;
    FrequencyBoard::FiguresAnswer answer;
    answer.watched = true;
    int asked = 0;
    b.board.setFiguresSource([&](int band, int channel) {
        ++asked;
        return band == Band::Mhz35 && channel == 75 ? answer : FrequencyBoard::FiguresAnswer();
    });
    const ClaimAnswer peter = b.board.claim(Band::Mhz35, 75, "Peter", false);
    const ClaimAnswer anna = b.board.claim(Band::Mhz35, 61, "Anna", false);
    b.clock.time = QTime(14, 2, 5);
    QCOMPARE(b.board.startCheck(Band::Mhz35, 75, peter.token), FrequencyBoard::CheckStart::Started);
    b.told.clear();
    b.sweep(Band::Mhz35);
    b.level(Band::Mhz35, 75, 90);
    b.sweep(Band::Mhz35);
    b.sweep(Band::Mhz35);
    QVERIFY(asked > 0);
    QCOMPARE(b.board.checkOf(Band::Mhz35, 75)->state, QStringLiteral("running"));
    QCOMPARE(b.board.checkOf(Band::Mhz35, 75)->text,
             QStringLiteral("Dein Sender wird vermessen …"));
    QVERIFY(b.told.empty());
    TransmitterFigures figures;
    figures.offsetHz = 3012.4;
    figures.deviationHz = 2500;
    figures.bandwidthHz = 5600;
    answer.figures = figures;
    b.clock.seconds += 0.3;
    b.board.tick();
    const auto check = b.board.checkOf(Band::Mhz35, 75);
    QCOMPARE(check->state, QStringLiteral("offset"));
    QCOMPARE(check->channel, 75);
    QCOMPARE(check->text, QStringLiteral("Dein Sender liegt 3,0 kHz über der Mitte von Kanal 75 – "
                                         "Quarz prüfen lassen."));
    QVERIFY(check->figures);
    QCOMPARE(check->figures->offsetHz, 3012.0);
    QCOMPARE(check->figures->bandwidthHz, 5600.0);
    QCOMPARE(b.board.checkedOf(Band::Mhz35, 75)->result.state, TransmitterCheck::State::Offset);
    QCOMPARE(b.told.size(), size_t(1));
    QCOMPARE(BoardEventLine(b.told[0]),
             QStringLiteral("14:02:05  35 MHz Kanal 75  geprüft: Peter – neben der Mitte (Ablage "
                            "+3012 Hz, Hub 2500 Hz, Breite 5600 Hz)"));

    // The journal keeps the figures; the board rebuilt from it tells the same.
    Board again;
    const QString rebuilt = Rebuild(b.board, b.told, b.clock.day, again.board);
    QVERIFY2(rebuilt.isEmpty(), qPrintable(rebuilt));
    const auto restored = again.board.checkOf(Band::Mhz35, 75);
    QCOMPARE(restored->state, QStringLiteral("offset"));
    QCOMPARE(restored->text, check->text);
    QCOMPARE(restored->figures->offsetHz, 3012.0);
    QCOMPARE(restored->figures->deviationHz, 2500.0);

    // No figures within a second: the result as a scanner's.
    b.level(Band::Mhz35, 75, 0);
    b.sweep(Band::Mhz35);
    answer.figures.reset();
    QCOMPARE(b.board.startCheckByWarden(Band::Mhz35, 75), FrequencyBoard::CheckStart::Started);
    b.level(Band::Mhz35, 75, 90);
    b.sweep(Band::Mhz35);
    b.sweep(Band::Mhz35);
    QCOMPARE(b.board.checkOf(Band::Mhz35, 75)->state, QStringLiteral("running"));
    b.clock.seconds += FrequencyBoard::kFiguresWaitSeconds;
    b.board.tick();
    QCOMPARE(b.board.checkOf(Band::Mhz35, 75)->state, QStringLiteral("confirmed"));
    QCOMPARE(b.board.checkOf(Band::Mhz35, 75)->text,
             QStringLiteral("Geprüft: Dein Sender sendet auf 35 MHz Kanal 75."));
    QVERIFY(!b.board.checkOf(Band::Mhz35, 75)->figures);

    // A channel the SDR does not measure (here: its source says no SDR watches it) is checked
    // at once, as with a scanner.
    QCOMPARE(b.board.startCheck(Band::Mhz35, 61, anna.token), FrequencyBoard::CheckStart::Started);
    b.level(Band::Mhz35, 61, 90);
    b.sweep(Band::Mhz35);
    b.sweep(Band::Mhz35);
    QCOMPARE(b.board.checkOf(Band::Mhz35, 61)->state, QStringLiteral("confirmed"));
    QVERIFY(!b.board.checkOf(Band::Mhz35, 61)->figures);
}

// The warden checks a known-good transmitter: his check's result says what its figures make
// of the stick (its error, the ppm= to set); a pilot's own check of the same does not.
void TestBoard::wardensCheckCalibratesTheStick() {
    Board b;
    b.chart.BandIndex = Band::Mhz35;
    const QString stick =
        QStringLiteral("Der Stick liegt 80,7 ppm daneben (2,8 kHz bei 35,150 MHz): ppm=81 setzen.");
    b.board.setFiguresSource([&stick](int, int channel) {
        FrequencyBoard::FiguresAnswer answer;
        answer.watched = true;
        answer.figures = TransmitterFigures{channel, -2837.0, 2000.0, 5000.0, 5};
        answer.calibration = stick;
        return answer;
    });
    const ClaimAnswer reference = b.board.claim(Band::Mhz35, 75, "Bezug", false);
    const QString off = QStringLiteral(
        "Dein Sender liegt 2,8 kHz unter der Mitte von Kanal 75 – Quarz prüfen lassen.");
    for (const bool warden : {true, false}) {
        b.level(Band::Mhz35, 75, 0);
        b.sweep(Band::Mhz35);
        QCOMPARE(warden ? b.board.startCheckByWarden(Band::Mhz35, 75)
                        : b.board.startCheck(Band::Mhz35, 75, reference.token),
                 FrequencyBoard::CheckStart::Started);
        b.level(Band::Mhz35, 75, 90);
        b.sweep(Band::Mhz35);
        b.sweep(Band::Mhz35);
        const auto check = b.board.checkOf(Band::Mhz35, 75);
        QCOMPARE(check->state, QStringLiteral("offset"));
        QCOMPARE(check->text, warden ? off + QStringLiteral(" Als Bezugssender: ") + stick : off);
    }
}

void TestBoard::wideTransmitterWidensItsClaim() {
    Board b;
    b.chart.BandIndex = Band::Mhz35;
    // Two sweeps of the band with these channels on the air, the rest quiet.
    const auto sweeps = [&b](const std::map<int, int>& air) {
        for (int i = 0; i < 2; ++i) {
            for (int slot = ChannelPlan::firstSlot(Band::Mhz35);
                 slot <= ChannelPlan::lastSlot(Band::Mhz35); ++slot) {
                const int at = *ChannelPlan::channelOfSlot(Band::Mhz35, slot);
                b.read(Band::Mhz35, at, air.count(at) ? air.at(at) : 0);
            }
        }
    };
    const ClaimAnswer peter = b.board.claim(Band::Mhz35, 70, "Peter", false);
    const ClaimAnswer anna = b.board.claim(Band::Mhz35, 73, "Anna", false);
    using Refusal = FrequencyBoard::WidenRefusal;
    QCOMPARE(b.board.widen(Band::Mhz35, 70, anna.token).first, Refusal::NotYours);
    QCOMPARE(b.board.widen(Band::Mhz35, 71, peter.token).first, Refusal::NoClaim);
    QCOMPARE(b.board.startCheck(Band::Mhz35, 70, peter.token), FrequencyBoard::CheckStart::Started);
    sweeps({{69, 60}, {70, 90}, {71, 60}});
    QCOMPARE(b.board.checkOf(Band::Mhz35, 70)->text,
             QStringLiteral("Geprüft: Dein Sender sendet auf 35 MHz Kanal 70. Dein Sender strahlt "
                            "auch auf 69 und 71 – bitte breit anmelden (20 kHz)."));
    // 69 and 71 are his own spill (their alarms were raised, nobody held them).
    QCOMPARE(b.board.openAlarms().size(), size_t(2));
    b.told.clear();
    QCOMPARE(b.board.widen(Band::Mhz35, 70, peter.token), std::pair(Refusal::None, QString()));
    QVERIFY(b.board.holderOf(Band::Mhz35, 70)->wide);
    QCOMPARE(b.board.holderOf(Band::Mhz35, 71)->pilot, QStringLiteral("Peter"));
    QVERIFY(b.board.openAlarms().empty());
    QCOMPARE(BoardEventLine(b.told.at(0)),
             QStringLiteral("12:34:56  35 MHz Kanal 70  breit angemeldet (20 kHz): Peter"));

    // The journal keeps it; a restart has the wide claim.
    QTemporaryDir folder;
    const BoardJournal journal(folder.path());
    BoardEvent claimed;
    claimed.time = QTime(12, 0);
    claimed.claim = *b.board.holderOf(Band::Mhz35, 70);
    claimed.claim.wide = false;
    QVERIFY(journal.append(b.clock.day, claimed));
    QVERIFY(journal.append(b.clock.day, b.told.at(0)));
    const BoardJournal::Read read = journal.read(b.clock.day);
    QCOMPARE(read.skipped, 0);
    Board again;
    for (const BoardEvent& event : read.events)
        QVERIFY(!again.board.restore(event));
    QVERIFY(again.board.holderOf(Band::Mhz35, 71));

    // Beside Anna's claim, or beside a transmitter nobody holds, it cannot be widened.
    const ClaimAnswer bernd = b.board.claim(Band::Mhz35, 75, "Bernd", false);
    QCOMPARE(b.board.widen(Band::Mhz35, 75, bernd.token),
             std::pair(Refusal::None, QString()));  // 74 and 76 free and quiet
    const ClaimAnswer clara = b.board.claim(Band::Mhz35, 78, "Clara", false);
    sweeps({{69, 60}, {70, 90}, {71, 60}, {79, 80}});
    QCOMPARE(b.board.widen(Band::Mhz35, 78, clara.token).second,
             QStringLiteral("Nachbarkanal 35 MHz Kanal 79 sendet ohne Anmeldung – breit anmelden "
                            "geht nicht"));
    const ClaimAnswer dora = b.board.claim(Band::Mhz35, 72, "Dora", false);
    QCOMPARE(b.board.widen(Band::Mhz35, 72, dora.token).second,
             QStringLiteral("Nachbarkanal 35 MHz Kanal 71 ist belegt von Peter seit 12:34"));
}

// Mallory holds 62 wide, so 61 and 63 count as his. A signal on 61 is his sender's spill only
// while 62 sends at least as strongly; the scanner may read 61 before 62 in the sweep in which
// he switches on, so nothing is decided until 62 has been read since 61 rose.
void TestBoard::transmitterBesideAWideClaim_data() {
    QTest::addColumn<QString>("readings");
    QTest::addColumn<bool>("alarm");  // on 61, naming Mallory's wide claim
    QTest::newRow("spill, read before the wide channel") << "61=60 62=90" << false;
    QTest::newRow("spill, read after it") << "62=90 61=60 62=90" << false;
    QTest::newRow("spill as strong as the channel") << "61=90 62=90" << false;
    QTest::newRow("not yet decided") << "62=90 61=70" << false;
    QTest::newRow("beside a quiet wide channel") << "61=70 62=0" << true;
    QTest::newRow("stronger than the wide channel") << "61=91 62=90" << true;
    QTest::newRow("stronger, read after it") << "62=90 61=91 62=90" << true;
    // The wide sender switched off: the neighbour's level is of the sweep before until it is
    // read again.
    QTest::newRow("goes on after the wide sender stops") << "61=60 62=90 61=60 62=0 61=60" << true;
    QTest::newRow("the wide sender stops, its spill read later")
        << "61=60 62=90 61=60 62=0 61=0" << false;
    QTest::newRow("the wide sender stops, undecided until read again")
        << "61=60 62=90 61=60 62=0" << false;
    QTest::newRow("grows stronger later") << "61=60 62=90 61=95" << true;
    QTest::newRow("spill that stops with its sender") << "61=60 62=90 61=0 62=0" << false;
}

void TestBoard::transmitterBesideAWideClaim() {
    QFETCH(QString, readings);
    QFETCH(bool, alarm);
    Board b;
    b.chart.BandIndex = Band::Mhz35;
    QCOMPARE(b.board.claim(Band::Mhz35, 62, "Mallory", true).outcome, ClaimAnswer::Granted);
    for (const QString& r : readings.split(u' ')) {
        const QStringList pair = r.split(u'=');
        b.read(Band::Mhz35, pair[0].toInt(), pair[1].toInt());
    }
    const std::vector<FrequencyBoard::Alarm> open = b.board.openAlarms();
    QCOMPARE(open.size(), size_t(alarm ? 1 : 0));
    if (alarm) {
        QCOMPARE(open[0].channel, 61);
        QCOMPARE(open[0].wideChannel, 62);
        QCOMPARE(open[0].widePilot, QStringLiteral("Mallory"));
    }
}

// The alarm beside a wide claim says whose claim it is, in the list and the journal; a board
// rebuilt from the journal has it; once the wide claim ends it is a plain alarm, and claiming the
// channel itself ends it.
void TestBoard::besideAWideClaimKeptAndTold() {
    Board b;
    b.chart.BandIndex = Band::Mhz35;
    QCOMPARE(b.board.claim(Band::Mhz35, 62, "Mallory", true).outcome, ClaimAnswer::Granted);
    b.clock.time = QTime(14, 2, 5);
    b.read(Band::Mhz35, 61, 70);
    b.read(Band::Mhz35, 62, 0);
    QCOMPARE(b.told.size(), size_t(2));
    QCOMPARE(BoardEventLine(b.told[1]),
             QStringLiteral("14:02:05  35 MHz Kanal 61 sendet – breite Anmeldung von Mallory auf "
                            "62?"));
    // Reading on does not raise it again.
    b.read(Band::Mhz35, 61, 72);
    b.read(Band::Mhz35, 62, 0);
    QCOMPARE(b.told.size(), size_t(2));

    QTemporaryDir folder;
    const BoardJournal journal(folder.path());
    for (const BoardEvent& event : b.told)
        QVERIFY(journal.append(b.clock.day, event));
    QFile file(journal.pathFor(b.clock.day));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(
        ";nicht angemeldet;35;61;;;;breite Anmeldung von Mallory auf 62\n"));
    const BoardJournal::Read read = journal.read(b.clock.day);
    QCOMPARE(read.skipped, 0);
    Board again;
    for (const BoardEvent& event : read.events)
        QVERIFY(!again.board.restore(event));
    QCOMPARE(again.board.openAlarms().at(0).widePilot, QStringLiteral("Mallory"));
    QCOMPARE(BoardEventLine(read.events[1]), BoardEventLine(b.told[1]));

    QVERIFY(b.board.releaseByWarden(Band::Mhz35, 62));
    QCOMPARE(b.board.openAlarms().at(0).wideChannel, 0);
    QCOMPARE(b.board.claim(Band::Mhz35, 61, "Bernd", false, true).outcome, ClaimAnswer::Granted);
    QVERIFY(b.board.openAlarms().empty());
}

// While the levels are not current, a claim is granted with the word that nobody knows whether
// the channel transmits; a level last seen at the warning level still refuses it.
void TestBoard::unknownReceptionIsNotFree() {
    Board b;
    bool known = false;
    b.board.setReceptionKnown([&known] { return known; });
    const ClaimAnswer answer = b.board.claim(Band::Mhz35, 61, QStringLiteral("Peter"), false);
    QCOMPARE(answer.outcome, ClaimAnswer::Granted);
    QCOMPARE(answer.message,
             QStringLiteral("Empfang nicht aktuell – ob 35 MHz Kanal 61 sendet, ist unbekannt"));
    b.level(Band::Mhz35, 70, 80);
    QCOMPARE(b.board.claim(Band::Mhz35, 70, QStringLiteral("Anna"), false).outcome,
             ClaimAnswer::Transmitting);
    known = true;
    QCOMPARE(b.board.claim(Band::Mhz35, 75, QStringLiteral("Otto"), false).message, QString());
}

void TestBoard::releaseNeedsTheTokenOrTheWarden() {
    Board b;
    const ClaimAnswer mine = b.board.claim(Band::Mhz35, 61, "Peter", true);
    const ClaimAnswer other = b.board.claim(Band::Mhz35, 70, "Anna", false);
    QVERIFY(!b.board.release(Band::Mhz35, 61, other.token));  // another device's token
    QVERIFY(!b.board.release(Band::Mhz35, 61, QString()));
    QVERIFY(b.board.holderOf(Band::Mhz35, 62));  // the wide claim holds its neighbour
    const std::optional<BoardClaim> released = b.board.release(Band::Mhz35, 61, mine.token);
    QVERIFY(released);
    QCOMPARE(released->pilot, QStringLiteral("Peter"));
    QVERIFY(!b.board.holderOf(Band::Mhz35, 62));
    QVERIFY(b.board.releaseByWarden(Band::Mhz35, 70));
    QVERIFY(!b.board.releaseByWarden(Band::Mhz35, 70));  // nothing left to release
    b.board.claim(Band::Mhz35, 75, "Otto", false);
    b.board.clear();
    QVERIFY(b.board.claims().empty());
    QCOMPARE(b.told.back().kind, BoardEvent::Cleared);
}

// At midnight the claims end (the phone learns who ended them) and every channel still
// transmitting without a claim raises its alarm for the new day: yesterday's open alarm and
// the channel whose claim just ended.
void TestBoard::midnightEmptiesTheBoard() {
    Board b;
    const QString id = [&] {
        b.board.claim(Band::Mhz35, 61, "Peter", false);
        return b.board.holderOf(Band::Mhz35, 61)->id();
    }();
    b.level(Band::Mhz35, 61, 90);
    b.level(Band::Mhz35, 70, 90);
    b.board.reading(Band::Mhz35, 70, 90, 0);
    b.clock.time = QTime(23, 59, 59);
    QVERIFY(b.board.claim(Band::Mhz35, 62, "Anna", false).outcome == ClaimAnswer::Granted);
    b.told.clear();
    b.clock.day = b.clock.day.addDays(1);
    b.clock.time = QTime(0, 0, 1);
    b.board.reading(Band::Mhz35, 70, 90, 90);
    QVERIFY(b.board.claims().empty());
    QCOMPARE(b.board.recentlyEnded().front().id, id);
    QCOMPARE(b.board.recentlyEnded().front().by, QString::fromUtf8(kByMidnight));
    std::vector<int> alarmed;
    for (const BoardEvent& e : b.told) {
        if (e.kind == BoardEvent::Alarm)
            alarmed.push_back(e.claim.channel);
        else
            QCOMPARE(e.day, QDate(2026, 6, 13));  // the old day's releases in the old journal
    }
    QCOMPARE(alarmed, (std::vector<int>{61, 70}));
    QCOMPARE(b.board.openAlarms().size(), size_t(2));
    QCOMPARE(b.board.openAlarms().front().since, QTime(0, 0, 1));
    QCOMPARE(b.board.claim(Band::Mhz35, 62, "Anna", false).outcome, ClaimAnswer::Granted);
}

// A restart finds the day's open alarm in the journal: while the transmitter still sends, it
// goes on with its time and is not said (or journalled) again.
void TestBoard::restartDoesNotRaiseAnAlarmTwice() {
    Board before;
    before.board.reading(Band::Mhz35, 70, 90, 0);
    Board after;
    after.clock.time = QTime(13, 0);
    after.board.restore(before.told.at(0));
    after.board.reading(Band::Mhz35, 70, 90, 0);  // the first reading after the restart
    QVERIFY(after.told.empty());
    QCOMPARE(after.board.openAlarms().at(0).since, QTime(12, 34, 56));
    after.board.reading(Band::Mhz35, 70, 10, 90);
    after.board.reading(Band::Mhz35, 70, 90, 10);  // a new transmission: a new alarm
    QCOMPARE(after.told.size(), size_t(1));
}

// A journal line is checked as strictly as a request; what fails is passed over and counted,
// and a last line cut short is cut off before the next event is appended.
void TestBoard::damagedJournal_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("taken");
    const QByteArray hash(64, 'a');
    QTest::newRow("a good claim") << "22:09:03;angemeldet;35;61;Peter;nein;" + hash << true;
    QTest::newRow("an old line without its last field")
        << QByteArray("22:09:03;abgemeldet;35;61;Peter;nein;") << true;
    QTest::newRow("band 99") << "22:09:03;angemeldet;99;61;X;nein;" + hash << false;
    QTest::newRow("no such channel") << "22:09:03;angemeldet;35;405;X;nein;" + hash << false;
    QTest::newRow("a 300-character name")
        << "22:09:03;angemeldet;35;61;" + QByteArray(300, 'x') + ";nein;" + hash << false;
    QTest::newRow("markup in a name")
        << "22:09:03;angemeldet;35;61;<h1>X</h1>;nein;" + hash << false;
    QTest::newRow("a short hash") << QByteArray("22:09:03;angemeldet;35;61;Peter;nein;abcd")
                                  << false;
    QTest::newRow("no time") << "xx;angemeldet;35;61;Peter;nein;" + hash << false;
    QTest::newRow("an unknown event") << QByteArray("22:09:03;gelöscht;35;61;Peter;nein;") << false;
    QTest::newRow("an alarm") << QByteArray("22:09:03;nicht angemeldet;35;65;;;;") << true;
    QTest::newRow("an alarm with its cause")
        << QByteArray("22:09:03;nicht angemeldet;35;65;;;;Intermodulation von 61 und 63") << true;
    QTest::newRow("of three")
        << QByteArray("22:09:03;nicht angemeldet;40;401;;;;Intermodulation von 90, 92 und 402")
        << true;
    QTest::newRow("a cause off the band")
        << QByteArray("22:09:03;nicht angemeldet;35;65;;;;Intermodulation von 61 und 405") << false;
    QTest::newRow("any other text as cause")
        << QByteArray("22:09:03;nicht angemeldet;35;65;;;;<b>Peter</b>") << false;
    QTest::newRow("beside a wide claim")
        << QByteArray("22:09:03;nicht angemeldet;35;61;;;;breite Anmeldung von Mallory auf 62")
        << true;
    QTest::newRow("beside a wide claim that is no neighbour")
        << QByteArray("22:09:03;nicht angemeldet;35;61;;;;breite Anmeldung von Mallory auf 64")
        << false;
    QTest::newRow("beside a wide claim of no name")
        << QByteArray("22:09:03;nicht angemeldet;35;61;;;;breite Anmeldung von <b> auf 62")
        << false;
    QTest::newRow("claimed while sending")
        << "22:09:03;angemeldet;35;61;Peter;nein;" + hash + ";sendete schon" << true;
    QTest::newRow("any other text on a claim")
        << "22:09:03;angemeldet;35;61;Peter;nein;" + hash + ";Flugleiter" << false;
    // The phone that claimed it: an address, nothing else, and only on a claim of this board.
    QTest::newRow("the claiming phone")
        << "22:09:03;angemeldet;35;61;Peter;nein;" + hash + ";;;192.168.4.23" << true;
    QTest::newRow("the claiming phone on IPv6")
        << "22:09:03;angemeldet;35;61;Peter;nein;" + hash + ";;;::ffff:10.0.0.7" << true;
    QTest::newRow("a phone that is no address")
        << "22:09:03;angemeldet;35;61;Peter;nein;" + hash + ";;;<b>x</b>" << false;
    QTest::newRow("a phone on a release")
        << QByteArray("22:09:03;abgemeldet;35;61;Peter;nein;;Gerät;;192.168.4.23") << false;
    QTest::newRow("a phone on another line's claim")
        << QByteArray("22:09:03;angemeldet;35;61;Peter;nein;;;linie-b;192.168.4.23") << false;
    // Another flight line's board: no token, no cause, its name a topic's.
    QTest::newRow("another line's claim")
        << QByteArray("22:09:00;angemeldet;35;61;Peter;nein;;;linie-b") << true;
    QTest::newRow("another line's claim without a name")
        << QByteArray("22:09:00;angemeldet;35;61;;ja;;;linie-b") << true;
    QTest::newRow("another line's release")
        << QByteArray("22:09:00;abgemeldet;35;61;Peter;nein;;;linie-b") << true;
    QTest::newRow("another line's alarm")
        << QByteArray("22:09:00;nicht angemeldet;35;80;;;;;linie-b") << true;
    QTest::newRow("another line's claim with a token")
        << "22:09:00;angemeldet;35;61;Peter;nein;" + hash + ";;linie-b" << false;
    QTest::newRow("another line of no name")
        << QByteArray("22:09:00;angemeldet;35;61;Peter;nein;;;Linie B") << false;
    QTest::newRow("another line's clearing")
        << QByteArray("22:09:00;geleert;;;;;;;linie-b") << false;
}

void TestBoard::damagedJournal() {
    QFETCH(QByteArray, line);
    QFETCH(bool, taken);
    QTemporaryDir folder;
    const BoardJournal journal(folder.path());
    const QDate day(2026, 6, 13);
    QVERIFY(WriteJournal(journal, day,
                         line + '\n' + "22:10:00;angemeldet;35;70;Anna;nein;" +
                             QByteArray(64, 'b')));  // torn: no '\n'

    QVERIFY(journal.cutTornEnd(day));
    QVERIFY(!journal.cutTornEnd(day));
    const BoardJournal::Read read = journal.read(day);
    QCOMPARE(read.events.size(), size_t(taken ? 1 : 0));
    QCOMPARE(read.skipped, taken ? 0 : 1);
    QVERIFY(!read.tornEnd);
    // The next event starts a line of its own.
    BoardEvent next;
    next.kind = BoardEvent::Alarm;
    next.time = QTime(22, 11);
    next.claim.band = Band::Mhz35;
    next.claim.channel = 75;
    QVERIFY(journal.append(day, next));
    QCOMPARE(journal.read(day).events.back().claim.channel, 75);
}

// A claim the journal cannot take is refused, so it cannot vanish at the next restart.
void TestBoard::unkeptClaimIsRefused() {
    Board b;
    QTemporaryDir folder;
    QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("2026-06-13.tafel.csv"))));  // a folder
    const BoardJournal journal(folder.path());
    b.board.setKeeper([&](const BoardEvent& e) { return journal.append(b.clock.day, e); });
    const ClaimAnswer answer = b.board.claim(Band::Mhz35, 61, "Peter", false);
    QCOMPARE(answer.outcome, ClaimAnswer::NotKept);
    QCOMPARE(answer.message, QStringLiteral("Die Tafel kann nicht gespeichert werden"));
    QVERIFY(answer.token.isEmpty());
    QVERIFY(!b.board.holderOf(Band::Mhz35, 61));
    QVERIFY(b.told.empty());
}

void TestBoard::alarmOncePerCrossingOnUnclaimedChannels() {
    Board b;
    b.board.claim(Band::Mhz35, 61, "Peter", false);
    b.told.clear();
    b.board.reading(Band::Mhz35, 61, 90, 0);   // held: no alarm
    b.board.reading(Band::Mhz35, 70, 90, 0);   // nobody holds 70
    b.board.reading(Band::Mhz35, 70, 95, 90);  // still up: the same crossing
    QCOMPARE(b.told.size(), size_t(1));
    QCOMPARE(b.told[0].kind, BoardEvent::Alarm);
    QCOMPARE(b.told[0].claim.channel, 70);
    QCOMPARE(b.board.openAlarms().size(), size_t(1));
    b.board.reading(Band::Mhz35, 70, 10, 95);  // gone: the alarm closes
    QVERIFY(b.board.openAlarms().empty());
    b.board.reading(Band::Mhz35, 70, 60, 10);  // back: a new crossing, a new alarm
    QCOMPARE(b.told.size(), size_t(2));
    // Claiming the channel closes its alarm.
    b.level(Band::Mhz35, 70, 0);
    b.board.claim(Band::Mhz35, 70, "Anna", false);
    QVERIFY(b.board.openAlarms().empty());
}

void TestBoard::journalRebuildsTheBoardAfterARestart() {
    QTemporaryDir folder;
    const BoardJournal journal(folder.path());
    QString token;
    {
        Board b;
        b.board.setListener([&](const BoardEvent& e) { QVERIFY(journal.append(b.clock.day, e)); });
        token = b.board.claim(Band::Mhz35, 61, "Jürgen", true).token;
        const QString anna = b.board.claim(Band::Mhz40, 405, "Anna", false).token;
        b.board.claim(Band::Mhz35, 70, "Otto", false);
        QVERIFY(b.board.release(Band::Mhz40, 405, anna));
        b.board.reading(Band::Mhz35, 75, 80, 0);
    }
    QFile file(journal.pathFor(QDate(2026, 6, 13)));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[0], QString::fromUtf8(BoardJournal::kHeader));
    QVERIFY2(lines[1].startsWith(QStringLiteral("12:34:56;angemeldet;35;61;Jürgen;ja;")),
             qPrintable(lines[1]));
    QCOMPARE(lines[4], QStringLiteral("12:34:56;abgemeldet;40;405;Anna;nein;;Gerät"));
    QCOMPARE(lines[5], QStringLiteral("12:34:56;nicht angemeldet;35;75;;;;"));

    // The next start on the same day: the board as it was, and the phone's token still works.
    Board again;
    for (const BoardEvent& event : journal.read(again.clock.day).events)
        again.board.restore(event);
    QCOMPARE(again.board.claims().size(), size_t(2));
    QCOMPARE(again.board.holderOf(Band::Mhz35, 62)->pilot, QStringLiteral("Jürgen"));
    QVERIFY(!again.board.holderOf(Band::Mhz40, 405));
    QVERIFY(again.board.release(Band::Mhz35, 61, token));
    // Another day's journal is another file.
    QVERIFY(journal.read(again.clock.day.addDays(1)).events.empty());
}

// A journal's lines that are well formed but that the board's rules would not have written are
// not taken, each with its reason; the board stays as the good lines left it.
void TestBoard::journalLinesGoThroughTheRules_data() {
    QTest::addColumn<QByteArray>("line");  // after Peter's claim on 61 (and its alarm-free day)
    QTest::addColumn<QString>("why");      // "" when taken
    QTest::addColumn<QString>("holder");   // who holds 61 afterwards, "" for nobody
    const QByteArray hash(64, 'b');
    QTest::newRow("a second claim on a held channel")
        << "10:01:00;angemeldet;35;61;Mallory;nein;" + hash
        << "35 MHz Kanal 61 war schon von Peter belegt"
        << "Peter";
    QTest::newRow("a wide claim beside a held channel")
        << "10:01:00;angemeldet;35;62;Mallory;ja;" + hash
        << "Nachbarkanal 35 MHz Kanal 61 war schon von Peter belegt"
        << "Peter";
    QTest::newRow("a release naming another pilot")
        << QByteArray("10:01:00;abgemeldet;35;61;Mallory;nein;;Gerät")
        << "35 MHz Kanal 61 war nicht von Mallory angemeldet"
        << "Peter";
    QTest::newRow("an unknown releaser")
        << QByteArray("10:01:00;abgemeldet;35;61;Peter;nein;;Mallory")
        << "unbekannt, wer abgemeldet hat: „Mallory“"
        << "Peter";
    QTest::newRow("an alarm on a held channel")
        << QByteArray("10:01:00;nicht angemeldet;35;61;;;;")
        << "Alarm auf 35 MHz Kanal 61, das Peter angemeldet hatte"
        << "Peter";
    QTest::newRow("an invented cause")
        << QByteArray("10:01:00;nicht angemeldet;35;65;;;;Intermodulation von 61, 61 und 61")
        << "unmögliche Ursache „Intermodulation von 61, 61 und 61“"
        << "Peter";
    QTest::newRow("the channel itself as its cause")
        << QByteArray("10:01:00;nicht angemeldet;35;65;;;;Intermodulation von 63 und 65")
        << "unmögliche Ursache „Intermodulation von 63 und 65“"
        << "Peter";
    QTest::newRow("an alarm beside a wide claim that is not there")
        << QByteArray("10:01:00;nicht angemeldet;35;62;;;;breite Anmeldung von Mallory auf 61")
        << "keine breite Anmeldung von Mallory auf 35 MHz Kanal 61"
        << "Peter";
    QTest::newRow("a release by its phone")
        << QByteArray("10:01:00;abgemeldet;35;61;Peter;nein;;Gerät") << ""
        << "";
    QTest::newRow("a true alarm")
        << QByteArray("10:01:00;nicht angemeldet;35;65;;;;Intermodulation von 61 und 63") << ""
        << "Peter";
}

void TestBoard::journalLinesGoThroughTheRules() {
    QFETCH(QByteArray, line);
    QFETCH(QString, why);
    QFETCH(QString, holder);
    QTemporaryDir folder;
    const BoardJournal journal(folder.path());
    const QDate day(2026, 6, 13);
    QVERIFY(WriteJournal(
        journal, day,
        "10:00:00;angemeldet;35;61;Peter;nein;" + QByteArray(64, 'a') + "\n" + line + "\n"));
    const BoardJournal::Read read = journal.read(day);
    QCOMPARE(read.skipped, 0);  // well formed, every line
    QCOMPARE(read.events.size(), size_t(2));
    Board b;
    QVERIFY(!b.board.restore(read.events[0]));
    const std::optional<QString> refused = b.board.restore(read.events[1]);
    QCOMPARE(refused.value_or(QString()), why);
    const BoardClaim* held = b.board.holderOf(Band::Mhz35, 61);
    QCOMPARE(held ? held->pilot : QString(), holder);
}

QTEST_GUILESS_MAIN(TestBoard)
// The merge of two receivers: which band is watched and current, the level shown, and why a
// band is unknown. Receiver 1 reads 35 MHz channel 61 at `level1`; receiver 2 watches `band2`
// (or nothing yet) and reads channel 61 (35 MHz) or 50 (40 MHz) at `level2`.
void TestBoard::receiversMerge_data() {
    QTest::addColumn<int>("band2");  // -1: receiver 2 has not spoken yet
    QTest::addColumn<bool>("current1");
    QTest::addColumn<bool>("current2");
    QTest::addColumn<int>("level1");
    QTest::addColumn<int>("level2");
    QTest::addColumn<bool>("watched35");
    QTest::addColumn<bool>("current35");
    QTest::addColumn<bool>("watched40");
    QTest::addColumn<bool>("current40");
    QTest::addColumn<int>("shown61");  // the level of 35 MHz channel 61
    QTest::addColumn<int>("shown50");  // the level of 40 MHz channel 50
    QTest::addColumn<QString>("trouble40");
    QTest::addColumn<QString>("trouble35");
    QTest::newRow("one receiver so far")
        << -1 << true << true << 70 << 90 << true << true << false << false << 70 << 0 << ""
        << "";
    QTest::newRow("both bands live") << int(Band::Mhz40) << true << true << 70 << 90 << true << true
                                     << true << true << 70 << 90 << ""
                                     << "";
    QTest::newRow("second receiver lost: its band unknown, with why")
        << int(Band::Mhz40) << true << false << 70 << 90 << true << true << true << false << 70
        << 90 << "Empfänger 2 getrennt"
        << "";
    QTest::newRow("first receiver lost: the other band goes on")
        << int(Band::Mhz40) << false << true << 70 << 90 << true << false << true << true << 70
        << 90 << ""
        << "";
    QTest::newRow("same band twice: the higher level")
        << int(Band::Mhz35) << true << true << 30 << 80 << true << true << false << false << 80 << 0
        << ""
        << "";
    QTest::newRow("same band twice, the louder one lost: the current one's level")
        << int(Band::Mhz35) << true << false << 30 << 80 << true << true << false << false << 30
        << 0 << ""
        << "";
    QTest::newRow("same band twice, the first lost: the second keeps it current")
        << int(Band::Mhz35) << false << true << 30 << 80 << true << true << false << false << 80
        << 0 << ""
        << "";
    QTest::newRow("same band twice, both lost: unknown, the last levels kept")
        << int(Band::Mhz35) << false << false << 30 << 80 << true << false << false << false << 80
        << 0 << ""
        << "Empfänger 2 getrennt";
}

void TestBoard::receiversMerge() {
    QFETCH(int, band2);
    QFETCH(bool, current1);
    QFETCH(bool, current2);
    QFETCH(int, level1);
    QFETCH(int, level2);
    QFETCH(bool, watched35);
    QFETCH(bool, current35);
    QFETCH(bool, watched40);
    QFETCH(bool, current40);
    QFETCH(int, shown61);
    QFETCH(int, shown50);
    QFETCH(QString, trouble40);
    QFETCH(QString, trouble35);
    TwoReceivers r;
    r.secondWatching = band2 >= 0;
    r.second.BandIndex = qint16(band2 >= 0 ? band2 : Band::Mhz40);
    r.firstCurrent = current1;
    r.secondCurrent = current2;
    const int slot61 = *ChannelPlan::slotOfChannel(Band::Mhz35, 61);
    const int slot50 = *ChannelPlan::slotOfChannel(Band::Mhz40, 50);
    r.first.LevelTable.setLevel(Band::Mhz35, slot61, qint16(level1));
    if (r.second.BandIndex == Band::Mhz35)
        r.second.LevelTable.setLevel(Band::Mhz35, slot61, qint16(level2));
    else
        r.second.LevelTable.setLevel(Band::Mhz40, slot50, qint16(level2));
    if (band2 < 0)
        r.second.LevelTable.setLevel(Band::Mhz40, slot50, 0);  // nothing heard yet

    QCOMPARE(r.bands.watched(Band::Mhz35), watched35);
    QCOMPARE(r.bands.current(Band::Mhz35), current35);
    QCOMPARE(r.bands.watched(Band::Mhz40), watched40);
    QCOMPARE(r.bands.current(Band::Mhz40), current40);
    QCOMPARE(r.bands.level(Band::Mhz35, slot61), shown61);
    QCOMPARE(r.bands.level(Band::Mhz40, slot50), shown50);
    QCOMPARE(r.bands.trouble(Band::Mhz40), trouble40);
    QCOMPARE(r.bands.trouble(Band::Mhz35), trouble35);
    // What a board over them knows: transmitters only where a band is current.
    QCOMPARE(r.board.knowsTransmitters(Band::Mhz40), current40);
}

// One board over both bands: an unclaimed transmitter on either raises its alarm, a claim on a
// band whose receiver is lost is told that nobody knows, and on one band watched twice a
// channel is busy while either receiver sees it busy.
void TestBoard::boardWatchesBothBands() {
    TwoReceivers r;
    r.read(0, 61, 90);
    r.read(1, 50, 90);
    QCOMPARE(r.alarms(), (std::set<std::pair<int, int>>{{Band::Mhz35, 61}, {Band::Mhz40, 50}}));
    const ClaimAnswer held = r.board.claim(Band::Mhz40, 50, QStringLiteral("Peter"), false);
    QCOMPARE(held.outcome, ClaimAnswer::Transmitting);
    QCOMPARE(r.board.claim(Band::Mhz40, 52, QStringLiteral("Anna"), false).message, QString());

    // Receiver 2 lost: its band is unknown to the board, 35 MHz goes on.
    r.secondCurrent = false;
    QCOMPARE(r.board.claim(Band::Mhz40, 54, QStringLiteral("Hans"), false).message,
             QStringLiteral("Empfang nicht aktuell – ob 40 MHz Kanal 54 sendet, ist unbekannt"));
    QCOMPARE(r.board.claim(Band::Mhz35, 65, QStringLiteral("Uwe"), false).message, QString());
    QVERIFY(r.board.knowsTransmitters(Band::Mhz35));
    QVERIFY(!r.board.knowsTransmitters(Band::Mhz40));
    QCOMPARE(r.bands.line(), QStringLiteral("35 MHz: live (Empfänger 1) · 40 MHz: Empfänger 2 "
                                            "getrennt – unbekannt"));

    // Both on 35 MHz: receiver 2 hears 70 loudly, receiver 1 barely; busy, and quiet only once
    // both are below the warning level.
    r.secondCurrent = true;
    r.second.BandIndex = Band::Mhz35;
    QCOMPARE(r.bands.line(),
             QStringLiteral("35 MHz: live (Empfänger 1) · 40 MHz: nicht beobachtet"));
    r.read(0, 70, 20);
    r.read(1, 70, 80);
    QVERIFY(r.alarms().count({Band::Mhz35, 70}));
    r.read(0, 70, 10);
    QVERIFY2(r.alarms().count({Band::Mhz35, 70}), "quiet at one receiver is not quiet");
    r.read(1, 70, 10);
    QVERIFY(!r.alarms().count({Band::Mhz35, 70}));
}

#include "tst_board.moc"
