// SPDX-License-Identifier: GPL-3.0-or-later
// The field station on SDR sticks, as programs: Wellix --headless on the simulator's rtl_tcp
// stick, a cu8 file and a SoapySDR stick of the tests' module (greeted by the samples' flow,
// the busy channel on /api/band, the day file), both bands
// of one stick as two receivers beside a SoapySDR stick of the tests' module, and SDR names
// written wrongly refused at the start in German.

#include "tests/testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A station of the test's own: its home, records and web port.
struct Station {
    // Each station gets its own home and its own records folder, so settings and day files from
    // one test never reach another.
    TempHome home;
    QTemporaryDir records;
    // The web port is chosen when the Station is built, before start() passes it to --web, so
    // snapshot queries in a test can use station.port.
    quint16 port = FreeLocalPort();
    QProcess process;

    // Extra args go after the fixed arguments, so each test adds only the device or receiver it is
    // about.
    void start(const QStringList& args) {
        // Without these variables the program started here finds no display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        process.setProcessEnvironment(env);
        // The records folder is passed with --record, so the day file can be read back from
        // station.records after stop().
        process.start(BinDir() + QStringLiteral("/Wellix"),
                      QStringList{QStringLiteral("--headless"), QStringLiteral("--web"),
                                  QStringLiteral("127.0.0.1:%1").arg(port),
                                  QStringLiteral("--record"), records.path()} +
                          args);
    }
    // SIGTERM, as the service manager ends it: the exit code, -1 when it did not end.
    int stop() {
        // terminate() sends SIGTERM on Unix. After 10 s without an end the process is killed, and
        // -1 marks that it did not end by itself.
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(2000);
            return -1;
        }
        // A crash, which is not a NormalExit, also gives -1. A test that compares the result with
        // 0 therefore fails both on a hang and on a crash.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    // A QVERIFY that fails returns early from the test. This stops a process that is still
    // running, so it does not outlive the test.
    ~Station() {
        if (process.state() != QProcess::NotRunning)
            stop();
    }
};

}  // namespace

class TestSdrStation : public QObject {
    Q_OBJECT
private slots:
    void stationListensToASimulatedStick_data();
    void stationListensToASimulatedStick();
    void bothBandsOfOneStickAreTwoReceivers();
    void aMissingStickIsSaidAndTriedAgain();
    void wrongNamesAreRefusedAtTheStart_data();
    void wrongNamesAreRefusedAtTheStart();
};

// One row for each way of getting samples: a live rtl_tcp server, a cu8 file played from disk, and
// a SoapySDR device of the test driver.
void TestSdrStation::stationListensToASimulatedStick_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("an rtl_tcp server") << QStringLiteral("rtltcp");
    QTest::newRow("a recorded cu8 file") << QStringLiteral("iq");
    QTest::newRow("a SoapySDR stick") << QStringLiteral("soapy");
}

