// SPDX-License-Identifier: GPL-3.0-or-later
// Spoken alarms heard for real: a PulseAudio of the test's own with a null sink, its monitor
// recorded with parec, the field station on the simulator speaking through it with espeak-ng.
// What the recording's loudness does over time tells whether and when the station spoke.

#include "board/boardcodes.h"
#include "board/frequencyboard.h"
#include "common/chartstate.h"
#include "live/session.h"
#include "runtime/headlessmonitor.h"
#include "runtime/stationannouncer.h"
#include "tests/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A sound server of the test's own: PulseAudio with nothing but a null sink ("ansage") and its
// native protocol on a socket in a folder of its own, so no sound of the machine is touched.
class SoundServer {
public:
    SoundServer() {
        const QString runtime = dir_.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir_.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
             QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
             QStringLiteral("--log-level=error"), QStringLiteral("-L"),
             QStringLiteral("module-null-sink sink_name=ansage"), QStringLiteral("-L"),
             QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket()});
        ServeUntil([this] { return QFile::exists(socket()); }, 10000);
    }
    ~SoundServer() {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
    }
    bool isRunning() const {
        return process_.state() == QProcess::Running && QFile::exists(socket());
    }
    QString socket() const { return dir_.filePath(QStringLiteral("native")); }
    QString address() const { return QStringLiteral("unix:") + socket(); }

private:
    QTemporaryDir dir_;
    QProcess process_;
};

// The null sink's monitor recorded (8000 samples a second, mono): the loudness of every 100 ms
// with the moment it arrived.
class Recording {
public:
    static constexpr int kWindow = 800;   // samples: 100 ms
    static constexpr double kLoud = 300;  // RMS above it is speech; the null sink is 0 silent

    explicit Recording(const SoundServer& server) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), server.address());
        process_.setProcessEnvironment(env);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] { take(); });
        process_.start(
            QStringLiteral("parec"),
            {QStringLiteral("-d"), QStringLiteral("ansage.monitor"), QStringLiteral("--raw"),
             QStringLiteral("--format=s16le"), QStringLiteral("--rate=8000"),
             QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=50")});
        clock_.start();
    }
    ~Recording() {
        process_.terminate();
        if (!process_.waitForFinished(3000))
            process_.kill();
    }
    qint64 now() const { return clock_.elapsed(); }
    // How much has come (a recording that runs keeps coming, silence too).
    qint64 windows() const { return qint64(windows_.size()); }
    // Whether speech came after `since` (ms of now()).
    bool loudSince(qint64 since) const {
        for (const Window& w : windows_)
            if (w.at >= since && w.rms > kLoud)
                return true;
        return false;
    }
    // The last `ms` of the recording are silent (and that much has come since `since`).
    bool quietFor(qint64 ms) const {
        if (windows_.empty() || windows_.back().at - windows_.front().at < ms)
            return false;
        for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
            if (windows_.back().at - it->at > ms)
                return true;
            if (it->rms > kLoud)
                return false;
        }
        return true;
    }
    // The loudest window since `since`, for messages.
    double loudest(qint64 since) const {
        double most = 0;
        for (const Window& w : windows_)
            if (w.at >= since)
                most = std::max(most, w.rms);
        return most;
    }

private:
    struct Window {
        qint64 at;
        double rms;
    };
    void take() {
        pending_ += process_.readAllStandardOutput();
        const qsizetype bytes = kWindow * 2;
        while (pending_.size() >= bytes) {
            double sum = 0;
            for (qsizetype i = 0; i < bytes; i += 2) {
                const qint16 s = qint16(quint8(pending_[i]) | (quint8(pending_[i + 1]) << 8));
                sum += double(s) * s;
            }
            windows_.push_back({clock_.elapsed(), std::sqrt(sum / kWindow)});
            pending_.remove(0, bytes);
        }
    }
    QProcess process_;
    QElapsedTimer clock_;
    QByteArray pending_;
    std::vector<Window> windows_;
};

bool Alarmed(const FrequencyBoard& board, int channel) {
    for (const FrequencyBoard::Alarm& a : board.openAlarms())
        if (a.band == Band::Mhz35 && a.channel == channel)
            return true;
    return false;
}

int CountOf(const QStringList& events, const QString& text) {
    int n = 0;
    for (const QString& e : events)
        n += e.contains(text) ? 1 : 0;
    return n;
}

}  // namespace

class TestAnnounce : public QObject {
    Q_OBJECT
private slots:
    void init();
    void saysTheAlarmWhileItStandsOnly();
    void everyKindOfAlarmInWords();
    void noSoundServer_data();
    void noSoundServer();
};

