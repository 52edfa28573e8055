// SPDX-License-Identifier: GPL-3.0-or-later
#include "sdr/rtltcpsource.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kConnectTimeoutMs = 3000;
constexpr int kGreetingTimeoutMs = 3000;

// Reads errno, so it has to run right after the failing call. open() sets errno itself, from
// SO_ERROR or to ETIMEDOUT, so that the message describes how the connect attempt ended.
QString SystemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

namespace RtlTcp {

// The value is cut to its low 32 bits and sent most significant byte first after the command byte.
// For example, SetFrequency at 35460000 Hz (0x021D13A0) gives 01 02 1D 13 A0, and a ppm of -3 is
// sent as 05 FF FF FF FD.
std::vector<std::uint8_t> Encode(Command command, std::int64_t value) {
    const auto v = std::uint32_t(value);
    return {std::uint8_t(command), std::uint8_t(v >> 24), std::uint8_t(v >> 16),
            std::uint8_t(v >> 8), std::uint8_t(v)};
}

// Needs at least kHeaderSize bytes. Only the magic decides validity; the two words are read
// big-endian from bytes 4-7 and 8-11 even when the magic is wrong.
Header DecodeHeader(const std::uint8_t* bytes) {
    Header h;
    h.valid = std::memcmp(bytes, "RTL0", 4) == 0;
    auto word = [bytes](int at) {
        return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
               std::uint32_t(bytes[at + 2]) << 8 | std::uint32_t(bytes[at + 3]);
    };
    h.tunerType = word(4);
    h.gainCount = word(8);
    return h;
}

}  // namespace RtlTcp

// Only stores the settings; nothing is connected until open().
RtlTcpSource::RtlTcpSource(const QString& host, quint16 port, double rateHz, double gainDb,
                           double ppm)
    : host_(host), port_(port), rateHz_(rateHz), gainDb_(gainDb), ppm_(ppm) {}

RtlTcpSource::~RtlTcpSource() {
    disconnect();
}

void RtlTcpSource::disconnect() {
    if (socket_ >= 0)
        ::close(socket_);
    socket_ = -1;
    oddByte_ = false;
}

// Closes the connection and keeps the message, with host and port, for error(). It returns the
// message so callers can end with return fail(...).
QString RtlTcpSource::fail(const QString& why) {
    disconnect();
    error_ = QStringLiteral("rtl_tcp %1:%2: %3").arg(host_).arg(port_).arg(why);
    return error_;
}

// Returns an empty string on success, otherwise the message that error() also gives. Any earlier
// connection is closed first, so open() can also serve as a reconnect.
QString RtlTcpSource::open(double centreHz) {
    disconnect();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port_);
    if (::getaddrinfo(host_.toUtf8().constData(), service.constData(), &hints, &found) != 0 ||
        !found)
        return fail(QStringLiteral("Rechner nicht gefunden"));
    // Holds the error of the last address tried, which is reported if no address connects.
    QString why = QStringLiteral("keine Verbindung");
    for (addrinfo* a = found; a && socket_ < 0; a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0)
            continue;
        // Connect with a deadline: a station behind a dead link must not hang.
        ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) | O_NONBLOCK);
        // A non-blocking connect usually returns EINPROGRESS. Its outcome is then known once poll
        // reports the socket writable within the deadline, and SO_ERROR gives the result.
        int result = ::connect(s, a->ai_addr, a->ai_addrlen);
        if (result < 0 && errno == EINPROGRESS) {
            pollfd p{s, POLLOUT, 0};
            if (::poll(&p, 1, kConnectTimeoutMs) == 1) {
                int error = 0;
                socklen_t length = sizeof error;
                ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length);
                errno = error;
                result = error == 0 ? 0 : -1;
            } else {
                // A poll that times out or fails leaves result at -1 and is reported as a timeout.
                errno = ETIMEDOUT;
            }
        }
        // The socket stays non-blocking after connecting, which is why send(), readExactly() and
        // read() poll before each call and accept EAGAIN.
        if (result == 0) {
            socket_ = s;
        } else {
            why = SystemError();
            ::close(s);
        }
    }
    ::freeaddrinfo(found);
    if (socket_ < 0)
        return fail(why);

    std::uint8_t header[RtlTcp::kHeaderSize];
    if (!readExactly(header, RtlTcp::kHeaderSize, kGreetingTimeoutMs))
        return fail(QStringLiteral("kein Gruß des Servers"));
    if (!RtlTcp::DecodeHeader(header).valid)
        return fail(QStringLiteral("kein rtl_tcp-Server (Gruß ohne „RTL0“)"));
    // The commands go out in this order and stop at the first that fails: rate, frequency, manual
    // gain mode, the gain in tenths of a dB (10 dB is sent as 100), and the correction rounded to
    // whole ppm.
    if (!send(RtlTcp::SetSampleRate, std::llround(rateHz_)) ||
        !send(RtlTcp::SetFrequency, std::llround(centreHz)) || !send(RtlTcp::SetGainMode, 1) ||
        !send(RtlTcp::SetGain, std::llround(gainDb_ * 10.0)) ||
        !send(RtlTcp::SetPpm, std::llround(ppm_)))
        return fail(QStringLiteral("Befehl nicht gesendet: ") + SystemError());
    error_.clear();
    return QString();
}

