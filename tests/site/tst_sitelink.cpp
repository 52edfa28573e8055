// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/boardcodes.h"
#include "board/boardjournal.h"
#include "board/frequencyboard.h"
#include "common/chartstate.h"
#include "runtime/headlessmonitor.h"
#include "runtime/monitoroptions.h"
#include "site/sitebridge.h"
#include "site/sitelink.h"
#include "site/siteshare.h"
#include "tests/testsupport.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <mosquitto.h>

#include <atomic>
#include <cstdio>
#include <memory>

#include <unistd.h>

// One board across the flight lines of a site, through a real Mosquitto on loopback: a field
// station (line B, in this process, with its board and its web view) beside other lines as
// links of their own, and forgers that publish whatever they like.
class TestSiteLink : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void lineHeardIsBusyAndUnknownIsNeverFree();
    void releaseOnlyWithTheWardensProof();
    void releaseAtAStoppedLineAnswers503();
    void yesterdaysClaimIsNoClaim();
    void twoStationsNamedAlikeAreTold();
    void clientIdCannotBeTakenOver();
    void brokerKeepsDroppingTheStationSaidOnce();
    void wardenClearsTheWholeSite();
    void forgedStationsLeaveRoomForARealLine();
    void flappingLineGrowsTheJournalByItsNetChange();
};

namespace {

constexpr const char* kWardenCode = "flugleiter-2026";

// A client of the broker that publishes what a test gives it, as any MQTT client can.
class RawClient {
public:
    explicit RawClient(quint16 port, const char* id = nullptr, const char* user = nullptr,
                       const char* password = nullptr) {
        mosquitto_lib_init();
        client_ = mosquitto_new(id, true, this);
        if (user)
            mosquitto_username_pw_set(client_, user, password);
        mosquitto_connect_callback_set(client_, [](mosquitto*, void* self, int result) {
            static_cast<RawClient*>(self)->connected_ = result == 0;
        });
        mosquitto_publish_callback_set(client_, [](mosquitto*, void* self, int) {
            ++static_cast<RawClient*>(self)->acknowledged_;
        });
        mosquitto_loop_start(client_);
        mosquitto_connect_async(client_, "127.0.0.1", port, 30);
    }
    ~RawClient() {
        mosquitto_disconnect(client_);
        mosquitto_loop_stop(client_, false);
        mosquitto_destroy(client_);
    }
    bool connected() const { return connected_; }
    bool publish(const QString& topic, const QByteArray& payload, bool retained) {
        ++sent_;
        return mosquitto_publish(client_, nullptr, topic.toUtf8().constData(), int(payload.size()),
                                 payload.constData(), 1, retained) == MOSQ_ERR_SUCCESS;
    }
    // Every message sent so far is at the broker.
    bool allAcknowledged() const { return acknowledged_.load() >= sent_; }

private:
    mosquitto* client_ = nullptr;
    std::atomic<bool> connected_{false};
    std::atomic<int> acknowledged_{0};
    int sent_ = 0;
};

StationSettings::Link LinkOf(quint16 port, const char* station) {
    StationSettings::Link link;
    link.host = QStringLiteral("127.0.0.1");
    link.port = port;
    link.site = QStringLiteral("pokal");
    link.station = QLatin1String(station);
    link.names = true;
    return link;
}

// A line of the site: what it hears, claims and raises, as the test sets it.
struct Line {
    SiteLink link;
    SiteLink::Shared shared;
    Line(quint16 port, const char* name, const Clock& clock) : link(LinkOf(port, name), clock) {
        shared.state.time = clock.timeOfDay();
        shared.state.bands = {{Band::Mhz35, true, true, {}}};
        link.setSource([this] { return shared; });
        link.setLineKey(BoardCodes::LineKey(QLatin1String(kWardenCode)));
        link.start();
    }
    void hears(std::vector<int> busy) { shared.state.bands[0].busy = std::move(busy); }
    void claims(int channel, const char* pilot) {
        shared.claims.claims.push_back(
            {Band::Mhz35, channel, QLatin1String(pilot), false, QTime(12, 30, 7), QString()});
    }
    void alarm(int channel) {
        SiteShare::Alarm a;
        a.band = Band::Mhz35;
        a.channel = channel;
        a.since = QTime(12, 33, 1);
        a.intermod = {61, 63};
        shared.alarms.alarms.push_back(a);
    }
};

// Line B: a field station with its board, its web view and the warden's code of the site.
struct Station {
    TempHome home;
    QTemporaryDir records;
    StationOutput output;
    quint16 web = FreeLocalPort();
    std::unique_ptr<HeadlessMonitor> monitor;
    Station(quint16 broker, const FakeClock& clock, const QString& more = QString()) {
        home.writeIni(
            QStringLiteral("Wellix"),
            QStringLiteral("[Verbund]\nBroker=127.0.0.1:%1\nPlatz=pokal\nStation=linie-b\n"
                           "Namen=ja\n%2[Board]\nWardenCode=%3\nWardenKey=%4\n")
                .arg(broker)
                .arg(more, BoardCodes::Hash(QLatin1String(kWardenCode)),
                     QString::fromLatin1(BoardCodes::LineKey(QLatin1String(kWardenCode)).toHex()))
                .toUtf8());
        MonitorOptions options;
        options.headless = true;
        options.board = true;
        options.device = QStringLiteral("/nonexistent/receiver");
        options.recordDir = records.path();
        options.webListen = QStringLiteral("127.0.0.1:%1").arg(web);
        monitor = std::make_unique<HeadlessMonitor>(options, &clock, output.out, output.quiet);
        monitor->start();
    }
    ~Station() {
        if (monitor)
            monitor->finish();
    }
    FrequencyBoard& board() { return *monitor->runtime().board(); }
    SiteLink& link() { return *monitor->runtime().link(); }
    QString said() { return output.said(); }
    QJsonObject band() { return QJsonDocument::fromJson(LocalHttpGet(web, "/api/band")).object(); }
    // Channel `channel` of the 35 MHz band as the phones get it.
    QJsonObject channel(int channel) {
        for (const QJsonValue& c : band()[QStringLiteral("channels")].toArray()) {
            if (c[QStringLiteral("channel")].toInt() == channel)
                return c.toObject();
        }
        return {};
    }
    QJsonObject lineAlarm(int channel) {
        for (const QJsonValue& a : band()[QStringLiteral("lineAlarms")].toArray()) {
            if (a[QStringLiteral("channel")].toInt() == channel)
                return a.toObject();
        }
        return {};
    }
};

// A line of the site is current here (heard from and online).
bool Hears(Station& station, const char* line) {
    return station.link().reaches(QLatin1String(line));
}

}  // namespace

