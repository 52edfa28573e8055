// SPDX-License-Identifier: GPL-3.0-or-later
// wellix-sim: a stand-in for the scanning receiver. It opens a pseudo-terminal (or a given
// device), greets with "<", and steps through the slots of a band as "S:"/"T:" lines at the
// pace of a 4800-baud line, with busy channels, band changes and pauses on request.

#include "apps/wellix-sim/iqmode.h"
#include "apps/wellix-sim/linesource.h"
#include "apps/wellix-sim/simoptions.h"

#include <QCoreApplication>
#include <QFile>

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
#include <variant>

namespace {

// Set by the signal handlers and by the "quit" command. The main loop and sleepUntil test it
// between steps, and the rtl_tcp server is handed the same flag.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) {
    g_stop = 1;
}

// Uses the monotonic clock so that the pacing ignores changes to the wall clock. For example, 12 s
// and 500000000 ns give 12.5.
double nowSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Sleeps until an absolute monotonic time, so the time each loop pass takes does not add up over
// many lines. For example, t = 12.25 gives tv_sec 12 and tv_nsec 250000000. A signal makes the
// sleep return EINTR; the sleep then resumes unless g_stop is set. A t already past returns at
// once.
void sleepUntil(double t) {
    timespec ts{};
    ts.tv_sec = time_t(t);
    ts.tv_nsec = long((t - double(ts.tv_sec)) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR && !g_stop) {
    }
}

// One character on a 4800-baud 8N1 line: start bit, eight data bits, stop bit.
constexpr double kSecondsPerChar = 10.0 / 4800.0;

// Runs one serial session. openDevice must come first, and run() calls it. Each pass of run()
// drains replies, takes stdin commands and sends one paced step: a greeting, garbage, a file line
// or a generated line. The commands and the loop share source_ and pausedUntil_.
class Simulator {
public:
    // o_ is declared before source_, so it is already moved in when source_ is built from it. The
    // wide transmitters go to the source afterwards, one call each.
    explicit Simulator(SimOptions options)
        : o_(std::move(options)), source_(o_.band, o_.busy, o_.noise, o_.intermod) {
        for (auto wide = o_.wide.cbegin(); wide != o_.wide.cend(); ++wide)
            source_.setWide(wide.key(), wide.value());
    }

    int run();

private:
    bool openDevice();
    void sendRaw(const QByteArray& bytes);
    void sendLine(const QByteArray& line);
    bool readReply();
    void handleCommand(const QString& command);
    bool nextFileLine(QByteArray& line);

    SimOptions o_;
    LineSource source_;
    // Either the pseudo-terminal's master side or the given device, opened non-blocking. Every
    // read and write goes through it.
    int fd_ = -1;
    // Stays -1 when a device was given, and then nothing extra is closed at the end.
    int slaveKeeper_ = -1;
    FILE* log_ = nullptr;
    QFile lines_;
    // Set by the first '=' received and never cleared. This ends the repeated greetings.
    bool replied_ = false;
    // A monotonic time in seconds; while now is before it, nothing is sent. It is set by "pause"
    // and by the pauseEvery schedule.
    double pausedUntil_ = 0;
};

// Returns false after printing the reason. On success, the path the monitor must open is written
// to stdout. For a pseudo-terminal this is the only place the generated name appears.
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
    // The raw 4800-baud settings go on the slave when this process holds it, otherwise on the
    // given device. Raw mode passes every byte unchanged, with no echo or line editing. If
    // tcgetattr fails, for example on something that is not a terminal, the settings are skipped
    // without a message.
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

// EAGAIN (the output is full) and EIO are dropped without a message. The byte count is not
// checked, so the rest of a partial write is lost too.
void Simulator::sendRaw(const QByteArray& bytes) {
    // A receiver does not wait for anybody: what the line cannot take now is lost.
    if (::write(fd_, bytes.constData(), size_t(bytes.size())) < 0 && errno != EAGAIN &&
        errno != EIO) {
        std::fprintf(stderr, "wellix-sim: Schreiben fehlgeschlagen: %s\n", std::strerror(errno));
    }
}

// CRLF is added only on the line. The log gets the bare line with a local wall-clock time to the
// millisecond, for example ".250" for 250000000 ns, and is flushed after each line so it can be
// followed live.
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

// Reads until read returns 0 or -1; on the non-blocking descriptor, -1 with EAGAIN means nothing
// is left. Only whether any byte was '=' counts. run() calls this on every pass, even after the
// reply, so the monitor's input never piles up.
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

// Returns false when no file is open. At the end of the file it closes the file, so later calls
// fail at once. Trailing CR and LF are stripped, because sendLine adds its own.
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

