// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/boardcodes.h"
#include "board/boardjournal.h"
#include "board/boardstart.h"
#include "board/frequencyboard.h"
#include "board/livebands.h"
#include "common/channelplan.h"
#include "common/chartstate.h"
#include "common/settingsstore.h"
#include "site/linerecord.h"
#include "site/linksettings.h"
#include "site/sitelink.h"
#include "site/siteshare.h"
#include "tests/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The link between stations: its messages and their checks, the warden's proof of a release,
// the other lines' record, and the board's rules for what another line holds and hears.
class TestSite : public QObject {
    Q_OBJECT
private slots:
    void journalKeepsTheOtherLines();
    void siteMessagesRoundTrip();
    void siteMessagesRefused_data();
    void siteMessagesRefused();
    void releaseProof_data();
    void releaseProof();
    void lineHeardIsBusyHere();
    void otherLinesClaimEndsTheAlarm();
    void wideClaimOfAnotherLine_data();
    void wideClaimOfAnotherLine();
    void wideSwitchOffRaisesNoAlarm();
    void linkSaysABoundedNumberOfLines();
    void anonymousBrokerElsewhereSaidLoudly_data();
    void anonymousBrokerElsewhereSaidLoudly();
};

// What a station shares with its site and neighbours comes back as it was sent; the topic says
// whose it is.
// The day's journal keeps the other lines' boards, each line named; a restart takes back only
// this station's own claims, and what the lines send again is not written twice.
void TestSite::journalKeepsTheOtherLines() {
    QTemporaryDir folder;
    ChartState chart;
    FakeClock clock;
    const LiveBands bands({QStringLiteral("Empfänger 1"), &chart, nullptr, nullptr});
    QStringList trouble;
    const auto troubleTo = [&trouble](const QString& text) { trouble << text; };
    const QString station = QStringLiteral("linie-b");
    SiteShare::Claims claims;
    claims.claims = {{Band::Mhz35, 61, QStringLiteral("Peter"), false, QTime(10, 5), QString()},
                     {Band::Mhz35, 70, QString(), true, QTime(10, 6), QString()}};
    SiteShare::Alarms alarms;
    alarms.alarms.resize(1);
    alarms.alarms[0].band = Band::Mhz35;
    alarms.alarms[0].channel = 80;
    alarms.alarms[0].since = QTime(10, 7, 1);
    {
        StationBoard station1(bands, clock, folder.path(), troubleTo);
        station1.start();
        QCOMPARE(station1.board().claim(Band::Mhz35, 75, QStringLiteral("Uwe"), false).outcome,
                 ClaimAnswer::Granted);
        LineRecord record;
        const auto keep = [&] {
            for (const BoardEvent& event : record.update(station, claims, alarms, clock.time))
                station1.keep(event);
        };
        keep();
        keep();  // the same again: nothing new
        clock.time = QTime(10, 20);
        claims.claims.erase(claims.claims.begin());  // Peter gone
        keep();
    }
    QFile file(BoardJournal(folder.path()).pathFor(clock.day));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.value(0), QByteArray(BoardJournal::kHeader));
    QCOMPARE(lines.mid(2, 4),
             (QList<QByteArray>{"10:05:00;angemeldet;35;61;Peter;nein;;;linie-b",
                                "10:06:00;angemeldet;35;70;;ja;;;linie-b",
                                "10:07:01;nicht angemeldet;35;80;;;;;linie-b",
                                "10:20:00;abgemeldet;35;61;Peter;nein;;;linie-b"}));
    QCOMPARE(lines.size(), 7);  // the own claim, the four, the last line's end

    // Restarted: the own claim is back, line B's are not this board's; sent again, nothing is
    // written twice.
    StationBoard station2(bands, clock, folder.path(), troubleTo);
    station2.start();
    QVERIFY(station2.board().holderOf(Band::Mhz35, 75));
    QVERIFY(!station2.board().holderOf(Band::Mhz35, 70));
    LineRecord again;
    again.seed(station2.lineEvents());
    for (const BoardEvent& event : again.update(station, claims, alarms, clock.time))
        station2.keep(event);
    QVERIFY2(trouble.isEmpty(), qPrintable(trouble.join(u'\n')));
    QCOMPARE(BoardJournal(folder.path()).read(clock.day).events.size(), size_t(5));
}