void TestSdrStation::stationListensToASimulatedStick() {
    QFETCH(QString, kind);
    // Channel 70 at 30 dB and channel 75 at 12 dB, as the checks below read them. The channels
    // between them carry only noise.
    const QString carriers = QStringLiteral("70:30,75:12");
    // Set only for the rtl_tcp row. Only that stick can later report the frequency and gain it was
    // asked for.
    std::unique_ptr<Simulator> stick;
    // Holds the cu8 file. It must outlive the station, which keeps reading the file from the start
    // again.
    QTemporaryDir files;
    QString device;
    if (kind == QLatin1String("rtltcp")) {
        stick = std::make_unique<Simulator>(QStringList{
            QStringLiteral("--rtl-tcp"), QStringLiteral("0"), QStringLiteral("--carriers"),
            carriers, QStringLiteral("--duration"), QStringLiteral("120")});
        // The device path the simulator reports must be a loopback rtl_tcp address. The station's
        // band option is added to it.
        QVERIFY(stick->devicePath().startsWith(QStringLiteral("rtltcp://127.0.0.1:")));
        device = stick->devicePath() + QStringLiteral("?band=35");
    } else if (kind == QLatin1String("iq")) {
        // Two seconds, begun again at their end.
        const QString path = files.filePath(QStringLiteral("band.cu8"));
        // The file is written by the simulator before the station starts, with at most 20 s
        // allowed.
        QVERIFY(RunWithin(BinDir() + QStringLiteral("/wellix-sim"),
                          {QStringLiteral("--iq-file"), path, QStringLiteral("--duration"),
                           QStringLiteral("2"), QStringLiteral("--carriers"), carriers},
                          20000));
        // 35.46M is the same 35460000 Hz that the rtl_tcp row later expects the stick to be tuned
        // to.
        device = QStringLiteral("iq:") + path + QStringLiteral("?centre=35.46M&band=35");
    } else {
        // Inside the SoapySDR arguments commas part the key=value pairs, so the carrier list here
        // is parted by semicolons.
        device = QStringLiteral("soapy:driver=wellixtest,carriers=70:30;75:12?band=35");
    }
    Station station;
    station.start({QStringLiteral("--device"), device});
    QJsonObject band;
    // 30 dB reads 80, 75 after the default damping: busy; 12 dB reads 35, 30: not busy.
    const bool seen = SnapshotUntil(
        station.port,
        [](const QJsonObject& b) {
            // Waits for a snapshot where channel 70 is busy and its level lies within 3 of 75.
            // Either condition alone could come from an early, unsettled sweep.
            const QJsonObject busy = SnapshotChannel(b, 70);
            return busy.value(QStringLiteral("busy")).toBool() &&
                   std::abs(busy.value(QStringLiteral("level")).toInt() - 75) <= 3;
        },
        &band);
    // On failure the last snapshot is printed, or "no snapshot" when the web port never answered.
    QVERIFY2(seen, band.isEmpty() ? "no snapshot" : QJsonDocument(band).toJson().constData());
    // Channel 75 is checked on the same snapshot that passed, so both channels come from one
    // moment.
    const QJsonObject quiet = SnapshotChannel(band, 75);
    QVERIFY(!quiet.value(QStringLiteral("busy")).toBool());
    QVERIFY(std::abs(quiet.value(QStringLiteral("level")).toInt() - 30) <= 3);
    // Noise alone: 5 or a little more (the highest of four sweeps), about 0 after the damping.
    QVERIFY(SnapshotChannel(band, 61).value(QStringLiteral("level")).toInt() <= 2);
    // Tuned to 35460000 Hz for band 35, and a gain of 100 was sent.
    if (stick) {
        QVERIFY(stick->waitForOutput(QStringLiteral("rtl_tcp: frequency 35460000"), 2000));
        QVERIFY(stick->waitForOutput(QStringLiteral("rtl_tcp: gain 100"), 2000));
    }
    // An exit code of 0 after SIGTERM shows the station ends cleanly, as it would under a service
    // manager.
    QCOMPARE(station.stop(), 0);
    // Read only after the end, so all of standard output is there.
    const QString said = QString::fromUtf8(station.process.readAllStandardOutput());
    QVERIFY2(said.contains(QStringLiteral("Empfänger meldet sich")), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("Kanal 70  Warnung!")), qPrintable(said));
    // The day file holds the transmitter's readings as a scanner's.
    const QStringList days =
        QDir(station.records.path()).entryList({QStringLiteral("*.dat")}, QDir::Files);
    // Exactly one day file, because the station ran within one day.
    QCOMPARE(days.size(), 1);
    QFile day(station.records.filePath(days.first()));
    QVERIFY(day.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(day.readAll());
    // A reading line: the time, the channel and its level after the damping.
    static const QRegularExpression reading(
        QStringLiteral("\\d\\d:\\d\\d:\\d\\d +70 +7[2-8]\\r\\n"));
    QVERIFY2(text.contains(reading), qPrintable(text));
}

// Three receivers: a SoapySDR stick on band 35 with a carrier on channel 64, and one rtl_tcp stick
// on band 40 that is asked for both bands.
void TestSdrStation::bothBandsOfOneStickAreTwoReceivers() {
    Simulator stick({QStringLiteral("--rtl-tcp"), QStringLiteral("0"), QStringLiteral("--band"),
                     QStringLiteral("40"), QStringLiteral("--carriers"), QStringLiteral("405:30"),
                     QStringLiteral("--duration"), QStringLiteral("120")});
    Station station;
    station.start({QStringLiteral("--device"),
                   QStringLiteral("soapy:driver=wellixtest,carriers=64:30?band=35"),
                   QStringLiteral("--receiver"),
                   stick.devicePath() + QStringLiteral("?band=both")});
    QJsonObject band;
    const bool seen = SnapshotUntil(
        station.port,
        [](const QJsonObject& b) {
            // The snapshot counts only once all three receivers are there and each reports current
            // data. A busy channel 64 then shows the SoapySDR receiver is feeding the band.
            const QJsonArray receivers = b.value(QStringLiteral("receivers")).toArray();
            if (receivers.size() != 3)
                return false;
            for (const QJsonValue& r : receivers)
                if (!r.toObject().value(QStringLiteral("current")).toBool())
                    return false;
            return SnapshotChannel(b, 64).value(QStringLiteral("busy")).toBool();
        },
        &band);
    QVERIFY2(seen, band.isEmpty() ? "no snapshot" : QJsonDocument(band).toJson().constData());
    const QJsonArray receivers = band.value(QStringLiteral("receivers")).toArray();
    // The --device receiver comes first. The band=both receiver is split into "Empfänger 2" on
    // band 35 and "Empfänger 3" on band 40, in that order.
    QCOMPARE(receivers[0].toObject().value(QStringLiteral("band")).toInt(), 35);
    QCOMPARE(receivers[1].toObject().value(QStringLiteral("name")).toString(),
             QStringLiteral("Empfänger 2"));
    QCOMPARE(receivers[1].toObject().value(QStringLiteral("band")).toInt(), 35);
    QCOMPARE(receivers[2].toObject().value(QStringLiteral("name")).toString(),
             QStringLiteral("Empfänger 3"));
    QCOMPARE(receivers[2].toObject().value(QStringLiteral("band")).toInt(), 40);
    // One connection to the stick, retuned between the bands.
    QVERIFY(stick.waitForOutput(QStringLiteral("rtl_tcp: frequency 40950000"), 2000));
    QCOMPARE(station.stop(), 0);
}

