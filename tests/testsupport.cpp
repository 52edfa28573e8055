// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

// An empty saved value unsets the variable, so one that was set but empty before the test comes
// back unset.
static void restoreEnv(const char* name, const QByteArray& value) {
    if (value.isEmpty())
        qunsetenv(name);
    else
        qputenv(name, value);
}

// The previous values are read in the member initialisers, before the body overrides them, so the
// destructor can put them back.
TempHome::TempHome()
    : oldConfigHome_(qgetenv("XDG_CONFIG_HOME")),
      oldDataHome_(qgetenv("XDG_DATA_HOME")),
      oldRuntimeDir_(qgetenv("XDG_RUNTIME_DIR")) {
    // Only the config folder is created; the data folder is left for the code under test to make.
    QDir().mkpath(configHome());
    qputenv("XDG_CONFIG_HOME", configHome().toLocal8Bit());
    qputenv("XDG_DATA_HOME", dataHome().toLocal8Bit());
    // The temporary folder is private (0700), as a runtime folder must be.
    qputenv("XDG_RUNTIME_DIR", dir_.path().toLocal8Bit());
}

// The body runs before dir_ is destroyed, so the variables are restored before the folder they
// point into is removed.
TempHome::~TempHome() {
    restoreEnv("XDG_CONFIG_HOME", oldConfigHome_);
    restoreEnv("XDG_DATA_HOME", oldDataHome_);
    restoreEnv("XDG_RUNTIME_DIR", oldRuntimeDir_);
}

// For app "Wellix" this gives <config>/Wellix/Wellix.ini.
QString TempHome::iniPath(const QString& app) const {
    return configHome() + u'/' + app + u'/' + app + QStringLiteral(".ini");
}

// Truncates any earlier file. If the file cannot be opened, nothing is written and no error is
// given.
void TempHome::writeIni(const QString& app, const QByteArray& text) const {
    QDir().mkpath(configHome() + u'/' + app);
    QFile file(iniPath(app));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
}

// The master is non-blocking, so readAvailable can drain it without hanging. On any failure
// master_ ends at -1 and isValid() is false.
PtyPair::PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
        return;
    }
    path_ = QString::fromLocal8Bit(ptsname(master_));
    // One slave descriptor stays open for the pair's whole life. Through it, raw mode turns off
    // echo and line processing, so bytes pass between the two ends unaltered.
    keeper_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
    termios tio{};
    if (keeper_ >= 0 && tcgetattr(keeper_, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(keeper_, TCSANOW, &tio);
    }
}

PtyPair::~PtyPair() {
    if (keeper_ >= 0)
        ::close(keeper_);
    if (master_ >= 0)
        ::close(master_);
}

// The result is discarded: a short or failed write is not reported.
void PtyPair::write(const QByteArray& bytes) {
    if (master_ >= 0)
        (void)!::write(master_, bytes.constData(), size_t(bytes.size()));
}

// Reads 512 bytes at a time until read returns 0 or -1. On the non-blocking master, an empty
// buffer gives -1, which ends the loop. An invalid pair also yields an empty result, because
// reading fd -1 fails.
QByteArray PtyPair::readAvailable() {
    QByteArray result;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.append(buffer, int(n));
    }
    return result;
}

// WELLIX_BIN_DIR overrides the default, which is ../bin beside the running test executable.
QString BinDir() {
    const QByteArray dir = qgetenv("WELLIX_BIN_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")
                         : QString::fromLocal8Bit(dir);
}

// device_ stays empty when the simulator does not start, or prints no full line, within 5 s each.
// Standard error is kept separate and never read.
Simulator::Simulator(const QStringList& args) : process_(std::make_unique<QProcess>()) {
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->start(BinDir() + QStringLiteral("/wellix-sim"), args);
    if (process_->waitForStarted(5000) && waitForOutput(QStringLiteral("\n"), 5000))
        device_ = output_.section(u'\n', 0, 0).trimmed();
}