void TestSite::siteMessagesRoundTrip() {
    using namespace SiteShare;
    State state;
    state.time = QTime(14, 2, 5);
    state.day = QDate(2026, 6, 1);
    state.instance = NewInstance();
    state.bands = {{Band::Mhz35, true, true, {61, 70}}, {Band::Mhz40, true, false, {}}};
    const std::optional<State> s = DecodeState(Encode(state));
    QVERIFY(s);
    QCOMPARE(s->time, QTime(14, 2, 5));
    QCOMPARE(s->day, state.day);
    QCOMPARE(s->instance, state.instance);
    QCOMPARE(s->bands.size(), size_t(2));
    QCOMPARE(s->bands[0].busy, (std::vector<int>{61, 70}));
    QVERIFY(s->bands[0].current && !s->bands[1].current && s->bands[1].watched);

    Claims claims;
    claims.claims = {{Band::Mhz35, 61, QStringLiteral("Jürgen"), false, QTime(14, 0, 17),
                      QStringLiteral("sendet auf 63")},
                     {Band::Mhz40, 83, QString(), true, QTime(14, 1), QString()}};
    const std::optional<Claims> c = DecodeClaims(Encode(claims));
    QVERIFY(c);
    QCOMPARE(c->claims.size(), size_t(2));
    QCOMPARE(c->claims[0].pilot, QStringLiteral("Jürgen"));
    QCOMPARE(c->claims[0].since, QTime(14, 0, 17));  // its own second
    QCOMPARE(c->claims[0].check, QStringLiteral("sendet auf 63"));
    QCOMPARE(c->claims[1].check, QString());
    QCOMPARE(c->claims[1].pilot, QString());  // "angemeldet" without a name
    QVERIFY(c->claims[1].wide);

    // An alarm travels with its cause.
    Alarms alarms;
    alarms.alarms.resize(2);
    alarms.alarms[0] = {Band::Mhz35, 70, QTime(14, 1, 2), {61, 63}, 0,
                        QString(),   0,  QString(),       QString()};
    alarms.alarms[1] = {Band::Mhz35, 67,        QTime(14, 1, 3), {}, 66, QStringLiteral("Klaus"),
                        0,           QString(), QString()};
    const std::optional<Alarms> a = DecodeAlarms(Encode(alarms));
    QVERIFY(a && a->alarms.size() == 2 && a->alarms[0].channel == 70);
    QCOMPARE(a->alarms[0].intermod, (std::vector<int>{61, 63}));
    QCOMPARE(a->alarms[1].wideChannel, 66);
    QCOMPARE(a->alarms[1].widePilot, QStringLiteral("Klaus"));
    QString instance;
    QCOMPARE(DecodeStatus(EncodeStatus(false, state.instance), nullptr, &instance),
             std::optional<bool>(false));
    QCOMPARE(instance, state.instance);
    Release asked;
    asked.station = QStringLiteral("linie-a");
    asked.band = Band::Mhz40;
    asked.channel = 405;
    asked.since = QTime(9, 7, 12);
    asked.at = 1700000000;
    asked.nonce = NewInstance();
    asked.proof = ReleaseProof(QByteArray(32, 'k'), QStringLiteral("pokal"),
                               QStringLiteral("linie-b"), asked);
    const std::optional<Release> r = DecodeRelease(Encode(asked));
    QVERIFY(r && r->station == QStringLiteral("linie-a") && r->band == Band::Mhz40 &&
            r->channel == 405 && r->since == QTime(9, 7, 12));
    QVERIFY(
        ProofHolds(QByteArray(32, 'k'), QStringLiteral("pokal"), QStringLiteral("linie-b"), *r));
    QVERIFY(ParseTopic(Topic("pokal", "linie-a", Kind::Release)));

    const std::optional<TopicParts> topic = ParseTopic(Topic("pokal", "linie-a", Kind::Claims));
    QVERIFY(topic);
    QCOMPARE(topic->site, QStringLiteral("pokal"));
    QCOMPARE(topic->station, QStringLiteral("linie-a"));
    QVERIFY(topic->kind == Kind::Claims);
    for (const char* wrong :
         {"wellix/v1/pokal/linie-a", "wellix/v2/pokal/a/claims", "wellix/v1/Pokal/a/claims",
          "wellix/v1/pokal/+/claims", "wellix/v1/pokal/a/claims/x", "wellix/v1/pokal/a/other"})
        QVERIFY2(!ParseTopic(QLatin1String(wrong)), wrong);
}