// The retry is meant to happen without a restart. The same station must pick up the file once it
// appears.
void TestSdrStation::aMissingStickIsSaidAndTriedAgain() {
    // A file that is not there yet: said once, the station runs on and tries again.
    QTemporaryDir files;
    // The temporary folder exists, but the file in it is written only later.
    const QString path = files.filePath(QStringLiteral("later.cu8"));
    Station station;
    station.start({QStringLiteral("--device"),
                   QStringLiteral("iq:") + path + QStringLiteral("?centre=35.46M")});
    QString said;
    // readAllStandardError() empties the buffer, so the text is gathered in said across polls, for
    // up to 10 s.
    const bool told = ServeUntil(
        [&] {
            said += QString::fromUtf8(station.process.readAllStandardError());
            return said.contains(QStringLiteral("nicht lesbar"));
        },
        10000);
    QVERIFY2(told, qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("neuer Versuch alle 2 s")), qPrintable(said));
    // Written while the station keeps running. One second with a carrier on channel 70 is enough
    // to turn that channel busy.
    QVERIFY(RunWithin(BinDir() + QStringLiteral("/wellix-sim"),
                      {QStringLiteral("--iq-file"), path, QStringLiteral("--duration"),
                       QStringLiteral("1"), QStringLiteral("--carriers"), QStringLiteral("70:30")},
                      20000));
    QJsonObject band;
    const bool seen = SnapshotUntil(
        station.port,
        [](const QJsonObject& b) {
            return SnapshotChannel(b, 70).value(QStringLiteral("busy")).toBool();
        },
        &band);
    QVERIFY2(seen, band.isEmpty() ? "no snapshot" : QJsonDocument(band).toJson().constData());
    QCOMPARE(station.stop(), 0);
    // Reads what was left after the end. Even with tries every 2 s, "nicht lesbar" must appear
    // only once, and the return must be announced.
    said += QString::fromUtf8(station.process.readAllStandardError());
    QCOMPARE(said.count(QStringLiteral("nicht lesbar")), 1);
    QVERIFY2(said.contains(QStringLiteral("liefert wieder")), qPrintable(said));
}

// Each row gives the arguments and a piece of the German error that standard error must contain.
void TestSdrStation::wrongNamesAreRefusedAtTheStart_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said");
    // An rtl_tcp name with a host and no port.
    QTest::newRow("rtl_tcp without its port")
        << QStringList{QStringLiteral("--device"), QStringLiteral("rtltcp://stick")}
        << QStringLiteral("SDR „rtltcp://stick“: rtltcp:// braucht HOST:PORT");
    // "gian" is not an option the station knows, so the name is refused rather than ignored.
    QTest::newRow("an option unknown")
        << QStringList{QStringLiteral("--receiver"), QStringLiteral("soapy:driver=rtlsdr?gian=10")}
        << QStringLiteral("unbekannte Angabe „gian“");
    // A file holds one band only, so band=both is refused for it.
    QTest::newRow("both bands from a file")
        << QStringList{QStringLiteral("--receiver"), QStringLiteral("iq:feld.cu8?band=both")}
        << QStringLiteral("eine Datei hält nur eines");
    // As the only device, band=both is refused. The same option next to a --device receiver is
    // accepted in bothBandsOfOneStickAreTwoReceivers.
    QTest::newRow("both bands as the only receiver")
        << QStringList{QStringLiteral("--device"), QStringLiteral("soapy:driver=rtlsdr?band=both")}
        << QStringLiteral("band=both gibt zwei Empfänger");
}

void TestSdrStation::wrongNamesAreRefusedAtTheStart() {
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    Station station;
    station.start(args);
    // The program must end by itself within 10 s, with exit code 2 for a wrong start.
    QVERIFY(station.process.waitForFinished(10000));
    QCOMPARE(station.process.exitCode(), 2);
    const QString error = QString::fromUtf8(station.process.readAllStandardError());
    QVERIFY2(error.contains(said), qPrintable(error));
}

// Only child processes and web queries are used, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestSdrStation)
#include "tst_sdrstation.moc"