// Asks the simulator to end, and kills it only if it is still running after 3 s.
Simulator::~Simulator() {
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(3000))
            process_->kill();
        process_->waitForFinished(1000);
    }
}

bool Simulator::isRunning() const {
    return process_->state() == QProcess::Running;
}

// All standard output read so far accumulates in output_, and the whole of it is searched. Text
// printed before this call, even the device line, therefore counts at once. Events are served
// between reads, so the test's own objects keep working while it waits.
bool Simulator::waitForOutput(const QString& text, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!output_.contains(text)) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents();
        process_->waitForReadyRead(20);
        output_ += QString::fromLocal8Bit(process_->readAllStandardOutput());
    }
    return true;
}

void Simulator::command(const QByteArray& line) {
    process_->write(line + '\n');
    process_->waitForBytesWritten(1000);
}

// done is checked before the deadline, so a condition that already holds returns true even with a
// deadline of 0. Events are served in 20 ms steps.
bool ServeUntil(const std::function<bool()>& done, int deadlineMs) {
    const QDeadlineTimer deadline(deadlineMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

// Shares its Entry with SteppedBeats's list. Destroying the handle marks the entry gone, so
// advance drops it rather than calling the tick of an owner that no longer exists.
class SteppedBeats::Handle : public Beats::Beat {
public:
    Handle(std::shared_ptr<Entry> entry, const SteppedBeats& beats)
        : entry_(std::move(entry)), beats_(beats) {}
    ~Handle() override { entry_->gone = true; }
    // The interval is clamped to at least 1 ms, so a beat started with 0 cannot tick endlessly
    // within one advance. The first tick falls one interval after the current time.
    void start(int intervalMs) override {
        entry_->intervalMs = std::max(1, intervalMs);
        entry_->next = beats_.nowMs() + entry_->intervalMs;
        entry_->active = true;
    }
    void stop() override { entry_->active = false; }
    bool isActive() const override { return entry_->active; }

private:
    std::shared_ptr<Entry> entry_;
    const SteppedBeats& beats_;
};

// A new beat stays inactive until its handle's start() is called.
std::unique_ptr<Beats::Beat> SteppedBeats::beat(std::function<void()> tick) {
    auto entry = std::make_shared<Entry>();
    entry->tick = std::move(tick);
    entries_.push_back(entry);
    return std::make_unique<Handle>(entry, *this);
}

// Repeatedly ticks the earliest active beat due by `until`. Ties go to the beat registered first.
// The list is searched afresh each pass, so beats that ticks create, stop or drop are seen at
// once. Example: from 0, with A every 100 and B every 250 (A first), advance(500) ticks A100,
// A200, B250, A300, A400, A500, B500, and now_ ends at 500.
void SteppedBeats::advance(qint64 ms) {
    const qint64 until = now_ + ms;
    for (;;) {
        entries_.erase(
            std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->gone; }),
            entries_.end());
        std::shared_ptr<Entry> due;
        for (const auto& e : entries_) {
            if (e->active && e->next <= until && (!due || e->next < due->next))
                due = e;
        }
        if (!due)
            break;
        // Set before the tick, so nowMs() inside a tick returns that tick's scheduled time.
        now_ = due->next;
        // Advanced before the tick runs, so a tick that calls start() or stop() on its own beat
        // keeps the state it set.
        due->next += due->intervalMs;
        due->tick();
    }
    now_ = until;
}

// The config holds a loopback listener on `port`, no persistence between restarts, then the
// caller's further lines. The broker starts at once.
MqttBroker::MqttBroker(quint16 port, const QString& settings)
    : port_(port), process_(std::make_unique<QProcess>()) {
    QFile config(dir_.filePath(QStringLiteral("mosquitto.conf")));
    if (config.open(QIODevice::WriteOnly))
        config.write(QStringLiteral("listener %1 127.0.0.1\npersistence false\n%2")
                         .arg(port)
                         .arg(settings)
                         .toUtf8());
    config.close();
    start();
}