void TestAnnounce::init() {
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty())
        QFAIL("pulseaudio and parec are needed (scripts/install-deps installs them)");
}

// Calm: silence. A transmitter nobody claimed: speech within 3 s, logged; again while it
// stands; none after its pilot claimed it. Silenced by the warden from his phone (his code): a
// new alarm is not said until he switches the announcements on again, and the page says so.
void TestAnnounce::saysTheAlarmWhileItStandsOnly() {
    SoundServer server;
    QVERIFY2(server.isRunning(), "pulseaudio did not start");
    qputenv("PULSE_SERVER", server.address().toUtf8());
    Recording recording(server);
    QVERIFY2(ServeUntil([&] { return recording.windows() >= 5; }, 10000),
             "parec records nothing from the null sink");

    TempHome home;
    home.writeIni(QStringLiteral("Wellix"),
                  QStringLiteral("[Ansage]\nAn=ja\nWiederholen=10\n[Board]\nWardenCode=%1\n")
                      .arg(BoardCodes::Hash(QStringLiteral("flugleiter")))
                      .toUtf8());
    QTemporaryDir records;
    Simulator sim{{QStringLiteral("--noise"), QStringLiteral("0"), QStringLiteral("--commands")}};
    const quint16 port = FreeLocalPort();
    MonitorOptions options;
    options.headless = true;
    options.board = true;
    options.device = sim.devicePath();
    options.recordDir = records.path();
    options.webListen = QStringLiteral("127.0.0.1:%1").arg(port);
    std::FILE* quiet = std::fopen("/dev/null", "w");
    {
        HeadlessMonitor station(options, nullptr, quiet, quiet);
        station.start();
        QVERIFY(sim.waitForOutput(QStringLiteral("reply received"), 15000));
        QVERIFY(station.runtime().announcer());
        FrequencyBoard* board = station.runtime().board();
        QVERIFY(board);
        const auto events = [&station] { return station.session().recentEvents(); };

        // All calm for two seconds of readings: nothing said.
        const qint64 calm = recording.now();
        ServeUntil([&] { return recording.now() - calm > 2000; }, 5000);
        QVERIFY2(!recording.loudSince(calm), qPrintable(QString::number(recording.loudest(calm))));

        // Channel 63 switched on, nobody holds it.
        const qint64 on = recording.now();
        sim.command("busy 63 90");
        QVERIFY2(ServeUntil([&] { return recording.loudSince(on); }, 3000),
                 "no speech within 3 s of the unclaimed transmitter");
        QVERIFY(Alarmed(*board, 63));
        const QString said63 = QStringLiteral("Ansage: 35 MHz Kanal 63 sendet ohne Anmeldung");
        QVERIFY2(CountOf(events(), said63) == 1, qPrintable(events().join(u'\n')));
        QVERIFY2(ServeUntil([&] { return recording.quietFor(600); }, 10000),
                 "the announcement does not end");

        // It stands: said again once 10 s (the setting) have passed since, not before.
        const qint64 standing = recording.now();
        QVERIFY2(ServeUntil([&] { return recording.loudSince(standing); }, 12000),
                 "a standing alarm is not said again");
        QVERIFY2(CountOf(events(), said63) == 2, qPrintable(events().join(u'\n')));
        QVERIFY(ServeUntil([&] { return recording.quietFor(600); }, 10000));

        // Its pilot claims it: the alarm ends and is never said again.
        const ClaimAnswer claimed =
            board->claim(Band::Mhz35, 63, QStringLiteral("Peter"), false, true);
        QCOMPARE(claimed.outcome, ClaimAnswer::Granted);
        QVERIFY(!Alarmed(*board, 63));
        const qint64 afterClaim = recording.now();
        ServeUntil([&] { return recording.now() - afterClaim > 12000; }, 15000);
        QVERIFY2(!recording.loudSince(afterClaim),
                 qPrintable(QString::number(recording.loudest(afterClaim))));
        QCOMPARE(CountOf(events(), said63), 2);

        // The warden silences it from his phone: channel 70 rises and is not said while it
        // lasts; the page says until when.
        const auto silence = [port](bool silent, const QString& code) {
            return LocalHttpRequest(port, "POST", "/api/board/silence",
                                    QJsonDocument(QJsonObject{{QStringLiteral("code"), code},
                                                              {QStringLiteral("silent"), silent}})
                                        .toJson(QJsonDocument::Compact),
                                    {}, 15000)
                .first;
        };
        QCOMPARE(silence(true, QStringLiteral("falsch")), 403);
        QCOMPARE(silence(true, QStringLiteral("flugleiter")), 200);
        StationAnnouncer& announcer = *station.runtime().announcer();
        QVERIFY(announcer.silenced());
        const QString until = QTime::currentTime().addSecs(600).toString(u"HH:mm");
        QJsonObject shown;
        QVERIFY2(
            SnapshotUntil(
                port, [](const QJsonObject& band) { return band[u"announce"][u"silent"].toBool(); },
                &shown),
            QJsonDocument(shown).toJson().constData());
        QVERIFY(std::abs(QTime::fromString(shown[u"announce"][u"until"].toString(), u"HH:mm")
                             .secsTo(QTime::fromString(until, u"HH:mm"))) <= 60);
        QVERIFY(CountOf(events(), QStringLiteral("Ansage stumm bis ")) == 1);
        const qint64 silenced = recording.now();
        sim.command("busy 70 90");
        QVERIFY(ServeUntil([&] { return Alarmed(*board, 70); }, 5000));
        ServeUntil([&] { return recording.now() - silenced > 3000; }, 5000);
        QVERIFY2(!recording.loudSince(silenced),
                 qPrintable(QString::number(recording.loudest(silenced))));
        const QString said70 = QStringLiteral("Ansage: 35 MHz Kanal 70 sendet ohne Anmeldung");
        QCOMPARE(CountOf(events(), said70), 0);
        // The page has the words, for a phone that speaks them itself.
        QVERIFY(SnapshotUntil(port, [](const QJsonObject& band) {
            for (const QJsonValue& a : band[u"announce"][u"alarms"].toArray())
                if (a[u"text"].toString() ==
                    u"Achtung! Fünfunddreißig Megahertz, Kanal siebzig sendet ohne Anmeldung.")
                    return true;
            return false;
        }));
        // The warden switches it on again: the alarm that stands is said at once.
        const qint64 over = recording.now();
        QCOMPARE(silence(false, QStringLiteral("flugleiter")), 200);
        QVERIFY(!announcer.silenced());
        QVERIFY2(ServeUntil([&] { return recording.loudSince(over); }, 3000),
                 "the standing alarm is not said when the silence ends");
        QVERIFY2(CountOf(events(), said70) == 1, qPrintable(events().join(u'\n')));
        QVERIFY(station.finish());
    }
    std::fclose(quiet);
    qunsetenv("PULSE_SERVER");
}

