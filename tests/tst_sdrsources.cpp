// SPDX-License-Identifier: GPL-3.0-or-later
// The SDR receiver's sources for real: a cu8 file the simulator wrote, the rtl_tcp protocol
// against the simulator on loopback, a SoapySDR device of the tests' own module through the
// SoapySDR library; and the receiver's worker thread on them.

#include "common/chartstate.h"
#include "sdr/channelanalyser.h"
#include "sdr/iqfilesource.h"
#include "sdr/iqsynth.h"
#include "sdr/rtltcpsource.h"
#include "sdr/sdraddress.h"
#include "sdr/sdrbands.h"
#include "sdr/sdrreceiver.h"
#include "sdr/soapysource.h"
#include "tests/testsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <thread>

namespace {

// Reads about `seconds` of a source and analyses them as the band.
std::vector<ChannelSweep> SweepsOf(IqSource& source, int band, double seconds) {
    // Tunes an analyser to the band's default centre at the source's own rate and feeds it until
    // it has taken `seconds` worth of samples, the source fails, or ten seconds pass. For example,
    // 1.0 s at 2048000 Hz asks for 2048000 samples.
    AnalyserSettings settings;
    settings.rateHz = source.rateHz();
    ChannelAnalyser analyser(settings);
    analyser.tune(band, SdrBands::defaultCentreHz(band));
    std::vector<IqSample> buffer(16384);
    std::vector<ChannelSweep> sweeps;
    const auto wanted = qint64(seconds * source.rateHz());
    QElapsedTimer timer;
    timer.start();
    // The timer bounds a source that delivers too slowly or not at all, so a stalled source ends
    // the test instead of hanging it.
    while (analyser.samplesTaken() < wanted && timer.elapsed() < 10000) {
        const long n = source.read(buffer.data(), long(buffer.size()), 200);
        // A negative count is the source giving up, such as a file read to its end or a broken
        // connection. The sweeps gathered so far are still returned.
        if (n < 0)
            break;
        // feed hands back only the sweeps these samples completed, often none, so sweeps
        // accumulate across many reads.
        for (ChannelSweep& sweep : analyser.feed(buffer.data(), size_t(n)))
            sweeps.push_back(std::move(sweep));
    }
    return sweeps;
}

// An unreadable file gives an empty string, so a later `contains` check fails rather than
// throwing.
QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A channel missing from the sweep yields a default measurement. It is static so the returned
// reference outlives the call.
const ChannelMeasurement& Of(const ChannelSweep& sweep, int channel) {
    static const ChannelMeasurement none;
    const ChannelMeasurement* m = sweep.find(channel);
    return m ? *m : none;
}

}  // namespace

// QTest runs each private slot below as its own test case in the order declared.
class TestSdrSources : public QObject {
    Q_OBJECT
private slots:
    void fileSourceReadsCu8AsRecorded();
    void fileSourceSaysWhatIsWrong();
    void rtlTcpClientSpeaksTheProtocol();
    void rtlTcpClientRefusesAnotherServer();
    void soapyDeviceThroughTheLibrary();
    void soapyDeviceMissingIsSaid();
    void receiverDeliversSweepsFromItsThread();
    void receiverAlternatesBothBands();
    void receiverRetriesALostSource();
};

// The simulator is run as a separate program and given 20 s to write 0.3 s of one band with two
// carriers.
void TestSdrSources::fileSourceReadsCu8AsRecorded() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("band.cu8"));
    QVERIFY(RunWithin(
        BinDir() + QStringLiteral("/wellix-sim"),
        {QStringLiteral("--iq-file"), path, QStringLiteral("--duration"), QStringLiteral("0.3"),
         QStringLiteral("--carriers"), QStringLiteral("70:30,182:40:-1500")},
        20000));
    QCOMPARE(QFileInfo(path).size(), qint64(2 * 0.3 * SdrBands::kRateHz));
    IqFileSource source(path, SdrBands::kRateHz, false, false);
    QCOMPARE(source.open(SdrBands::kCentre35Hz), QString());
    const std::vector<ChannelSweep> sweeps = SweepsOf(source, Band::Mhz35, 1.0);
    // One second is asked for but the file holds only 0.3 s. The loop ends when read returns -1,
    // and the analyser has completed five sweeps by then.
    QCOMPARE(int(sweeps.size()), 5);
    QVERIFY(std::abs(Of(sweeps.back(), 70).level - 80) <= 2);
    // The carrier on channel 182 must be measured within 50 Hz of the 1500 Hz below its channel
    // that the simulator was given.
    QVERIFY(std::abs(Of(sweeps.back(), 182).offsetHz + 1500.0) <= 50.0);
    // Read to its end, a file that does not begin again ends.
    IqSample sample;
    // After the last sample a read returns -1, and error() then says the file has ended.
    QCOMPARE(source.read(&sample, 1, 10), -1L);
    QVERIFY2(source.error().contains(QStringLiteral("zu Ende")), qPrintable(source.error()));
}