MqttBroker::~MqttBroker() {
    stop();
}

// Waits up to 5 s for the process to start, then up to 5 s more for a TCP connection on the port
// to succeed. Neither wait's outcome is returned.
void MqttBroker::start() {
    process_->start(QStringLiteral("mosquitto"),
                    {QStringLiteral("-c"), dir_.filePath(QStringLiteral("mosquitto.conf"))});
    process_->waitForStarted(5000);
    ServeUntil(
        [this] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port_);
            return probe.waitForConnected(200);
        },
        5000);
}

// Stops the broker with terminate and waits up to 5 s; a broker that does not end is never killed.
void MqttBroker::stop() {
    process_->terminate();
    process_->waitForFinished(5000);
}

// out writes to a duplicate of the temporary file's descriptor, so closing out leaves the
// QTemporaryFile's own handle open for said(). Text buffered in out appears in said() only once
// the stream has been flushed.
StationOutput::StationOutput() {
    if (file.open())
        out = ::fdopen(::dup(file.handle()), "w");
}

StationOutput::~StationOutput() {
    if (out)
        std::fclose(out);
    std::fclose(quiet);
}

// Reads from the start, so each call returns everything written so far, not only what is new.
QString StationOutput::said() {
    file.seek(0);
    return QString::fromUtf8(file.readAll());
}

// Port 0 lets the system choose. The probe closes on return, so another process can take the port
// before the test uses it. If listening fails, 0 is returned.
quint16 FreeLocalPort() {
    QTcpServer probe;
    probe.listen(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.serverPort();
}

// Standard error is merged into the output. A program still running at the deadline is killed and
// given 2 s more. One that never starts cannot be waited for, so its `said` reads "not ended
// within N ms". Example: `wellix --version` exiting with 1 and printing nothing gives "wellix
// --version: exit code 1".
bool RunWithin(const QString& program, const QStringList& args, int deadlineMs, QString* said) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    const bool ended = process.waitForFinished(deadlineMs);
    if (!ended) {
        process.kill();
        process.waitForFinished(2000);
    }
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    const bool ok = ended && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0 && process.error() != QProcess::FailedToStart;
    if (said) {
        *said = QStringLiteral("%1 %2: %3%4")
                    .arg(program, args.join(u' '),
                         ended ? QStringLiteral("exit code %1").arg(process.exitCode())
                               : QStringLiteral("not ended within %1 ms").arg(deadlineMs),
                         output.isEmpty() ? QString() : QStringLiteral(", said: ") + output);
    }
    return ok;
}

// The connection gets its own 2 s limit, apart from deadlineMs. Content-Type and Content-Length
// are sent whenever there is a body and for every method other than GET, so an empty POST carries
// Content-Length: 0. "Connection: close" makes the server end the connection, and that ending is
// what ends the read wait below.
std::pair<int, QByteArray> LocalHttpRequest(quint16 port, const QByteArray& method,
                                            const QByteArray& path, const QByteArray& json,
                                            const QString& from, int deadlineMs) {
    QTcpSocket socket;
    if (!from.isEmpty())
        socket.bind(QHostAddress(from));
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    if (!ServeUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 2000))
        return {0, {}};
    QByteArray request = method + ' ' + path +
                         " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                         "\r\nConnection: close\r\n";
    if (!json.isEmpty() || method != "GET")
        request +=
            "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(json.size()) +
            "\r\n";
    socket.write(request + "\r\n" + json);
    QByteArray data;
    ServeUntil(
        [&] {
            data += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        deadlineMs);
    data += socket.readAll();
    // Without a complete header block, the request counts as unanswered. The body is returned as
    // received, with no chunked decoding.
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return {0, {}};
    // "HTTP/1.1 200 OK"
    return {data.mid(9, 3).toInt(), data.mid(end + 4)};
}

