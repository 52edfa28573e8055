// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/wellix-sim/iqmode.h"

#include "sdr/iqsynth.h"
#include "sdr/rtltcpsource.h"
#include "sdr/sdrbands.h"

#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Samples generated at once: 8 ms at 2.048 MS/s.
constexpr size_t kChunk = 16384;
// What the server says of its tuner: an R820T with its 29 gains.
constexpr std::uint32_t kTunerR820T = 5;
constexpr std::uint32_t kGainCount = 29;

// Builds the synthesizer's settings from the options: the centre is the band's default centre
// frequency and the offset is the --iq-ppm value. Every other field keeps its SynthSettings
// default, including rateHz, which RunIqFile and Serve read back as their sample rate.
SynthSettings SettingsOf(const SimOptions& o) {
    SynthSettings s;
    s.centreHz = SdrBands::defaultCentreHz(o.band);
    s.ppm = o.iqPpm;
    return s;
}

// Prints one number with its format and flushes at once, so a program reading standard output
// through a pipe sees each report as it happens rather than when the buffer fills.
void Said(const char* format, long long value) {
    std::printf(format, value);
    std::fflush(stdout);
}

// What the standard input asks while the server runs: "carriers LIST" (as --carriers; empty:
// none) changes the band's transmitters, as a pilot switches his on or off. Said back as
// "rtl_tcp: carriers N" once in force, or "rtl_tcp: carriers refused".
class StdinCommands {
public:
    // Takes whatever standard input has ready and never blocks: poll with a zero timeout returns
    // at once when nothing is waiting, so the serving loop can call this on every pass. A line
    // that has arrived only in part waits in line_ until a later call brings its newline.
    void follow(IqSynth& synth, int band) {
        while (open_) {
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (::poll(&p, 1, 0) != 1)
                return;
            char chunk[256];
            const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
            // A read of 0 is end of input. Once open_ is false, every later call returns before
            // polling.
            if (got <= 0) {
                open_ = false;  // closed, or no input at all: nothing more to follow
                return;
            }
            line_.append(chunk, size_t(got));
            // Each complete line goes to take and is erased with its newline. For example,
            // "carriers 70:30\ncarr" gives one command and leaves "carr" waiting for the rest.
            for (size_t end; (end = line_.find('\n')) != std::string::npos;) {
                take(line_.substr(0, end), synth, band);
                line_.erase(0, end + 1);
            }
            if (line_.size() > 4096)
                line_.clear();  // no command is that long
        }
    }

private:
    // Lines that do not begin with "carriers" get no reply. Spaces after the word are skipped. An
    // empty remainder replaces the transmitters with none; otherwise ParseCarriers checks the list
    // against the band, and a refused list leaves the synthesizer as it was.
    static void take(const std::string& line, IqSynth& synth, int band) {
        const std::string verb = "carriers";
        if (line.compare(0, verb.size(), verb) != 0)
            return;
        const size_t from = line.find_first_not_of(' ', verb.size());
        const std::string list = from == std::string::npos ? std::string() : line.substr(from);
        const std::optional<std::vector<SynthCarrier>> carriers =
            list.empty() ? std::optional(std::vector<SynthCarrier>()) : ParseCarriers(band, list);
        if (!carriers) {
            std::printf("rtl_tcp: carriers refused\n");
            std::fflush(stdout);
            return;
        }
        synth.setCarriers(*carriers);
        Said("rtl_tcp: carriers %lld\n", (long long)carriers->size());
    }

    bool open_ = true;
    std::string line_;
};