void TestSiteLink::initTestCase() {
    QVERIFY2(QProcess::execute(QStringLiteral("mosquitto"), {QStringLiteral("-h")}) >= 0,
             "mosquitto is not installed");
}

// Line A hears an unclaimed transmitter on 79: at line B it is busy on the tiles ("sendet –
// Linie linie-a" on the phones), refused as a transmitter is, and A's alarm is shown with its
// cause. The broker gone, all of it stays as last known with its time, and 79 is never free
// until line A is back and says otherwise.
void TestSiteLink::lineHeardIsBusyAndUnknownIsNeverFree() {
    const quint16 port = FreeLocalPort();
    MqttBroker broker(port);
    FakeClock clock;
    Station b(port, clock);
    Line a(port, "linie-a", clock);
    a.hears({79});
    a.alarm(79);
    QTRY_VERIFY2_WITH_TIMEOUT(b.channel(79)[QStringLiteral("busy")] == QJsonValue(true),
                              qPrintable(b.said()), 10000);
    QCOMPARE(b.channel(79)[QStringLiteral("line")][QStringLiteral("station")].toString(),
             QStringLiteral("linie-a"));
    const ClaimAnswer refused = b.board().claim(Band::Mhz35, 79, QStringLiteral("Bernd"), false);
    QCOMPARE(refused.outcome, ClaimAnswer::Transmitting);
    QCOMPARE(refused.message,
             QStringLiteral("35 MHz Kanal 79 sendet gerade (Linie linie-a) – nicht einschalten!"));
    QTRY_VERIFY_WITH_TIMEOUT(!b.lineAlarm(79).isEmpty(), 5000);
    QCOMPARE(b.lineAlarm(79)[QStringLiteral("known")].toBool(), true);
    QCOMPARE(b.lineAlarm(79)[QStringLiteral("intermod")].toArray(), (QJsonArray{61, 63}));

    // The broker stops: line A's alarm and its transmitter stay, as last known, and the line is
    // unknown since it was last heard.
    broker.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!b.link().connected(), 10000);
    clock.seconds += 20;
    clock.time = clock.time.addSecs(20);
    QTRY_VERIFY_WITH_TIMEOUT(b.lineAlarm(79)[QStringLiteral("known")] == QJsonValue(false), 5000);
    QCOMPARE(b.lineAlarm(79)[QStringLiteral("heard")].toString(), QStringLiteral("12:34"));
    QVERIFY2(b.channel(79)[QStringLiteral("busy")].isNull(),
             qPrintable(QJsonDocument(b.channel(79)).toJson()));
    bool unknown = false;
    for (const QJsonValue& st : b.band()[QStringLiteral("stations")].toArray())
        unknown = unknown || (st[QStringLiteral("station")] == QJsonValue("linie-a") &&
                              st[QStringLiteral("current")] == QJsonValue(false));
    QVERIFY(unknown);
    const ClaimAnswer lastKnown =
        b.board().claim(Band::Mhz35, 79, QStringLiteral("Bernd"), false, true);
    QCOMPARE(lastKnown.outcome, ClaimAnswer::Transmitting);
    QVERIFY2(lastKnown.message.startsWith(QStringLiteral("Zuletzt bekannt (Linie linie-a, 12:34)")),
             qPrintable(lastKnown.message));

    // Back, and line A no longer hears it: free again.
    a.hears({});
    a.shared.alarms.alarms.clear();
    broker.start();
    QTRY_VERIFY2_WITH_TIMEOUT(b.channel(79)[QStringLiteral("busy")] == QJsonValue(false),
                              qPrintable(b.said()), 20000);
    QVERIFY(b.lineAlarm(79).isEmpty());
}