// A missing file and an empty file are each refused by open with a reason. A source that never
// opened also refuses a retune with non-empty text.
void TestSdrSources::fileSourceSaysWhatIsWrong() {
    QTemporaryDir dir;
    IqFileSource missing(dir.filePath(QStringLiteral("none.cu8")), SdrBands::kRateHz);
    QVERIFY(missing.open(SdrBands::kCentre35Hz).contains(QStringLiteral("nicht lesbar")));
    QFile empty(dir.filePath(QStringLiteral("empty.cu8")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    IqFileSource nothing(empty.fileName(), SdrBands::kRateHz);
    QVERIFY(nothing.open(SdrBands::kCentre35Hz).contains(QStringLiteral("leer")));
    QVERIFY(!nothing.retune(SdrBands::kCentre40Hz).isEmpty());
}

// Port 0 lets the simulator pick a free port. devicePath reports the real one, and the query adds
// gain and ppm the way a user would.
void TestSdrSources::rtlTcpClientSpeaksTheProtocol() {
    Simulator sim({QStringLiteral("--rtl-tcp"), QStringLiteral("0"), QStringLiteral("--carriers"),
                   QStringLiteral("70:30:400"), QStringLiteral("--duration"),
                   QStringLiteral("60")});
    QVERIFY2(sim.devicePath().startsWith(QStringLiteral("rtltcp://127.0.0.1:")),
             qPrintable(sim.devicePath()));
    const SdrName::Parsed parsed =
        SdrName::Parse(sim.devicePath() + QStringLiteral("?gain=12.5&ppm=-40"));
    QVERIFY(parsed.address);
    RtlTcpSource source(parsed.address->target, parsed.address->port, SdrBands::kRateHz, 12.5,
                        -40.0);
    QCOMPARE(source.open(SdrBands::kCentre35Hz), QString());
    // The simulator prints each command it receives. rtl_tcp sets gain in tenths of a dB, so 12.5
    // dB arrives as 125, and 35460000 is the 35 MHz centre.
    for (const char* said : {"rtl_tcp: sample rate 2048000", "rtl_tcp: frequency 35460000",
                             "rtl_tcp: gain mode 1", "rtl_tcp: gain 125", "rtl_tcp: ppm -40"})
        QVERIFY2(sim.waitForOutput(QString::fromLatin1(said), 5000), said);
    const std::vector<ChannelSweep> sweeps = SweepsOf(source, Band::Mhz35, 0.3);
    QVERIFY(sweeps.size() >= 4);
    QVERIFY(std::abs(Of(sweeps.back(), 70).level - 80) <= 3);
    QVERIFY(std::abs(Of(sweeps.back(), 70).offsetHz - 400.0) <= 50.0);
    // Retuning sends a new frequency command to the server. The next check waits for the 40 MHz
    // centre to show up in the simulator's output.
    QCOMPARE(source.retune(SdrBands::kCentre40Hz), QString());
    QVERIFY(sim.waitForOutput(QStringLiteral("rtl_tcp: frequency 40950000"), 5000));
}

// The listening socket is bound to loopback with port 0, and getsockname then reads back the port
// the kernel chose.
void TestSdrSources::rtlTcpClientRefusesAnotherServer() {
    // A server that greets otherwise (a web server, say): refused with the reason.
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QVERIFY(::bind(server, reinterpret_cast<sockaddr*>(&address), length) == 0);
    QVERIFY(::listen(server, 1) == 0);
    QVERIFY(::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length) == 0);
    std::thread other([server] {
        const int client = ::accept(server, nullptr, nullptr);
        if (client >= 0) {
            // The greeting is exactly 12 bytes, the size of an rtl_tcp header, so the client reads
            // a whole header and must refuse it by its content. MSG_NOSIGNAL keeps a send to an
            // already closed peer from raising SIGPIPE.
            const char greeting[] = "HTTP/1.1 400";
            (void)!::send(client, greeting, 12, MSG_NOSIGNAL);
            char rest[64];
            // The thread drains until the client closes its side. join below therefore returns
            // only once the refused source has let go of the connection.
            while (::recv(client, rest, sizeof rest, 0) > 0) {
            }
            ::close(client);
        }
    });
    RtlTcpSource source(QStringLiteral("127.0.0.1"), ntohs(address.sin_port), SdrBands::kRateHz,
                        10.0, 0.0);
    const QString error = source.open(SdrBands::kCentre35Hz);
    other.join();
    ::close(server);
    QVERIFY2(error.contains(QStringLiteral("kein rtl_tcp-Server")), qPrintable(error));
    IqSample sample;
    // A source whose open failed returns -1 from read.
    QCOMPARE(source.read(&sample, 1, 10), -1L);
}

// The test's own SoapySDR driver builds carriers from the arguments and writes every setting it
// receives to the log file. The last two constructor arguments are the gain and the ppm.
void TestSdrSources::soapyDeviceThroughTheLibrary() {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("device.log"));
    SoapySource source(
        QStringLiteral("driver=wellixtest,carriers=70:30;75:40:1000,ppm_error=5,log=") + log,
        SdrBands::kRateHz, 10.0, 5.0);
    QCOMPARE(source.open(SdrBands::kCentre35Hz), QString());
    QVERIFY(source.correctsPpm());
    const std::vector<ChannelSweep> sweeps = SweepsOf(source, Band::Mhz35, 0.3);
    QVERIFY(sweeps.size() >= 4);
    QVERIFY(std::abs(Of(sweeps.back(), 70).level - 80) <= 2);
    // The second carrier's 40 shows as about 105, just as the first's 30 shows as about 80.
    QVERIFY(std::abs(Of(sweeps.back(), 75).level - 105) <= 2);
    // The device corrects its own 5 ppm: the offset is the transmitter's.
    QVERIFY2(std::abs(Of(sweeps.back(), 75).offsetHz - 1000.0) <= 50.0,
             qPrintable(QString::number(Of(sweeps.back(), 75).offsetHz)));
    // The log shows what the library passed to the device: its rate, its centre, the ppm
    // correction, manual gain, and a complex-float stream.
    const QString settings = ReadText(log);
    for (const char* line : {"rate 2048000", "frequency 35460000", "correction 5",
                             "automatic gain off", "gain 10", "stream CF32"})
        QVERIFY2(settings.contains(QString::fromLatin1(line)), qPrintable(settings));
    QCOMPARE(source.retune(SdrBands::kCentre40Hz), QString());
    QVERIFY(ReadText(log).contains(QStringLiteral("frequency 40950000")));
}