// A forged or broken message is refused whole, with the reason, never taken in part.
void TestSite::siteMessagesRefused_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("why");
    QTest::newRow("no JSON") << QByteArray("claims!") << "kein JSON-Objekt";
    QTest::newRow("another version")
        << QByteArray(R"({"v":2,"claims":[]})") << "unbekannte Version";
    QTest::newRow("no list") << QByteArray(R"({"v":1,"claims":{}})")
                             << "keine Liste der Anmeldungen";
    QTest::newRow("a channel of no band")
        << QByteArray(
               R"({"v":1,"claims":[{"band":35,"channel":99,"wide":false,"since":"14:00","pilot":"A"}]})")
        << "ungültige Anmeldung";
    QTest::newRow("a band that is none")
        << QByteArray(
               R"({"v":1,"claims":[{"band":72,"channel":61,"wide":false,"since":"14:00","pilot":"A"}]})")
        << "ungültige Anmeldung";
    QTest::newRow("markup for a name")
        << QByteArray(
               R"({"v":1,"claims":[{"band":35,"channel":61,"wide":false,"since":"14:00","pilot":"<b>A</b>"}]})")
        << "ungültige Anmeldung";
    QTest::newRow("a check's word that is none")
        << QByteArray(
               R"({"v":1,"claims":[{"band":35,"channel":61,"wide":false,"since":"14:00","check":"<i>"}]})")
        << "ungültige Anmeldung";
    QTest::newRow("a check found off the band")
        << QByteArray(
               R"({"v":1,"claims":[{"band":35,"channel":61,"wide":false,"since":"14:00","check":"sendet auf 405"}]})")
        << "ungültige Anmeldung";
    QTest::newRow("a channel claimed twice")
        << QByteArray(
               R"({"v":1,"claims":[{"band":35,"channel":61,"wide":false,"since":"14:00","pilot":"A"},)"
               R"({"band":35,"channel":61,"wide":false,"since":"14:00","pilot":"B"}]})")
        << "ungültige Anmeldung";
    QByteArray many = R"({"v":1,"claims":[)";
    for (int i = 0; i < 10000; ++i)
        many +=
            QByteArray(i ? "," : "") + R"({"band":35,"channel":61,"wide":false,"since":"14:00"})";
    QTest::newRow("10,000 claims") << many + "]}"
                                   << "zu groß (" + QString::number(many.size() + 2) + " Bytes)";
    QByteArray tooMany = R"({"v":1,"claims":[)";
    for (int i = 0; i < 200; ++i)
        tooMany += QByteArray(i ? "," : "") + "{}";
    QTest::newRow("more claims than a field has") << tooMany + "]}"
                                                  << "keine Liste der Anmeldungen";
}

void TestSite::siteMessagesRefused() {
    QFETCH(QByteArray, payload);
    QFETCH(QString, why);
    QString said;
    QVERIFY(!SiteShare::DecodeClaims(payload, &said));
    QCOMPARE(said, why);
}

namespace {

// A board over a chart at warning level 50 beside other lines whose holds the test sets.
struct SiteBoard {
    ChartState chart;
    FakeClock clock;
    FrequencyBoard board{chart, clock};
    std::vector<FrequencyBoard::RemoteHold> others;
    SiteBoard() {
        chart.WarningLevel = 50;
        board.setRemoteHolds([this](int band) {
            std::vector<FrequencyBoard::RemoteHold> on;
            for (const FrequencyBoard::RemoteHold& hold : others) {
                if (band == Band::Mhz35)
                    on.push_back(hold);
            }
            return on;
        });
    }
    void read(int channel, int value) {
        const int slot = *ChannelPlan::slotOfChannel(Band::Mhz35, channel);
        board.reading(Band::Mhz35, channel, value, chart.LevelTable.level(Band::Mhz35, slot));
        chart.LevelTable.setLevel(Band::Mhz35, slot, qint16(value));
    }
    // Another line's claim, or a transmitter another line hears (`known`: it is reached now).
    void lineClaims(int channel, bool wide, const QString& pilot = QStringLiteral("Mallory")) {
        others.push_back({QStringLiteral("pokal"), QStringLiteral("linie-b"), false, pilot, channel,
                          wide, QTime(14, 0), false, true});
        board.othersChanged();
    }
    void lineHears(int channel, bool known) {
        others.push_back({QStringLiteral("pokal"), QStringLiteral("linie-a"), false, QString(),
                          channel, false, QTime(14, 2), true, known});
        board.othersChanged();
    }
    bool alarmOn(int channel) const {
        for (const FrequencyBoard::Alarm& alarm : board.openAlarms()) {
            if (alarm.channel == channel)
                return true;
        }
        return false;
    }
};

}  // namespace