// The alarms the station says, found where they stand: a check that finds Peter's transmitter
// on Anna's channel (a wrong crystal), a channel claimed here and at another flight line, the
// receiver lost.
void TestAnnounce::everyKindOfAlarmInWords() {
    TempHome home;
    QTemporaryDir records;
    auto sim = std::make_unique<Simulator>(
        QStringList{QStringLiteral("--noise"), QStringLiteral("0"), QStringLiteral("--commands")});
    MonitorOptions options;
    options.headless = true;
    options.board = true;
    options.device = sim->devicePath();
    options.recordDir = records.path();
    std::FILE* quiet = std::fopen("/dev/null", "w");
    {
        HeadlessMonitor station(options, nullptr, quiet, quiet);
        station.start();
        QVERIFY(sim->waitForOutput(QStringLiteral("reply received"), 15000));
        FrequencyBoard& board = *station.runtime().board();
        const auto standing = [&station] {
            QStringList texts;
            for (const Announcement& a : StandingAnnouncements(station.runtime()))
                texts << a.spoken;
            return texts;
        };
        QVERIFY(ServeUntil([&] { return board.knowsTransmitters(Band::Mhz35); }, 10000));
        QVERIFY(standing().isEmpty());
        QCOMPARE(board.claim(Band::Mhz35, 61, QStringLiteral("Peter"), false).outcome,
                 ClaimAnswer::Granted);
        QCOMPARE(board.claim(Band::Mhz35, 63, QStringLiteral("Anna"), false).outcome,
                 ClaimAnswer::Granted);
        QCOMPARE(board.startCheckByWarden(Band::Mhz35, 61), FrequencyBoard::CheckStart::Started);
        sim->command("busy 63 90");
        const QString crystal = QStringLiteral(
            "Achtung! Fünfunddreißig Megahertz, Kanal dreiundsechzig: Sender von Peter auf dem "
            "Kanal von Anna!");
        QVERIFY2(ServeUntil([&] { return standing().contains(crystal); }, 10000),
                 qPrintable(standing().join(u'|')));

        // Another line holds 70 too (both claims stand after the link came back).
        QCOMPARE(board.claim(Band::Mhz35, 70, QStringLiteral("Eva"), false).outcome,
                 ClaimAnswer::Granted);
        board.setRemoteHolds([](int band) {
            std::vector<FrequencyBoard::RemoteHold> holds;
            if (band == Band::Mhz35)
                holds.push_back({QStringLiteral("pokal"), QStringLiteral("linie-b"), false,
                                 QStringLiteral("Uwe"), 70, false, QTime(10, 0)});
            return holds;
        });
        QVERIFY2(standing().contains(QStringLiteral(
                     "Achtung! Fünfunddreißig Megahertz, Kanal siebzig ist doppelt angemeldet.")),
                 qPrintable(standing().join(u'|')));

        // The receiver falls silent: lost once the chart gives way to the notice.
        sim.reset();
        QVERIFY2(ServeUntil(
                     [&] {
                         return standing().contains(
                             QStringLiteral("Achtung! Empfänger eins: Empfang verloren."));
                     },
                     15000),
                 qPrintable(standing().join(u'|')));
        QVERIFY(station.finish());
    }
    std::fclose(quiet);
}