// The expected error quotes the argument string between German quotation marks before saying the
// device was not found. A driver name no module provides fails the same way.
void TestSdrSources::soapyDeviceMissingIsSaid() {
    SoapySource source(QStringLiteral("driver=wellixtest,carriers=70"), SdrBands::kRateHz, 10.0,
                       0.0);
    const QString error = source.open(SdrBands::kCentre35Hz);
    QVERIFY2(error.startsWith(QStringLiteral("SoapySDR-Gerät „driver=wellixtest,carriers=70“: "
                                             "nicht gefunden")),
             qPrintable(error));
    SoapySource none(QStringLiteral("driver=nosuchstick"), SdrBands::kRateHz, 10.0, 0.0);
    QVERIFY(none.open(SdrBands::kCentre35Hz).contains(QStringLiteral("nicht gefunden")));
    IqSample sample;
    QCOMPARE(none.read(&sample, 1, 10), -1L);
}

// The address says band 35 while the default handed to bands() is 40. Every sweep must be on 35
// MHz, so the address's own band takes precedence.
void TestSdrSources::receiverDeliversSweepsFromItsThread() {
    const SdrName::Parsed parsed =
        SdrName::Parse(QStringLiteral("soapy:driver=wellixtest,carriers=64:30?band=35"));
    QVERIFY(parsed.address);
    SdrReceiver receiver(*parsed.address, parsed.address->bands(Band::Mhz40));
    QSignalSpy flowing(&receiver, &SdrReceiver::samplesFlowing);
    std::vector<ChannelSweep> sweeps;
    // With `this` as the context, the lambda runs on the test's thread even though sweeps are made
    // on the receiver's thread.
    connect(&receiver, &SdrReceiver::sweepReady, this,
            [&](const ChannelSweep& sweep) { sweeps.push_back(sweep); });
    receiver.start();
    QVERIFY2(ServeUntil([&] { return sweeps.size() >= 10; }, 10000),
             qPrintable(QStringLiteral("%1 sweeps").arg(sweeps.size())));
    // samplesFlowing fires once when samples first arrive, not once per sweep.
    QCOMPARE(flowing.count(), 1);
    QVERIFY(receiver.flowing());
    for (const ChannelSweep& sweep : sweeps) {
        QCOMPARE(sweep.band, int(Band::Mhz35));
        QVERIFY(std::abs(Of(sweep, 64).level - 80) <= 2);
    }
    receiver.stop();
    QVERIFY(!receiver.flowing());
}