// A release holds only with the warden's proof for its site and its sender, over what it says.
void TestSite::releaseProof_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("holds");
    const QByteArray key = BoardCodes::LineKey(QStringLiteral("flugleiter-2026"));
    QTest::newRow("the warden's") << key << "pokal"
                                  << "linie-b" << 61 << true;
    QTest::newRow("another code") << BoardCodes::LineKey(QStringLiteral("geraten-123")) << "pokal"
                                  << "linie-b" << 61 << false;
    QTest::newRow("no key: a line that knows only the broker") << QByteArray() << "pokal"
                                                               << "linie-b" << 61 << false;
    QTest::newRow("another site") << key << "hochfeld"
                                  << "linie-b" << 61 << false;
    QTest::newRow("sent as another line") << key << "pokal"
                                          << "linie-c" << 61 << false;
    QTest::newRow("another channel than proven") << key << "pokal"
                                                 << "linie-b" << 62 << false;
}

void TestSite::releaseProof() {
    QFETCH(QByteArray, key);
    QFETCH(QString, site);
    QFETCH(QString, from);
    QFETCH(int, channel);
    QFETCH(bool, holds);
    SiteShare::Release asked;
    asked.station = QStringLiteral("linie-a");
    asked.band = Band::Mhz35;
    asked.channel = 61;
    asked.since = QTime(14, 0, 3);
    asked.at = 1700000000;
    asked.nonce = SiteShare::NewInstance();
    asked.proof = SiteShare::ReleaseProof(key, site, from, asked);
    // Checked where the claim is held, with that line's own key.
    const QByteArray held = BoardCodes::LineKey(QStringLiteral("flugleiter-2026"));
    std::optional<SiteShare::Release> received = SiteShare::DecodeRelease(SiteShare::Encode(asked));
    if (!asked.proof.isEmpty())
        QVERIFY(received);
    else
        QVERIFY(!received);  // no proof at all: not even a release
    if (!received)
        return;
    received->channel = channel;
    QCOMPARE(
        SiteShare::ProofHolds(held, QStringLiteral("pokal"), QStringLiteral("linie-b"), *received),
        holds);
}

// A transmitter another line hears is busy here: refused as a transmitter heard here is (its
// pilot may say it is his), and while that line is out of reach, what it heard last stands.
void TestSite::lineHeardIsBusyHere() {
    SiteBoard site;
    site.lineHears(79, true);
    ClaimAnswer answer = site.board.claim(Band::Mhz35, 79, QStringLiteral("Bernd"), false);
    QCOMPARE(answer.outcome, ClaimAnswer::Transmitting);
    QCOMPARE(answer.message,
             QStringLiteral("35 MHz Kanal 79 sendet gerade (Linie linie-a) – nicht einschalten!"));
    QVERIFY(answer.senderMayClaim);
    // A wide claim beside it is refused too.
    QCOMPARE(site.board.claim(Band::Mhz35, 78, QStringLiteral("Bernd"), true).outcome,
             ClaimAnswer::Transmitting);
    // Unknown is never free: the line fell out of reach, so not even its pilot claims it here.
    site.others.clear();
    site.lineHears(79, false);
    answer = site.board.claim(Band::Mhz35, 79, QStringLiteral("Bernd"), false, true);
    QCOMPARE(answer.outcome, ClaimAnswer::Transmitting);
    QVERIFY2(answer.message.startsWith(QStringLiteral("Zuletzt bekannt (Linie linie-a, 14:02)")),
             qPrintable(answer.message));
    QVERIFY(!answer.senderMayClaim);
    // Its pilot, while the line hears it now, claims it as his.
    site.others.clear();
    site.lineHears(79, true);
    QCOMPARE(site.board.claim(Band::Mhz35, 79, QStringLiteral("Bernd"), false, true).outcome,
             ClaimAnswer::Granted);
}

// An alarm here ends once another line's claim covers its channel, and comes back when that
// claim ends while the transmitter still sends.
void TestSite::otherLinesClaimEndsTheAlarm() {
    SiteBoard site;
    site.read(79, 80);
    QVERIFY(site.alarmOn(79));
    site.lineClaims(79, false, QStringLiteral("Bernd"));
    QVERIFY(!site.alarmOn(79));
    site.read(79, 82);  // still sending: held at line B, no alarm
    QVERIFY(!site.alarmOn(79));
    site.others.clear();
    site.board.othersChanged();
    QVERIFY(site.alarmOn(79));
}

// Another line's wide claim covers a neighbour only while its own channel sends at least as
// strongly, exactly as this board's own wide claims do.
void TestSite::wideClaimOfAnotherLine_data() {
    QTest::addColumn<int>("wideLevel");
    QTest::addColumn<int>("besideLevel");
    QTest::addColumn<bool>("alarm");
    QTest::newRow("the wide claim quiet: somebody else's transmitter") << 0 << 80 << true;
    QTest::newRow("weaker on the wide channel: somebody else's") << 60 << 80 << true;
    QTest::newRow("the wide sender's spill") << 95 << 70 << false;
}