// A line of the site (a valid login under the ACL) that asks for another line's claim to be
// released is heeded only with the warden's proof; a warden's honest release is done.
void TestSiteLink::releaseOnlyWithTheWardensProof() {
    const quint16 port = FreeLocalPort();
    MqttBroker broker(port);
    FakeClock clock;
    Station b(port, clock);
    QCOMPARE(b.board().claim(Band::Mhz35, 61, QStringLiteral("Peter"), false).outcome,
             ClaimAnswer::Granted);
    const QTime since = b.board().holderOf(Band::Mhz35, 61)->since;
    Line a(port, "linie-a", clock);
    QTRY_VERIFY_WITH_TIMEOUT(Hears(b, "linie-a"), 10000);

    // Forged: everything right but the proof.
    SiteShare::Release forged;
    forged.station = QStringLiteral("linie-b");
    forged.band = Band::Mhz35;
    forged.channel = 61;
    forged.since = since;
    forged.at = QDateTime(clock.day, clock.time).toSecsSinceEpoch();
    forged.nonce = SiteShare::NewInstance();
    forged.proof = SiteShare::ReleaseProof(QByteArray(32, 'x'), QStringLiteral("pokal"),
                                           QStringLiteral("linie-a"), forged);
    RawClient rogue(port);
    QTRY_VERIFY_WITH_TIMEOUT(rogue.connected(), 5000);
    QVERIFY(rogue.publish(QStringLiteral("wellix/v1/pokal/linie-a/release"),
                          SiteShare::Encode(forged), false));
    const QString dropped = QStringLiteral(
        "Verbund: Nachricht von pokal/linie-a verworfen: Abmeldung ohne gültigen "
        "Nachweis des Flugleiters, nicht ausgeführt");
    QTRY_VERIFY2_WITH_TIMEOUT(b.said().contains(dropped), qPrintable(b.said()), 5000);
    QVERIFY(b.board().holderOf(Band::Mhz35, 61));

    // The warden at line A: done, and said.
    SiteShare::Release honest;
    honest.station = QStringLiteral("linie-b");
    honest.band = Band::Mhz35;
    honest.channel = 61;
    honest.since = since;
    QTRY_VERIFY_WITH_TIMEOUT(a.link.reaches(QStringLiteral("linie-b")), 10000);
    QVERIFY(a.link.sendRelease(honest));
    QTRY_VERIFY_WITH_TIMEOUT(!b.board().holderOf(Band::Mhz35, 61), 5000);
    QVERIFY2(
        b.said().contains(QStringLiteral("Linie linie-a: Flugleiter meldet 35 MHz Kanal 61 ab")),
        qPrintable(b.said()));
}

