// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/beats.h"
#include "common/beeper.h"
#include "common/clock.h"

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>

#include <functional>
#include <memory>
#include <vector>

class QTcpServer;

// A user home of its own for one test: XDG_CONFIG_HOME and XDG_RUNTIME_DIR point into a
// temporary folder, so settings files are real INI files that vanish afterwards and no lock
// of a program running on the machine gets in the way.
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString configHome() const { return dir_.path() + QStringLiteral("/config"); }
    QString dataHome() const { return dir_.path() + QStringLiteral("/data"); }
    QString path() const { return dir_.path(); }
    // Writes an INI file for a program (e.g. "Wellix") with the given text.
    void writeIni(const QString& app, const QByteArray& text) const;
    QString iniPath(const QString& app) const;

private:
    QTemporaryDir dir_;
    QByteArray oldConfigHome_;
    QByteArray oldDataHome_;
    QByteArray oldRuntimeDir_;
};

// A real pseudo-terminal pair: the test holds the master, the code under test opens the
// device path like any serial port.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    bool isValid() const { return master_ >= 0; }
    QString devicePath() const { return path_; }
    void write(const QByteArray& bytes);
    // Everything the other side wrote so far (non-blocking).
    QByteArray readAvailable();

private:
    int master_ = -1;
    int keeper_ = -1;
    QString path_;
};

// A clock the test moves by hand.
class FakeClock : public Clock {
public:
    double monotonicSeconds() const override { return seconds; }
    QTime timeOfDay() const override { return time; }
    QDate today() const override { return day; }

    double seconds = 1000.0;
    QTime time = QTime(12, 34, 56);
    QDate day = QDate(2026, 6, 13);
};

// Time stepped by hand for what counts milliseconds and beats: nothing happens until the test
// moves time on, and then every beat ticks as often as it falls due on the way, in order.
class SteppedBeats : public Beats {
public:
    qint64 nowMs() const override { return now_; }
    std::unique_ptr<Beat> beat(std::function<void()> tick) override;
    void advance(qint64 ms);

private:
    struct Entry {
        std::function<void()> tick;
        int intervalMs = 0;
        qint64 next = 0;
        bool active = false;
        bool gone = false;
    };
    class Handle;
    std::vector<std::shared_ptr<Entry>> entries_;
    qint64 now_ = 0;
};

// Counts beeps instead of sounding them.
class CountingBeeper : public Beeper {
public:
    void beep() override { ++count; }
    int count = 0;
};

// The receiver simulator, started as a process; its first output line is the device path.
class Simulator {
public:
    explicit Simulator(const QStringList& args);
    ~Simulator();
    bool isRunning() const;
    QString devicePath() const { return device_; }
    // Waits until the simulator prints the given text on its output.
    bool waitForOutput(const QString& text, int timeoutMs);
    void command(const QByteArray& line);

private:
    std::unique_ptr<QProcess> process_;
    QString device_;
    QString output_;
};

// A phone of its own on loopback: listens on 127.0.0.N and passes every connection on to a
// station on 127.0.0.1, from 127.0.0.N, byte for byte. At the field each phone has an address of
// its own, and the station's limits count per address; browsers on one machine would otherwise
// all come from 127.0.0.1 and share one phone's share. The station must accept the name
// "127.0.0.N" ([Web] Hosts=).
class LoopbackRelay {
public:
    LoopbackRelay(int n, quint16 stationPort);
    ~LoopbackRelay();
    bool isListening() const;
    QString address() const { return address_; }
    // The page's address through the relay ("http://127.0.0.N:PORT/").
    QString url() const;

private:
    QString address_;
    std::unique_ptr<QTcpServer> server_;
};

// Folder of the built programs (build/bin).
QString BinDir();

// Waits, serving events, until the condition holds or the deadline passes.
bool ServeUntil(const std::function<bool()>& done, int deadlineMs);

// Runs a program to its end, or kills it at the deadline; the test's own events wait meanwhile
// (its windows keep still, as they would while a person types). False when it failed or had
// to be killed, with what it said and why in `said`.
bool RunWithin(const QString& program, const QStringList& args, int deadlineMs,
               QString* said = nullptr);

// A Mosquitto broker of the test's own on a loopback port, nothing kept across its restarts.
class MqttBroker {
public:
    // `settings`: the listener's further lines (TLS, passwords, ACL); by default anonymous.
    explicit MqttBroker(quint16 port,
                        const QString& settings = QStringLiteral("allow_anonymous true\n"));
    ~MqttBroker();
    // Started (again), and waited for until it accepts connections.
    void start();
    void stop();

private:
    quint16 port_;
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
};

// What a station in this process says on standard output (`out`), read back; its standard
// error goes to `quiet`, dropped.
struct StationOutput {
    QTemporaryFile file;
    std::FILE* out = nullptr;
    std::FILE* quiet = std::fopen("/dev/null", "w");
    StationOutput();
    ~StationOutput();
    QString said();
};

// A TCP port on 127.0.0.1 that is free at this moment.
quint16 FreeLocalPort();

// One GET on 127.0.0.1; the body, or empty when nothing complete came within two seconds.
QByteArray LocalHttpGet(quint16 port, const QByteArray& path);
// One request with a JSON body on 127.0.0.1, from the loopback address `from` when given (a
// phone of its own): the answer's status (0: none within the deadline) and its body.
std::pair<int, QByteArray> LocalHttpRequest(quint16 port, const QByteArray& method,
                                            const QByteArray& path, const QByteArray& json = {},
                                            const QString& from = {}, int deadlineMs = 2000);

// A running Wellix's band snapshot (/api/band), polled every 200 ms (at most 75 requests)
// until `wanted` holds; the last one read goes to `last`.
bool SnapshotUntil(quint16 port, const std::function<bool(const QJsonObject&)>& wanted,
                   QJsonObject* last = nullptr);
// A channel's entry in a snapshot (empty when the band has no such channel).
QJsonObject SnapshotChannel(const QJsonObject& band, int number);