void TestSite::wideClaimOfAnotherLine() {
    QFETCH(int, wideLevel);
    QFETCH(int, besideLevel);
    QFETCH(bool, alarm);
    SiteBoard site;
    site.lineClaims(66, true);
    // Two sweeps in scanner order: the wide channel, then its neighbour.
    for (int sweep = 0; sweep < 2; ++sweep) {
        site.read(66, wideLevel);
        site.read(67, besideLevel);
    }
    QCOMPARE(site.alarmOn(67), alarm);
    if (alarm) {
        const std::vector<FrequencyBoard::Alarm> open = site.board.openAlarms();
        QVERIFY(!open.empty());
    }
}

// A wide transmitter switched off: the scanner reads the wide channel at 0 while its neighbour
// still stands at its spill from the sweep before. No alarm, for this board's wide claim and
// another line's alike, however often it happens.
void TestSite::wideSwitchOffRaisesNoAlarm() {
    for (bool remote : {false, true}) {
        SiteBoard site;
        if (remote)
            site.lineClaims(66, true);
        else
            QCOMPARE(site.board.claim(Band::Mhz35, 66, QStringLiteral("Klaus"), true).outcome,
                     ClaimAnswer::Granted);
        for (int time = 0; time < 10; ++time) {
            site.read(66, 95);  // switched on: the wide channel, then its spill
            site.read(67, 70);
            site.read(66, 95);
            site.read(67, 70);
            site.read(66, 0);  // switched off: 67 still at the level of the sweep before
            QVERIFY2(!site.alarmOn(67), remote ? "another line's wide claim" : "own wide claim");
            site.read(67, 0);
            QVERIFY2(!site.alarmOn(67), remote ? "another line's wide claim" : "own wide claim");
        }
    }
}

// However many stations a broker brings, the link says a bounded number of lines a minute, and
// how many it left out.
void TestSite::linkSaysABoundedNumberOfLines() {
    FakeClock clock;
    StationSettings::Link settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = 1;
    settings.site = QStringLiteral("pokal");
    settings.station = QStringLiteral("linie-a");
    SiteLink link(settings, clock);
    QStringList said;
    connect(&link, &SiteLink::said, [&said](const QString& text, bool) { said << text; });
    for (int i = 0; i < 1000; ++i)
        link.say(QStringLiteral("35 MHz Kanal 61  nicht angemeldet! (Linie fake-%1)").arg(i), true);
    QCOMPARE(said.size(), SiteLink::kSaidPerMinute);
    clock.seconds += 61;
    link.say(QStringLiteral("Linie linie-b wieder da"));
    QCOMPARE(said.mid(SiteLink::kSaidPerMinute),
             (QStringList{QStringLiteral("Verbund: 970 weitere Meldungen nicht angezeigt"),
                          QStringLiteral("Linie linie-b wieder da")}));
}

// A station joins an anonymous broker on its own machine quietly; one elsewhere is said loudly at
// the start: anyone on the network could write the board.
void TestSite::anonymousBrokerElsewhereSaidLoudly_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("loud");
    QTest::newRow("on this machine")
        << QByteArray("[Verbund]\nBroker=127.0.0.1:1883\nPlatz=pokal\nStation=linie-a\n") << false;
    QTest::newRow("elsewhere, without a login")
        << QByteArray("[Verbund]\nBroker=192.168.4.1:1883\nPlatz=pokal\nStation=a\nKlartext=ja\n")
        << true;
    QTest::newRow("elsewhere, with a login")
        << QByteArray(
               "[Verbund]\nBroker=192.168.4.1:1883\nPlatz=pokal\nStation=a\nKlartext=ja\n"
               "Benutzer=a\nPasswortDatei=/etc/hostname\n")
        << false;
}

void TestSite::anonymousBrokerElsewhereSaidLoudly() {
    QFETCH(QByteArray, ini);
    QFETCH(bool, loud);
    TempHome home;
    home.writeIni(QStringLiteral("Wellix"), ini);
    const StationSettings::LinkSetting setting =
        StationSettings::ReadLink(SettingsStore(QStringLiteral("Wellix")));
    QVERIFY(setting.link);
    QCOMPARE(setting.warnings.size(), loud ? 1 : 0);
    if (loud)
        QVERIFY2(setting.warnings[0].contains(
                     QStringLiteral("ohne Anmeldung – jeder im Netz kann die Tafel beschreiben!")),
                 qPrintable(setting.warnings[0]));
}

QTEST_GUILESS_MAIN(TestSite)
#include "tst_site.moc"