// The warden's release of a claim held at a line that has stopped (or was never there) is
// answered 503, never 202: nothing would happen.
void TestSiteLink::releaseAtAStoppedLineAnswers503() {
    const quint16 port = FreeLocalPort();
    MqttBroker broker(port);
    FakeClock clock;
    Station b(port, clock);
    {
        Line a(port, "linie-a", clock);
        a.claims(64, "Anna");
        QTRY_VERIFY_WITH_TIMEOUT(!b.board().remoteHoldsAt(Band::Mhz35, 64).empty(), 10000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!Hears(b, "linie-a"), 5000);
    const auto [status, body] =
        LocalHttpRequest(b.web, "POST", "/api/board/release",
                         QByteArray(R"({"band":35,"channel":64,"code":")") + kWardenCode + "\"}");
    QCOMPARE(status, 503);
    QVERIFY2(QString::fromUtf8(body).contains(
                 QStringLiteral("Linie linie-a ist nicht erreichbar – dort abmelden")),
             body.constData());
}

// A claim the broker kept from yesterday holds nothing today; one of today does.
void TestSiteLink::yesterdaysClaimIsNoClaim() {
    const quint16 port = FreeLocalPort();
    MqttBroker broker(port);
    FakeClock clock;
    RawClient old(port);
    QTRY_VERIFY_WITH_TIMEOUT(old.connected(), 5000);
    const auto claimOf = [&clock](int channel, const QDate& day) {
        SiteShare::Claims claims;
        claims.day = day;
        claims.claims = {
            {Band::Mhz35, channel, QStringLiteral("Gestern"), false, QTime(17, 0), QString()}};
        return SiteShare::Encode(claims);
    };
    QVERIFY(old.publish(QStringLiteral("wellix/v1/pokal/linie-c/claims"),
                        claimOf(70, clock.day.addDays(-1)), true));
    QVERIFY(old.publish(QStringLiteral("wellix/v1/pokal/linie-d/claims"), claimOf(71, clock.day),
                        true));
    QTRY_VERIFY_WITH_TIMEOUT(old.allAcknowledged(), 5000);
    Station b(port, clock);
    QTRY_VERIFY_WITH_TIMEOUT(b.link().remotes().size() == 2, 10000);
    QCOMPARE(b.board().claim(Band::Mhz35, 71, QStringLiteral("Heute"), false).outcome,
             ClaimAnswer::Held);
    QCOMPARE(b.board().claim(Band::Mhz35, 70, QStringLiteral("Heute"), false).outcome,
             ClaimAnswer::Granted);
    // Silent for long: the station holding nothing of today is forgotten, the other stays.
    clock.seconds += SiteLink::kForgetSeconds + 1;
    QTRY_VERIFY_WITH_TIMEOUT(b.link().remotes().size() == 1, 5000);
    QVERIFY(b.link().remotes().count({QStringLiteral("pokal"), QStringLiteral("linie-d")}));
}

// Two stations under one name: each is told, and every phone.
void TestSiteLink::twoStationsNamedAlikeAreTold() {
    const quint16 port = FreeLocalPort();
    MqttBroker broker(port);
    FakeClock clock;
    Station b(port, clock);
    QTRY_VERIFY_WITH_TIMEOUT(b.link().connected(), 10000);
    Line twin(port, "linie-b", clock);
    const QString told = QStringLiteral("Zwei Stationen heißen linie-b – eine umbenennen!");
    QTRY_VERIFY2_WITH_TIMEOUT(b.said().contains(told), qPrintable(b.said()), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(b.band()[QStringLiteral("nameTaken")].toString(), told, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(twin.link.nameTaken(), 10000);
}

namespace {

// A broker set up as the README's recipe (the package's example files: the test checks that the
// README shows them as they are), with logins "linie-b" and "linie-x", on a loopback port in
// plain MQTT; the station's password file is "passwort-b" in `keys`.
std::unique_ptr<MqttBroker> RecipeBroker(const QTemporaryDir& keys, quint16 port) {
    const auto at = [&keys](const char* name) { return keys.filePath(QLatin1String(name)); };
    bool first = true;
    for (const auto& [user, password] :
         {std::pair("linie-b", "geheim-b"), std::pair("linie-x", "geheim-x")}) {
        QStringList args{QStringLiteral("-b"), at("passwd"), QLatin1String(user),
                         QLatin1String(password)};
        if (first)
            args.prepend(QStringLiteral("-c"));
        first = false;
        if (QProcess::execute(QStringLiteral("mosquitto_passwd"), args) != 0)
            return nullptr;
    }
    // The listener and its certificates are the test's own (plain MQTT on loopback).
    QFile recipe(QStringLiteral(WELLIX_SOURCE_DIR "/packaging/mosquitto/wellix-verbund.conf"));
    QFile acl(QStringLiteral(WELLIX_SOURCE_DIR "/packaging/mosquitto/wellix-verbund.acl"));
    QFile readme(QStringLiteral(WELLIX_SOURCE_DIR "/README.md"));
    if (!recipe.open(QIODevice::ReadOnly) || !acl.open(QIODevice::ReadOnly) ||
        !readme.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray recipeText = recipe.readAll();
    const QByteArray readmeText = readme.readAll();
    if (!readmeText.contains(recipeText) || !readmeText.contains(acl.readAll()))
        return nullptr;
    QFile::copy(acl.fileName(), at("acl"));
    QByteArray settings;
    for (const QByteArray& line : recipeText.split('\n')) {
        if (line.startsWith("listener") || line.startsWith("cafile") ||
            line.startsWith("certfile") || line.startsWith("keyfile"))
            continue;
        if (line.startsWith("password_file"))
            settings += "password_file " + at("passwd").toUtf8() + '\n';
        else if (line.startsWith("acl_file"))
            settings += "acl_file " + at("acl").toUtf8() + '\n';
        else
            settings += line + '\n';
    }
    // A broker started as root reads its files as the user "mosquitto".
    for (const char* name : {"passwd", "acl"})
        QFile::setPermissions(
            at(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    QFile::setPermissions(keys.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther);
    QFile secret(at("passwort-b"));
    if (!secret.open(QIODevice::WriteOnly) || secret.write("geheim-b\n") <= 0)
        return nullptr;
    secret.close();
    return std::make_unique<MqttBroker>(port, QString::fromUtf8(settings));
}

QString StationLogin(const QTemporaryDir& keys) {
    return QStringLiteral("Benutzer=linie-b\nPasswortDatei=%1\n")
        .arg(keys.filePath(QStringLiteral("passwort-b")));
}

}  // namespace

// With the README's broker set-up a client that takes a station's client id only gets its own
// login's: the station stays on the broker and goes on publishing.
void TestSiteLink::clientIdCannotBeTakenOver() {
    QTemporaryDir keys;
    const quint16 port = FreeLocalPort();
    const std::unique_ptr<MqttBroker> broker = RecipeBroker(keys, port);
    QVERIFY2(broker, "the broker's set-up as the package ships it and the README shows it");
    FakeClock clock;
    Station b(port, clock, StationLogin(keys));
    QTRY_VERIFY2_WITH_TIMEOUT(b.link().connected(), qPrintable(b.said()), 10000);
    // Another login connects with the station's client id, and stays.
    RawClient rogue(port, "linie-b", "linie-x", "geheim-x");
    QTRY_VERIFY_WITH_TIMEOUT(rogue.connected(), 5000);
    // The station is still there: a line that joins now hears it.
    StationSettings::Link observer = LinkOf(port, "linie-x");
    observer.user = QStringLiteral("linie-x");
    observer.password = QStringLiteral("geheim-x");
    SiteLink watching(observer, clock);
    watching.start();
    QTRY_VERIFY_WITH_TIMEOUT(watching.reaches(QStringLiteral("linie-b")), 10000);
    QVERIFY2(b.link().connected() && !b.said().contains(QStringLiteral("fehlt seit")),
             qPrintable(b.said()));
}

// A second station with this station's login knocks it off the broker again and again: the
// station says so, once.
void TestSiteLink::brokerKeepsDroppingTheStationSaidOnce() {
    QTemporaryDir keys;
    const quint16 port = FreeLocalPort();
    const std::unique_ptr<MqttBroker> broker = RecipeBroker(keys, port);
    QVERIFY(broker);
    FakeClock clock;
    Station b(port, clock, StationLogin(keys));
    for (int time = 0; time < SiteLink::kDropsSaid + 1; ++time) {
        QTRY_VERIFY2_WITH_TIMEOUT(b.link().connected(), qPrintable(b.said()), 15000);
        RawClient twin(port, nullptr, "linie-b", "geheim-b");
        QTRY_VERIFY_WITH_TIMEOUT(!b.link().connected(), 5000);
    }
    const QString told = QStringLiteral(
        "Verbund: der Broker trennt diese Station immer wieder – "
        "nutzt eine zweite Station den Namen linie-b oder die "
        "Anmeldung linie-b?");
    QTRY_VERIFY2_WITH_TIMEOUT(b.said().count(told) == 1, qPrintable(b.said()), 5000);
}

// The warden clears the board for the whole site: every line is asked (with his proof), and
// what a line that cannot hear it (stopped) last held counts no more here.
void TestSiteLink::wardenClearsTheWholeSite() {
    const quint16 port = FreeLocalPort();
    MqttBroker broker(port);
    FakeClock clock;
    {
        RawClient stopped(port);
        QTRY_VERIFY_WITH_TIMEOUT(stopped.connected(), 5000);
        SiteShare::Claims claims;
        claims.day = clock.day;
        claims.claims = {{Band::Mhz35, 65, QStringLiteral("Olaf"), false, QTime(9, 0), QString()}};
        QVERIFY(stopped.publish(QStringLiteral("wellix/v1/pokal/linie-c/claims"),
                                SiteShare::Encode(claims), true));
        QTRY_VERIFY_WITH_TIMEOUT(stopped.allAcknowledged(), 5000);
    }
    Station b(port, clock);
    Line a(port, "linie-a", clock);
    std::vector<SiteShare::Release> asked;
    QObject::connect(&a.link, &SiteLink::releaseAsked,
                     [&asked](const SiteShare::Release& r, const QString&) { asked.push_back(r); });
    QTRY_VERIFY_WITH_TIMEOUT(!b.board().remoteHoldsAt(Band::Mhz35, 65).empty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(a.link.reaches(QStringLiteral("linie-b")), 10000);
    const auto [status, body] = LocalHttpRequest(b.web, "POST", "/api/board/clear",
                                                 QByteArray(R"({"code":")") + kWardenCode + "\"}");
    QVERIFY2(status == 200, body.constData());
    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), size_t(1), 5000);
    QVERIFY(asked[0].all);
    QVERIFY(b.board().remoteHoldsAt(Band::Mhz35, 65).empty());
    QCOMPARE(b.board().claim(Band::Mhz35, 65, QStringLiteral("Heute"), false).outcome,
             ClaimAnswer::Granted);
}

// 1,000 invented stations on an anonymous broker, each with retained state, claims and alarms:
// a real line that joins later is heard and holds its channel here, and the station's page
// stays small and answers.
void TestSiteLink::forgedStationsLeaveRoomForARealLine() {
    const quint16 port = FreeLocalPort();
    // Every forged message reaches the station (the broker's own queue limit would keep most
    // of them away, which is not what is tried here).
    MqttBroker broker(port, QStringLiteral("allow_anonymous true\nmax_queued_messages 20000\n"));
    FakeClock clock;
    {
        RawClient forger(port);
        QTRY_VERIFY_WITH_TIMEOUT(forger.connected(), 5000);
        SiteShare::Claims claims;
        claims.day = clock.day;
        SiteShare::Alarms alarms;
        alarms.day = clock.day;
        SiteShare::State state;
        state.time = clock.time;
        state.day = clock.day;
        state.bands = {{Band::Mhz35, true, true, {}}};
        for (int channel = 61; channel <= 74; ++channel) {
            claims.claims.push_back(
                {Band::Mhz35, channel, QStringLiteral("Mallory"), true, clock.time, QString()});
            state.bands[0].busy.push_back(channel);
        }
        for (int channel = 182; channel <= 191; ++channel) {
            SiteShare::Alarm alarm;
            alarm.band = Band::Mhz35;
            alarm.channel = channel;
            alarm.since = clock.time;
            alarms.alarms.push_back(alarm);
        }
        for (int i = 0; i < 1000; ++i) {
            const QString base = QStringLiteral("wellix/v1/pokal/fake-%1/").arg(i);
            QVERIFY(forger.publish(base + QStringLiteral("status"), SiteShare::EncodeStatus(true),
                                   true));
            QVERIFY(forger.publish(base + QStringLiteral("state"), SiteShare::Encode(state), true));
            QVERIFY(
                forger.publish(base + QStringLiteral("claims"), SiteShare::Encode(claims), true));
            QVERIFY(
                forger.publish(base + QStringLiteral("alarms"), SiteShare::Encode(alarms), true));
        }
        QTRY_VERIFY_WITH_TIMEOUT(forger.allAcknowledged(), 20000);
    }
    Station b(port, clock);
    QTRY_VERIFY2_WITH_TIMEOUT(b.link().remotes().size() >= 1000,
                              qPrintable(QString::number(b.link().remotes().size())), 30000);
    // They fall silent; a real line joins.
    clock.seconds += SiteLink::kStaleSeconds + 5;
    Line a(port, "linie-a", clock);
    a.claims(75, "Anna");
    QTRY_VERIFY2_WITH_TIMEOUT(
        b.board().claim(Band::Mhz35, 75, QStringLiteral("Bernd"), false).outcome ==
            ClaimAnswer::Held,
        qPrintable(b.said()), 20000);
    QElapsedTimer asked;
    asked.start();
    const QByteArray page = LocalHttpGet(b.web, "/api/band");
    QVERIFY2(!page.isEmpty(), "/api/band answered within its two seconds");
    QVERIFY2(page.size() < 1024 * 1024, qPrintable(QString::number(page.size())));
    // The event list is not buried: the link's lines are bounded.
    QVERIFY2(b.said().count(u'\n') < 200, qPrintable(QString::number(b.said().count(u'\n'))));
}

// A line that flaps its claim many times a second leaves its net change in the journal, a few
// lines at most, never one per flap.
void TestSiteLink::flappingLineGrowsTheJournalByItsNetChange() {
    const quint16 port = FreeLocalPort();
    MqttBroker broker(port);
    FakeClock clock;
    Station b(port, clock);
    Line a(port, "linie-e", clock);  // a line that speaks, so its record counts
    QTRY_VERIFY_WITH_TIMEOUT(Hears(b, "linie-e"), 10000);
    RawClient flapper(port);
    QTRY_VERIFY_WITH_TIMEOUT(flapper.connected(), 5000);
    SiteShare::Claims on;
    on.day = clock.day;
    on.claims = {{Band::Mhz35, 66, QStringLiteral("Flip"), false, QTime(12, 0), QString()}};
    const SiteShare::Claims off{clock.day, QString(), {}};
    QElapsedTimer flapping;
    flapping.start();
    int flaps = 0;
    // 19 flaps a second for three seconds, paced by the clock.
    while (flapping.elapsed() < 3000) {
        if (flaps * 1000 / 19 <= flapping.elapsed()) {
            QVERIFY(flapper.publish(QStringLiteral("wellix/v1/pokal/linie-e/claims"),
                                    SiteShare::Encode(flaps % 2 ? off : on), true));
            ++flaps;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QVERIFY(flapper.publish(QStringLiteral("wellix/v1/pokal/linie-e/claims"), SiteShare::Encode(on),
                            true));
    QTRY_VERIFY_WITH_TIMEOUT(!b.board().remoteHoldsAt(Band::Mhz35, 66).empty(), 5000);
    const QString path = BoardJournal(b.records.path()).pathFor(clock.day);
    const auto lines = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count(";linie-e") : 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(lines() >= 1, 10000);
    QVERIFY2(lines() <= 6,
             qPrintable(QStringLiteral("%1 lines for %2 flaps").arg(lines()).arg(flaps)));
}

QTEST_GUILESS_MAIN(TestSiteLink)
#include "tst_sitelink.moc"