// One client of the server: its greeting, then samples at the stick's pace while its commands
// are followed, until it goes or the simulator stops.
void Serve(int client, IqSynth& synth, const SimOptions& o, const volatile std::sig_atomic_t& stop,
           std::chrono::steady_clock::time_point end, StdinCommands& commands) {
    // The greeting begins with the magic "RTL0", followed by the tuner type and the gain count as
    // big-endian 32-bit words. With i = 0 the shift is 24, so the top byte comes first: 29 goes
    // out as 00 00 00 1D.
    std::uint8_t header[RtlTcp::kHeaderSize] = {'R', 'T', 'L', '0'};
    for (int i = 0; i < 4; ++i) {
        header[4 + i] = std::uint8_t(kTunerR820T >> (24 - 8 * i));
        header[8 + i] = std::uint8_t(kGainCount >> (24 - 8 * i));
    }
    // If the greeting does not go out whole, the client is dropped. MSG_NOSIGNAL turns a closed
    // peer into an error return instead of SIGPIPE.
    if (::send(client, header, sizeof header, MSG_NOSIGNAL) != ssize_t(sizeof header))
        return;
    // rate only paces the sending and follows SetSampleRate; the synthesizer's own settings are
    // not changed by it.
    double rate = synth.settings().rateHz;
    std::vector<std::uint8_t> bytes(2 * kChunk);
    std::vector<std::uint8_t> pending;
    const auto started = std::chrono::steady_clock::now();
    long long sent = 0;
    // A duration of 0 or less means this client is served until stop is set or it leaves.
    while (!stop && (o.duration <= 0 || std::chrono::steady_clock::now() < end)) {
        commands.follow(synth, o.band);
        std::uint8_t command[64];
        // With MSG_DONTWAIT, -1 means nothing is waiting and 0 means the client has closed.
        const ssize_t got = ::recv(client, command, sizeof command, MSG_DONTWAIT);
        if (got == 0)
            return;
        if (got > 0)
            pending.insert(pending.end(), command, command + got);
        // A command is one byte followed by a big-endian 32-bit value; a command that has arrived
        // only in part stays in pending until the rest comes. For example, the value bytes 00 00
        // 01 00 give 256.
        while (pending.size() >= size_t(RtlTcp::kCommandSize)) {
            const std::uint32_t value = std::uint32_t(pending[1]) << 24 |
                                        std::uint32_t(pending[2]) << 16 |
                                        std::uint32_t(pending[3]) << 8 | pending[4];
            // The value is read as signed only for ppm, so FF FF FF FF is reported as -1 there and
            // as 4294967295 for any other command.
            Said(pending[0] == RtlTcp::SetFrequency    ? "rtl_tcp: frequency %lld\n"
                 : pending[0] == RtlTcp::SetSampleRate ? "rtl_tcp: sample rate %lld\n"
                 : pending[0] == RtlTcp::SetGainMode   ? "rtl_tcp: gain mode %lld\n"
                 : pending[0] == RtlTcp::SetGain       ? "rtl_tcp: gain %lld\n"
                 : pending[0] == RtlTcp::SetPpm        ? "rtl_tcp: ppm %lld\n"
                                                       : "rtl_tcp: other command %lld\n",
                 pending[0] == RtlTcp::SetPpm ? (long long)std::int32_t(value) : (long long)value);
            // Only frequency and sample rate change what is sent; gain mode, gain and ppm are only
            // reported.
            if (pending[0] == RtlTcp::SetFrequency)
                synth.retune(double(value));
            // A rate of zero is ignored, so the pace keeps moving.
            if (pending[0] == RtlTcp::SetSampleRate && value > 0)
                rate = double(value);
            pending.erase(pending.begin(), pending.begin() + RtlTcp::kCommandSize);
        }
        // The samples due by now, at the rate the client asked for.
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // The samples owed are the elapsed time times the rate, less what has been sent, capped at
        // kChunk so they fit the 2·kChunk bytes. For example, at 2,048,000/s after 0.010 s with
        // 16384 sent, 20480 − 16384 = 4096 are due.
        const long long due = std::min<long long>(kChunk, (long long)(elapsed * rate) - sent);
        // When nothing is owed yet, the loop waits 2 ms instead of spinning, then comes round
        // again to follow commands.
        if (due <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        synth.generateCu8(bytes.data(), size_t(due));
        size_t off = 0;
        // send may take fewer bytes than offered; the rest follow until everything is sent, and
        // the client is dropped if a send fails.
        while (off < size_t(2 * due)) {
            const ssize_t n =
                ::send(client, bytes.data() + off, size_t(2 * due) - off, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            off += size_t(n);
        }
        sent += due;
    }
}

}  // namespace

// Writes seconds·rate samples chunk by chunk, then prints "iq:PATH?centre=HZ" for the caller. Any
// failed write or flush is reported with its reason and returns 1, leaving the file as far as it
// got.
int RunIqFile(const SimOptions& o) {
    QFile file(o.iqFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "wellix-sim: %s: %s\n", qPrintable(o.iqFile),
                     qPrintable(file.errorString()));
        return 1;
    }
    IqSynth synth(SettingsOf(o), o.carriers);
    const double seconds = o.duration > 0 ? o.duration : 5.0;
    // For example, 5 s at 2.048 MS/s gives 10,240,000 samples, which is 625 full chunks.
    auto left = (long long)std::llround(seconds * synth.settings().rateHz);
    std::vector<std::uint8_t> bytes(2 * kChunk);
    while (left > 0) {
        const size_t count = size_t(std::min<long long>(left, kChunk));
        synth.generateCu8(bytes.data(), count);
        if (file.write(reinterpret_cast<const char*>(bytes.data()), qint64(2 * count)) !=
            qint64(2 * count)) {
            std::fprintf(stderr, "wellix-sim: %s: %s\n", qPrintable(o.iqFile),
                         qPrintable(file.errorString()));
            return 1;
        }
        left -= (long long)count;
    }
    if (!file.flush()) {
        std::fprintf(stderr, "wellix-sim: %s: %s\n", qPrintable(o.iqFile),
                     qPrintable(file.errorString()));
        return 1;
    }
    std::printf("iq:%s?centre=%.0f\n", qPrintable(o.iqFile), synth.settings().centreHz);
    return 0;
}

// Serves one client at a time in this thread; the next accept waits until Serve returns. The
// synthesizer and the stdin reader outlive each client, so carriers set by a command stay in force
// for the next one.
int RunRtlTcpServer(const SimOptions& o, const volatile std::sig_atomic_t& stop) {
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Loopback only: the simulator is for this machine's tests and demos.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(o.rtlTcpPort));
    socklen_t length = sizeof address;
    // Port 0 lets the kernel choose a port; getsockname reads back the one bound, so the first
    // line printed names the real port. If any of these steps fails, the function returns 1
    // without serving.
    if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(server, 1) != 0 ||
        ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("wellix-sim: rtl_tcp");
        return 1;
    }
    std::printf("rtltcp://127.0.0.1:%u\n", unsigned(ntohs(address.sin_port)));
    std::fflush(stdout);
    IqSynth synth(SettingsOf(o), o.carriers);
    StdinCommands commands;
    // end is computed once and passed to Serve, so the duration bounds the whole run rather than
    // each client.
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds((long long)(o.duration * 1000.0));
    while (!stop && (o.duration <= 0 || std::chrono::steady_clock::now() < end)) {
        pollfd p{server, POLLIN, 0};
        // The 200 ms timeout makes the loop check stop and end about five times a second while no
        // client comes.
        if (::poll(&p, 1, 200) != 1)
            continue;
        const int client = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Said always prints a number: 1 marks a connect and 0 a departure.
        Said("rtl_tcp: client %lld\n", 1);
        Serve(client, synth, o, stop, end, commands);
        ::close(client);
        Said("rtl_tcp: client gone %lld\n", 0);
    }
    ::close(server);
    return 0;
}