// No sound server where the station looks: with ALSA's default device it speaks there; with
// none either, the field station (the program, --announce) says so once however often an
// alarm is due. It goes on serving and recording either way.
void TestAnnounce::noSoundServer_data() {
    QTest::addColumn<bool>("alsa");
    QTest::newRow("ALSA only") << true;
    QTest::newRow("no sound at all") << false;
}

void TestAnnounce::noSoundServer() {
    QFETCH(bool, alsa);
    TempHome home;
    home.writeIni(QStringLiteral("Wellix"), "[Ansage]\nWiederholen=10\n");
    // ALSA reads ~/.asoundrc: its default device a file, or a card that is not there.
    const QString played = home.path() + QStringLiteral("/alsa.raw");
    QFile asoundrc(home.path() + QStringLiteral("/.asoundrc"));
    QVERIFY(asoundrc.open(QIODevice::WriteOnly));
    asoundrc.write(alsa ? QStringLiteral("pcm.!default { type file slave.pcm \"null\" file \"%1\" "
                                         "format \"raw\" }\n")
                              .arg(played)
                              .toUtf8()
                        : QByteArray("pcm.!default { type hw card 99 }\n"));
    asoundrc.close();
    QTemporaryDir records;
    QTemporaryDir nowhere;
    Simulator sim{{QStringLiteral("--noise"), QStringLiteral("0"), QStringLiteral("--busy"),
                   QStringLiteral("61=90,75=90")}};
    const quint16 port = FreeLocalPort();
    QProcess wellix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("PULSE_SERVER"),
               QStringLiteral("unix:") + nowhere.filePath(QStringLiteral("native")));
    wellix.setProcessEnvironment(env);
    wellix.start(
        BinDir() + QStringLiteral("/Wellix"),
        {QStringLiteral("--headless"), QStringLiteral("--announce"), QStringLiteral("--board"),
         QStringLiteral("--device"), sim.devicePath(), QStringLiteral("--record"), records.path(),
         QStringLiteral("--web"), QStringLiteral("127.0.0.1:%1").arg(port)});
    QVERIFY(wellix.waitForStarted(5000));
    QString out;
    const auto said = [&] {
        out += QString::fromUtf8(wellix.readAllStandardOutput());
        return out;
    };
    // Both alarms said, and said again after 10 s.
    QVERIFY2(ServeUntil([&] { return said().count(QStringLiteral("Ansage: 35 MHz Kanal")) >= 4; },
                        40000),
             qPrintable(said()));
    const QString missing = QStringLiteral("Ansage nicht möglich: kein Tonserver");
    if (alsa) {
        QVERIFY2(!said().contains(missing), qPrintable(said()));
        QFile file(played);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray samples = file.readAll();
        double sum = 0;
        for (qsizetype i = 0; i + 1 < samples.size(); i += 2) {
            const qint16 v = qint16(quint8(samples[i]) | (quint8(samples[i + 1]) << 8));
            sum += double(v) * v;
        }
        QVERIFY2(samples.size() > 22050 && std::sqrt(sum / (samples.size() / 2)) > Recording::kLoud,
                 qPrintable(QString::number(samples.size())));
    } else {
        QVERIFY2(said().count(missing) == 1, qPrintable(said()));
    }
    // The station goes on: the live band is served and the readings come.
    QVERIFY(SnapshotUntil(port, [](const QJsonObject& band) {
        return SnapshotChannel(band, 61).value(QStringLiteral("busy")).toBool();
    }));
    wellix.terminate();
    QVERIFY(wellix.waitForFinished(10000));
    QCOMPARE(wellix.exitStatus(), QProcess::NormalExit);
    QCOMPARE(wellix.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestAnnounce)
#include "tst_announce.moc"