// The status is dropped, so an error page's body comes back just as a success's does.
QByteArray LocalHttpGet(quint16 port, const QByteArray& path) {
    return LocalHttpRequest(port, "GET", path).second;
}

// At most 75 tries with a 200 ms wait after each, about 15 s plus request time. An empty object
// (no answer, or a body that is not a JSON object) is never passed to `wanted`, but it is still
// stored in `last`.
bool SnapshotUntil(quint16 port, const std::function<bool(const QJsonObject&)>& wanted,
                   QJsonObject* last) {
    for (int i = 0; i < 75; ++i) {
        const QJsonObject band = QJsonDocument::fromJson(LocalHttpGet(port, "/api/band")).object();
        if (last)
            *last = band;
        if (!band.isEmpty() && wanted(band))
            return true;
        QTest::qWait(200);
    }
    return false;
}

// Listens on 127.0.0.N at a port the system picks. For each incoming phone connection, a station
// socket is made as the phone's child, so it is deleted along with the phone.
LoopbackRelay::LoopbackRelay(int n, quint16 stationPort)
    : address_(QStringLiteral("127.0.0.%1").arg(n)), server_(std::make_unique<QTcpServer>()) {
    const QHostAddress own(address_);
    server_->listen(own, 0);
    QObject::connect(
        server_.get(), &QTcpServer::newConnection, server_.get(), [this, own, stationPort] {
            while (QTcpSocket* phone = server_->nextPendingConnection()) {
                auto* station = new QTcpSocket(phone);
                // From the phone's own address, as the station would see a phone at the field.
                station->bind(own);
                station->connectToHost(QHostAddress(QHostAddress::LocalHost), stationPort);
                // What one side sent goes to the other once that is connected.
                const auto pass = [](QTcpSocket* from, QTcpSocket* to) {
                    // Bytes that arrive before the station connects stay in the phone's buffer;
                    // the `connected` handler sends them once the link is up.
                    if (from->isOpen() && to->state() == QAbstractSocket::ConnectedState)
                        to->write(from->readAll());
                };
                QObject::connect(phone, &QTcpSocket::readyRead, station,
                                 [=] { pass(phone, station); });
                QObject::connect(station, &QTcpSocket::connected, phone,
                                 [=] { pass(phone, station); });
                QObject::connect(station, &QTcpSocket::readyRead, phone,
                                 [=] { pass(station, phone); });
                // Either side ending ends the other, after what is still on its way.
                QObject::connect(station, &QTcpSocket::disconnected, phone, [=] {
                    pass(station, phone);
                    phone->disconnectFromHost();
                });
                // A station error, such as a refused connection, closes the phone's side.
                QObject::connect(station, &QTcpSocket::errorOccurred, phone, [phone] {
                    if (phone->state() == QAbstractSocket::ConnectedState)
                        phone->disconnectFromHost();
                });
                QObject::connect(phone, &QTcpSocket::disconnected, station, [=] {
                    pass(phone, station);
                    station->disconnectFromHost();
                    // Deleting the phone also deletes its child station socket.
                    phone->deleteLater();
                });
            }
        });
}

LoopbackRelay::~LoopbackRelay() = default;

bool LoopbackRelay::isListening() const {
    return server_->isListening();
}

QString LoopbackRelay::url() const {
    // Uses the port the system actually chose in listen().
    return QStringLiteral("http://%1:%2/").arg(address_).arg(server_->serverPort());
}

// The first entry whose "channel" equals `number`. A snapshot without a "channels" array gives an
// empty object.
QJsonObject SnapshotChannel(const QJsonObject& band, int number) {
    for (const QJsonValue& c : band.value(QStringLiteral("channels")).toArray()) {
        if (c.toObject().value(QStringLiteral("channel")).toInt() == number)
            return c.toObject();
    }
    return {};
}
