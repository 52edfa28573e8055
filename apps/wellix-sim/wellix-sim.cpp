// SPDX-License-Identifier: GPL-3.0-or-later
// wellix-sim: a stand-in for the scanning receiver. It opens a pseudo-terminal (or a given
// device), greets with "<", and steps through the slots of a band as "S:"/"T:" lines at the
// pace of a 4800-baud line, with busy channels, band changes and pauses on request.

#include "common/channelplan.h"
#include "common/chartstate.h"

#include "common/programcommandline.h"
#include "common/receiverframe.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QTextStream>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <variant>

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) {
    g_stop = 1;
}

double nowSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void sleepUntil(double t) {
    timespec ts{};
    ts.tv_sec = time_t(t);
    ts.tv_nsec = long((t - double(ts.tv_sec)) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR && !g_stop) {
    }
}

// One character on a 4800-baud 8N1 line: start bit, eight data bits, stop bit.
constexpr double kSecondsPerChar = 10.0 / 4800.0;

struct Options {
    QString device;
    bool greetUntilReply = true;
    int band = Band::Mhz35;
    QMap<int, int> busy;  // channel number -> level as sent
    int noise = 3;
    double switchBandEvery = 0;
    double pauseEvery = 0;
    double pauseFor = 0;
    QString linesFile;
    double duration = 0;
    QString logFile;
    bool commands = false;
    double powerOnAfter = 0;
    bool garbage = false;
};

class Simulator {
public:
    explicit Simulator(Options options) : o_(std::move(options)) {}

    int run();

private:
    bool openDevice();
    void sendRaw(const QByteArray& bytes);
    void sendLine(const QByteArray& line);
    bool readReply();
    void handleCommand(const QString& command);
    QByteArray nextStepLine();
    bool nextFileLine(QByteArray& line);

    Options o_;
    int fd_ = -1;
    int slaveKeeper_ = -1;
    FILE* log_ = nullptr;
    QFile lines_;
    bool replied_ = false;
    int stepIndex_ = 0;
    double pausedUntil_ = 0;
    unsigned noiseState_ = 12345;
};

bool Simulator::openDevice() {
    if (!o_.device.isEmpty()) {
        fd_ = ::open(o_.device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0) {
            std::fprintf(stderr, "wellix-sim: %s kann nicht geöffnet werden: %s\n",
                         qPrintable(o_.device), std::strerror(errno));
            return false;
        }
    } else {
        fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0) {
            std::fprintf(stderr, "wellix-sim: kein Pseudo-Terminal: %s\n", std::strerror(errno));
            return false;
        }
        o_.device = QString::fromLocal8Bit(ptsname(fd_));
        // Holding the other end open keeps the terminal alive while the monitor closes and
        // reopens it; it is never read, so the monitor gets every byte.
        slaveKeeper_ = ::open(ptsname(fd_), O_RDWR | O_NOCTTY);
    }
    const int termFd = slaveKeeper_ >= 0 ? slaveKeeper_ : fd_;
    termios tio{};
    if (tcgetattr(termFd, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetispeed(&tio, B4800);
        cfsetospeed(&tio, B4800);
        tcsetattr(termFd, TCSANOW, &tio);
    }
    std::printf("%s\n", qPrintable(o_.device));
    std::fflush(stdout);
    return true;
}

void Simulator::sendRaw(const QByteArray& bytes) {
    // A receiver does not wait for anybody: what the line cannot take now is lost.
    if (::write(fd_, bytes.constData(), size_t(bytes.size())) < 0 && errno != EAGAIN &&
        errno != EIO) {
        std::fprintf(stderr, "wellix-sim: Schreiben fehlgeschlagen: %s\n", std::strerror(errno));
    }
}

void Simulator::sendLine(const QByteArray& line) {
    sendRaw(line + "\r\n");
    if (log_) {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        tm local{};
        localtime_r(&ts.tv_sec, &local);
        std::fprintf(log_, "%02d:%02d:%02d.%03ld %s\n", local.tm_hour, local.tm_min, local.tm_sec,
                     ts.tv_nsec / 1000000, line.constData());
        std::fflush(log_);
    }
}

bool Simulator::readReply() {
    char buffer[256];
    bool reply = false;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        if (std::memchr(buffer, '=', size_t(n)))
            reply = true;
    }
    if (reply) {
        std::printf("reply received\n");
        std::fflush(stdout);
    }
    return reply;
}