// The verb is matched without regard to case, but arguments are not. A known verb with the wrong
// word count ends in the unknown-command message. Numbers that do not parse become 0. "band 40"
// picks 40 MHz; any other word picks 35 MHz.
void Simulator::handleCommand(const QString& command) {
    const QStringList words = command.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    const QString verb = words[0].toLower();
    if (verb == u"band" && words.size() == 2) {
        source_.setBand(words[1] == u"40" ? Band::Mhz40 : Band::Mhz35);
    } else if (verb == u"busy" && words.size() == 3) {
        source_.setBusy(words[1].toInt(), words[2].toInt());
    } else if (verb == u"wide" && words.size() == 3) {
        source_.setWide(words[1].toInt(), words[2].toInt());
    } else if (verb == u"quiet" && words.size() == 2) {
        source_.setQuiet(words[1].toInt());
    } else if (verb == u"intermod" && words.size() == 2) {
        source_.setIntermod(words[1].toInt());
    } else if (verb == u"pause" && words.size() == 2) {
        // The pause counts from when the command is read. A later pause or the pauseEvery schedule
        // overwrites it.
        pausedUntil_ = nowSeconds() + words[1].toDouble();
    } else if (verb == u"line") {
        // The text after the first space of the raw, unsimplified command is sent as it is. For
        // example, "line S:12" sends "S:12".
        sendLine(command.section(u' ', 1).toLatin1());
    } else if (verb == u"garbage" && words.size() == 2) {
        // Any word other than "on" switches garbage off.
        o_.garbage = words[1] == u"on";
    } else if (verb == u"greet") {
        sendRaw("<");
    } else if (verb == u"quit") {
        g_stop = 1;
    } else {
        std::fprintf(stderr, "wellix-sim: unbekannter Befehl: %s\n", qPrintable(command));
    }
}

// The device, log and lines file are opened in this order; any failure returns 1, and a normal end
// returns 0. A lines file named "-" means stdin.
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

    // All times are absolute monotonic seconds. A 0 in nextSwitch or nextPause means that schedule
    // is off.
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
        // Until the first reply, the result of readReply sets replied_. After that, it is called
        // only to drain input.
        if (!replied_ && readReply())
            replied_ = true;
        else if (replied_)
            readReply();

        // The zero poll timeout never delays the pacing. POLLHUP also leads to a read, which
        // returns 0 at end of input and stops command reading for good. Only complete lines are
        // handled; a partial line waits in commandBuffer.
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
        // While waiting for the reply, the loop only greets, checking every 20 ms. next is reset
        // each time, so line pacing starts fresh once the reply comes and does not burst to catch
        // up.
        if (o_.greetUntilReply && !replied_) {
            sleepUntil(now + 0.02);
            next = nowSeconds();
            continue;
        }

        // The next switch is added to the old due time rather than to now, so the schedule stays
        // fixed. For example, with every 60 s the switches fall at 60, 120 and 180.
        if (nextSwitch > 0 && now >= nextSwitch) {
            source_.setBand(source_.band() == Band::Mhz40 ? Band::Mhz35 : Band::Mhz40);
            nextSwitch += o_.switchBandEvery;
        }
        // The next pause is counted from the end of this one. For example, with pauseEvery 30 and
        // pauseFor 5, the pauses fall at 30–35, then 65–70.
        if (nextPause > 0 && now >= nextPause) {
            pausedUntil_ = now + o_.pauseFor;
            nextPause = pausedUntil_ + o_.pauseEvery;
        }
        // Sleeps in steps of at most 50 ms, so stop signals, commands and the duration limit are
        // still seen during a long pause.
        if (now < pausedUntil_) {
            sleepUntil(std::min(pausedUntil_, now + 0.05));
            next = nowSeconds();
            continue;
        }

        if (o_.garbage) {
            // Random bytes at the line's full rate, in chunks of a line's length.
            const QByteArray chunk = source_.garbage(9);
            sendRaw(chunk);
            // Nine bytes take 9 × 10/4800 = 18.75 ms. A lag of more than a second drops the
            // backlog, as with lines.
            next += chunk.size() * kSecondsPerChar;
            if (next < now - 1.0)
                next = now;
            sleepUntil(next);
            continue;
        }

        QByteArray line;
        // Once a lines file was named, only its lines are sent. When it is exhausted and closed,
        // the loop idles in 50 ms steps and never falls back to the generator.
        if (lines_.isOpen() || !o_.linesFile.isEmpty()) {
            if (!nextFileLine(line)) {
                sleepUntil(now + 0.05);
                next = nowSeconds();
                continue;
            }
        } else {
            line = source_.nextLine();
        }
        sendLine(line);
        // The extra 2 are for CRLF. For example, a 20-character line takes 22 × 10/4800 ≈ 45.8 ms.
        // next advances from its own last value, so the loop's working time does not slow the
        // rate.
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

}  // namespace

// The options are parsed before QCoreApplication exists, so help, version and wrong options exit
// without it. SIGPIPE is ignored, so writing to a closed peer returns an error instead of ending
// the process. An IQ file takes precedence over rtl_tcp, which takes precedence over the serial
// simulator.
int main(int argc, char* argv[]) {
    std::variant<SimOptions, CommandLineExit> parsed = ParseSimOptions(ArgumentsOf(argc, argv));
    if (const auto* exit = std::get_if<CommandLineExit>(&parsed))
        return FinishWithMessage(*exit);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("wellix-sim"));
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGHUP, onSignal);
    std::signal(SIGPIPE, SIG_IGN);
    const SimOptions& options = std::get<SimOptions>(parsed);
    if (!options.iqFile.isEmpty())
        return RunIqFile(options);
    if (options.rtlTcpPort >= 0)
        return RunRtlTcpServer(options, g_stop);
    // parsed is moved into the simulator. The options reference above is not used after this.
    return Simulator(std::get<SimOptions>(std::move(parsed))).run();
}