// A failed send closes the connection through fail(), so the next read() returns -1.
QString RtlTcpSource::retune(double centreHz) {
    if (!send(RtlTcp::SetFrequency, std::llround(centreHz)))
        return fail(QStringLiteral("Befehl nicht gesendet: ") + SystemError());
    return QString();
}

// Loops over partial sends. Each wait for room is bounded by kConnectTimeoutMs, and the function
// returns false when that wait runs out. MSG_NOSIGNAL turns a closed peer into an error return
// instead of SIGPIPE.
bool RtlTcpSource::send(RtlTcp::Command command, std::int64_t value) {
    if (socket_ < 0)
        return false;
    const std::vector<std::uint8_t> bytes = RtlTcp::Encode(command, value);
    size_t sent = 0;
    while (sent < bytes.size()) {
        pollfd p{socket_, POLLOUT, 0};
        if (::poll(&p, 1, kConnectTimeoutMs) != 1)
            return false;
        const ssize_t n = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (n > 0)
            sent += size_t(n);
    }
    return true;
}

// The deadline is fixed once, so it bounds the whole read across all partial receives, not each
// poll. A recv returning 0 means the server closed the connection.
bool RtlTcpSource::readExactly(std::uint8_t* out, int size, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int got = 0;
    while (got < size) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd p{socket_, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) != 1)
            return false;
        const ssize_t n = ::recv(socket_, out + got, size_t(size - got), 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return false;
        if (n > 0)
            got += int(n);
    }
    return true;
}

// Returns the number of samples read, 0 when nothing arrived within the time or the wait was
// interrupted, and -1 once the connection is lost (error() then says why). Each call does one
// recv, so it may return fewer than max samples.
long RtlTcpSource::read(IqSample* out, long max, int timeoutMs) {
    if (socket_ < 0)
        return -1;
    pollfd p{socket_, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready == 0)
        return 0;
    if (ready < 0) {
        if (errno == EINTR)
            return 0;
        fail(SystemError());
        return -1;
    }
    // A byte left over from the last call sits in bytes_[0], so new bytes land after it and pair
    // with it.
    const size_t have = oddByte_ ? 1 : 0;
    // With a carried byte, recv gets at most 2*max-1 bytes, so total never exceeds 2*max and the
    // sample count never exceeds max.
    bytes_.resize(size_t(2 * max));
    const ssize_t n = ::recv(socket_, bytes_.data() + have, bytes_.size() - have, 0);
    if (n == 0) {
        fail(QStringLiteral("Verbindung vom Server beendet"));
        return -1;
    }
    if (n < 0) {
        if (errno == EAGAIN || errno == EINTR)
            return 0;
        fail(SystemError());
        return -1;
    }
    // Example: a carried byte plus 7 received bytes gives total 8, which is 4 samples with nothing
    // left over. Without a carry, 7 bytes give 3 samples, and the seventh byte (index 6) becomes
    // the new bytes_[0].
    const size_t total = have + size_t(n);
    const long samples = long(total / 2);
    Cu8::ToSamples(bytes_.data(), size_t(samples), out);
    oddByte_ = total % 2 != 0;
    // Runs after the conversion, because ToSamples still reads from bytes_[0].
    if (oddByte_)
        bytes_[0] = bytes_[total - 1];
    return samples;
}