QByteArray Simulator::nextStepLine() {
    // 35 MHz: its slots as raw positions. 40 MHz: every raw position that carries a channel.
    static const QVector<int> raw35 = [] {
        QVector<int> v;
        for (int slot = ChannelPlan::firstSlot(Band::Mhz35);
             slot <= ChannelPlan::lastSlot(Band::Mhz35); ++slot)
            v << slot;
        return v;
    }();
    static const QVector<int> raw40 = [] {
        QVector<int> v;
        for (int raw = 0; raw <= ChannelPlan::kMaxRawSlot; ++raw)
            if (ChannelPlan::slotOfRaw40(raw) != ChannelPlan::kDiscardSlot40)
                v << raw;
        return v;
    }();
    const QVector<int>& raws = o_.band == Band::Mhz40 ? raw40 : raw35;
    const int raw = raws[stepIndex_ % raws.size()];
    stepIndex_ = (stepIndex_ + 1) % raws.size();
    const int slot = o_.band == Band::Mhz40 ? ChannelPlan::slotOfRaw40(raw) : raw;
    const int channel = ChannelPlan::channelOfSlot(o_.band, slot).value_or(0);
    noiseState_ = noiseState_ * 1103515245u + 12345u;
    const int level = o_.busy.value(
        channel, o_.noise > 0 ? int((noiseState_ >> 16) % unsigned(o_.noise + 1)) : 0);
    return ReceiverFrame::Encode(o_.band, raw, level);
}

bool Simulator::nextFileLine(QByteArray& line) {
    if (!lines_.isOpen())
        return false;
    if (lines_.atEnd()) {
        lines_.close();
        return false;
    }
    line = lines_.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return true;
}

void Simulator::handleCommand(const QString& command) {
    const QStringList words = command.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    const QString verb = words[0].toLower();
    if (verb == u"band" && words.size() == 2) {
        o_.band = words[1] == u"40" ? Band::Mhz40 : Band::Mhz35;
        stepIndex_ = 0;
    } else if (verb == u"busy" && words.size() == 3) {
        o_.busy[words[1].toInt()] = words[2].toInt();
    } else if (verb == u"quiet" && words.size() == 2) {
        o_.busy.remove(words[1].toInt());
    } else if (verb == u"pause" && words.size() == 2) {
        pausedUntil_ = nowSeconds() + words[1].toDouble();
    } else if (verb == u"line") {
        sendLine(command.section(u' ', 1).toLatin1());
    } else if (verb == u"garbage" && words.size() == 2) {
        o_.garbage = words[1] == u"on";
    } else if (verb == u"greet") {
        sendRaw("<");
    } else if (verb == u"quit") {
        g_stop = 1;
    } else {
        std::fprintf(stderr, "wellix-sim: unbekannter Befehl: %s\n", qPrintable(command));
    }
}

int Simulator::run() {
    if (!openDevice())
        return 1;
    if (!o_.logFile.isEmpty()) {
        log_ = std::fopen(o_.logFile.toLocal8Bit().constData(), "w");
        if (!log_) {
            std::fprintf(stderr, "wellix-sim: %s kann nicht geschrieben werden\n",
                         qPrintable(o_.logFile));
            return 1;
        }
    }
    if (!o_.linesFile.isEmpty()) {
        const bool ok = o_.linesFile == u"-"
                            ? lines_.open(stdin, QIODevice::ReadOnly)
                            : (lines_.setFileName(o_.linesFile), lines_.open(QIODevice::ReadOnly));
        if (!ok) {
            std::fprintf(stderr, "wellix-sim: %s kann nicht gelesen werden\n",
                         qPrintable(o_.linesFile));
            return 1;
        }
    }

    // Switched on later: nothing is sent until then, as with the battery still off.
    if (o_.powerOnAfter > 0)
        sleepUntil(nowSeconds() + o_.powerOnAfter);

    const double start = nowSeconds();
    double next = start;
    double nextGreeting = start;
    double nextSwitch = o_.switchBandEvery > 0 ? start + o_.switchBandEvery : 0;
    double nextPause = o_.pauseEvery > 0 ? start + o_.pauseEvery : 0;
    bool greeted = false;
    QByteArray commandBuffer;

    while (!g_stop) {
        const double now = nowSeconds();
        if (o_.duration > 0 && now - start >= o_.duration)
            break;
        if (!replied_ && readReply())
            replied_ = true;
        else if (replied_)
            readReply();

        if (o_.commands) {
            pollfd pfd{STDIN_FILENO, POLLIN, 0};
            if (poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLIN | POLLHUP))) {
                char buffer[512];
                const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                if (n <= 0)
                    o_.commands = false;
                else
                    commandBuffer.append(buffer, int(n));
                int eol;
                while ((eol = commandBuffer.indexOf('\n')) >= 0) {
                    handleCommand(QString::fromLocal8Bit(commandBuffer.left(eol)));
                    commandBuffer.remove(0, eol + 1);
                }
            }
        }

        // Greeting: once at power-on, or every second until the monitor answers.
        if (!greeted || (o_.greetUntilReply && !replied_ && now >= nextGreeting)) {
            sendRaw("<");
            greeted = true;
            nextGreeting = now + 1.0;
        }
        if (o_.greetUntilReply && !replied_) {
            sleepUntil(now + 0.02);
            next = nowSeconds();
            continue;
        }

        if (nextSwitch > 0 && now >= nextSwitch) {
            o_.band = o_.band == Band::Mhz40 ? Band::Mhz35 : Band::Mhz40;
            stepIndex_ = 0;
            nextSwitch += o_.switchBandEvery;
        }
        if (nextPause > 0 && now >= nextPause) {
            pausedUntil_ = now + o_.pauseFor;
            nextPause = pausedUntil_ + o_.pauseEvery;
        }
        if (now < pausedUntil_) {
            sleepUntil(std::min(pausedUntil_, now + 0.05));
            next = nowSeconds();
            continue;
        }

        if (o_.garbage) {
            // Random bytes at the line's full rate, in chunks of a line's length.
            QByteArray chunk(9, '\0');
            for (char& c : chunk) {
                noiseState_ = noiseState_ * 1103515245u + 12345u;
                c = char(noiseState_ >> 16);
            }
            sendRaw(chunk);
            next += chunk.size() * kSecondsPerChar;
            if (next < now - 1.0)
                next = now;
            sleepUntil(next);
            continue;
        }

        QByteArray line;
        if (lines_.isOpen() || !o_.linesFile.isEmpty()) {
            if (!nextFileLine(line)) {
                sleepUntil(now + 0.05);
                next = nowSeconds();
                continue;
            }
        } else {
            line = nextStepLine();
        }
        sendLine(line);
        next += (line.size() + 2) * kSecondsPerChar;
        if (next < now - 1.0)
            next = now;  // never try to catch up a long stall in one burst
        sleepUntil(next);
    }

    if (log_)
        std::fclose(log_);
    if (slaveKeeper_ >= 0)
        ::close(slaveKeeper_);
    ::close(fd_);
    return 0;
}