// Only the 40 MHz band carries a signal, so any level above noise on 35 MHz would show the two
// bands mixed.
void TestSdrSources::receiverAlternatesBothBands() {
    Simulator sim({QStringLiteral("--rtl-tcp"), QStringLiteral("0"), QStringLiteral("--band"),
                   QStringLiteral("40"), QStringLiteral("--carriers"), QStringLiteral("405:30"),
                   QStringLiteral("--duration"), QStringLiteral("60")});
    const SdrName::Parsed parsed = SdrName::Parse(sim.devicePath() + QStringLiteral("?band=both"));
    QVERIFY(parsed.address);
    SdrReceiver receiver(*parsed.address, parsed.address->bands(Band::Mhz35));
    std::vector<ChannelSweep> sweeps;
    connect(&receiver, &SdrReceiver::sweepReady, this,
            [&](const ChannelSweep& sweep) { sweeps.push_back(sweep); });
    // In alternating mode each band gets three 50 ms sweeps and the 100 ms after them is dropped.
    // That makes 24 sweeps about 40 slots, or two seconds.
    receiver.start();
    // About two seconds of both bands.
    QVERIFY2(
        ServeUntil([&] { return sweeps.size() >= 24; }, 15000),
        qPrintable(QStringLiteral("%1 sweeps (%2)").arg(sweeps.size()).arg(receiver.lastError())));
    receiver.stop();
    int per[2] = {0, 0};
    int changes = 0;
    for (size_t i = 0; i < sweeps.size(); ++i) {
        const ChannelSweep& sweep = sweeps[i];
        // per is indexed by the band value, with Mhz35 at 0 and Mhz40 at 1.
        ++per[sweep.band];
        if (i > 0 && sweep.band != sweeps[i - 1].band)
            ++changes;
        // A sweep never mixes the bands: the 41 MHz transmitter is on its band's sweeps only.
        if (sweep.band == Band::Mhz40)
            QVERIFY2(std::abs(Of(sweep, 405).level - 80) <= 3,
                     qPrintable(QString::number(Of(sweep, 405).level)));
        // Every channel stays below 10 except channel 405 on the 40 MHz band.
        for (const ChannelMeasurement& m : sweep.channels) {
            if (sweep.band == Band::Mhz35 || m.channel != 405)
                QVERIFY2(m.level < 10, qPrintable(QStringLiteral("%1 on %2 MHz: %3")
                                                      .arg(m.channel)
                                                      .arg(sweep.band ? 40 : 35)
                                                      .arg(m.level)));
        }
    }
    // The test asks for at least nine sweeps of each band and six switches between them.
    QVERIFY(per[0] >= 9 && per[1] >= 9);
    QVERIFY(changes >= 6);
    QVERIFY(sim.waitForOutput(QStringLiteral("rtl_tcp: frequency 40950000"), 1000));
}

// The driver argument makes the test device stop delivering after 0.3 s. The receiver must report
// the loss, reopen the device, and signal flowing a second time.
void TestSdrSources::receiverRetriesALostSource() {
    const SdrName::Parsed parsed =
        SdrName::Parse(QStringLiteral("soapy:driver=wellixtest,carriers=64:30,lose_after=0.3"));
    QVERIFY(parsed.address);
    SdrReceiver receiver(*parsed.address, {Band::Mhz35});
    QSignalSpy flowing(&receiver, &SdrReceiver::samplesFlowing);
    QSignalSpy lost(&receiver, &SdrReceiver::lost);
    receiver.start();
    QVERIFY2(
        ServeUntil([&] { return flowing.count() >= 2; }, 10000),
        qPrintable(
            QStringLiteral("flowing %1 times, lost %2").arg(flowing.count()).arg(lost.count())));
    QVERIFY(lost.count() >= 1);
    // The first argument of the first lost signal carries the reason text.
    QVERIFY2(lost.first().first().toString().contains(QStringLiteral("Empfang abgebrochen")),
             qPrintable(lost.first().first().toString()));
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication. Including the moc output is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestSdrSources)
#include "tst_sdrsources.moc"