bool parseBusy(const QString& text, QMap<int, int>& busy) {
    for (const QString& item : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList pair = item.split(u'=');
        bool okChannel = false, okLevel = false;
        const int channel = pair.value(0).trimmed().toInt(&okChannel);
        const int level = pair.value(1).trimmed().toInt(&okLevel);
        if (pair.size() != 2 || !okChannel || !okLevel || level < 0 || level > 255)
            return false;
        busy[channel] = level;
    }
    return true;
}

// The simulator's options, read before any application object: what to simulate, or the exit
// for help, version and wrong options.
std::variant<Options, CommandLineExit> ParseOptions(const QStringList& arguments) {
    ProgramCommandLine commandLine(
        "wellix-sim",
        QStringLiteral(
            "Simuliert den Scan-Empfänger für Wellix. Ohne --device öffnet es ein neues\n"
            "Pseudo-Terminal und gibt dessen Pfad als erste Zeile aus: in Wellix.ini eine\n"
            "Schnittstelle darauf zeigen lassen ([Ports] Com1=/dev/pts/N). Dann grüßt es mit "
            "\"<\"\n"
            "und sendet eine Zeile je Kanal (\"S:ss ll\" im 35-MHz-Band, \"T:ss ll\" im "
            "40-MHz-Band,\n"
            "Rohplatz und Pegel hexadezimal) im Takt einer 4800-Baud-Leitung.\n"
            "Pegel gehen so hinaus, wie angegeben; Wellix zieht seine Dämpfung ab.\n\n"
            "Befehle auf der Standardeingabe mit --commands, einer je Zeile:\n"
            "  band 35|40, busy KANAL PEGEL, quiet KANAL, pause SEKUNDEN,\n"
            "  line TEXT (TEXT als eine Zeile senden), greet (\"<\" senden),\n"
            "  garbage on|off (Zufallsbytes statt Zeilen), quit"));
    QCommandLineParser& parser = commandLine.parser();
    const QCommandLineOption deviceOpt(
        QStringLiteral("device"),
        QStringLiteral("An dieses Gerät schreiben statt an ein neues Pseudo-Terminal."),
        QStringLiteral("GERÄT"));
    const QCommandLineOption greetingOpt(
        QStringLiteral("greeting"),
        QStringLiteral(
            "'until-reply' (Standard): jede Sekunde \"<\" senden, bis \"=\" kommt, dann "
            "Zeilen senden; 'once': \"<\" einmal beim Einschalten senden und sofort beginnen."),
        QStringLiteral("ART"), QStringLiteral("until-reply"));
    const QCommandLineOption bandOpt(QStringLiteral("band"),
                                     QStringLiteral("Band zu Beginn: 35 (Standard) oder 40."),
                                     QStringLiteral("35|40"), QStringLiteral("35"));
    const QCommandLineOption busyOpt(
        QStringLiteral("busy"),
        QStringLiteral("Belegte Kanäle mit ihren Pegeln (0..255), z. B. 61=80,70=50,405=120."),
        QStringLiteral("LISTE"));
    const QCommandLineOption noiseOpt(
        QStringLiteral("noise"),
        QStringLiteral("Freie Kanäle bekommen einen Pegel von 0..N (Standard 3)."),
        QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption switchOpt(QStringLiteral("switch-band"),
                                       QStringLiteral("Alle so viele Sekunden das Band wechseln."),
                                       QStringLiteral("SEKUNDEN"));
    const QCommandLineOption pauseEveryOpt(
        QStringLiteral("pause-every"),
        QStringLiteral("Alle so viele Sekunden eine Pause machen ..."), QStringLiteral("SEKUNDEN"));
    const QCommandLineOption pauseForOpt(QStringLiteral("pause-for"),
                                         QStringLiteral("... von so vielen Sekunden (Standard 6)."),
                                         QStringLiteral("SEKUNDEN"), QStringLiteral("6"));
    const QCommandLineOption linesOpt(
        QStringLiteral("lines"),
        QStringLiteral("Die Zeilen dieser Datei senden ('-': Standardeingabe) statt ein Band "
                       "abzutasten."),
        QStringLiteral("DATEI"));
    const QCommandLineOption durationOpt(QStringLiteral("duration"),
                                         QStringLiteral("Nach so vielen Sekunden enden."),
                                         QStringLiteral("SEKUNDEN"));
    const QCommandLineOption logOpt(
        QStringLiteral("log"),
        QStringLiteral("Jede gesendete Zeile mit ihrer Zeit in diese Datei schreiben."),
        QStringLiteral("DATEI"));
    const QCommandLineOption commandsOpt(QStringLiteral("commands"),
                                         QStringLiteral("Befehle von der Standardeingabe lesen."));
    const QCommandLineOption powerOnOpt(
        QStringLiteral("power-on-after"),
        QStringLiteral("So viele Sekunden vor dem Gruß schweigen, wie ein Empfänger, dessen Akku "
                       "später angeschlossen wird."),
        QStringLiteral("SEKUNDEN"));
    const QCommandLineOption garbageOpt(
        QStringLiteral("garbage"),
        QStringLiteral("Nach dem Gruß Zufallsbytes mit voller Leitungsrate senden statt Zeilen."));
    parser.addOptions({garbageOpt, powerOnOpt, deviceOpt, greetingOpt, bandOpt, busyOpt, noiseOpt,
                       switchOpt, pauseEveryOpt, pauseForOpt, linesOpt, durationOpt, logOpt,
                       commandsOpt});
    if (const std::optional<CommandLineExit> exit = commandLine.parse(arguments))
        return *exit;

    Options o;
    o.device = parser.value(deviceOpt);
    const QString greeting = parser.value(greetingOpt);
    if (greeting != u"until-reply" && greeting != u"once") {
        return commandLine.usageError(QStringLiteral("--greeting nimmt 'until-reply' oder 'once'"));
    }
    o.greetUntilReply = greeting == u"until-reply";
    const QString band = parser.value(bandOpt);
    if (band != u"35" && band != u"40") {
        return commandLine.usageError(QStringLiteral("--band nimmt 35 oder 40"));
    }
    o.band = band == u"40" ? Band::Mhz40 : Band::Mhz35;
    if (parser.isSet(busyOpt) && !parseBusy(parser.value(busyOpt), o.busy)) {
        return commandLine.usageError(QStringLiteral("--busy nimmt KANAL=PEGEL[,KANAL=PEGEL...]"));
    }
    o.noise = std::clamp(parser.value(noiseOpt).toInt(), 0, 255);
    o.switchBandEvery = parser.value(switchOpt).toDouble();
    o.pauseEvery = parser.value(pauseEveryOpt).toDouble();
    o.pauseFor = parser.value(pauseForOpt).toDouble();
    o.linesFile = parser.value(linesOpt);
    o.duration = parser.value(durationOpt).toDouble();
    o.logFile = parser.value(logOpt);
    o.commands = parser.isSet(commandsOpt);
    o.powerOnAfter = parser.value(powerOnOpt).toDouble();
    o.garbage = parser.isSet(garbageOpt);
    if (o.commands && o.linesFile == u"-") {
        return commandLine.usageError(
            QStringLiteral("--commands und --lines - wollen beide die Standardeingabe"));
    }
    return o;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::variant<Options, CommandLineExit> parsed = ParseOptions(ArgumentsOf(argc, argv));
    if (const auto* exit = std::get_if<CommandLineExit>(&parsed))
        return FinishWithMessage(*exit);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("wellix-sim"));
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGHUP, onSignal);
    std::signal(SIGPIPE, SIG_IGN);
    return Simulator(std::get<Options>(std::move(parsed))).run();
}
