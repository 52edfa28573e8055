// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sdr/iqsource.h"

#include <cstdint>
#include <vector>

// The rtl_tcp protocol: a stick served on the network (at the flight line, the laptop
// elsewhere). The server greets with 12 bytes, "RTL0", the tuner type and the number of its
// gains (big-endian), then sends cu8 samples; it takes 5-byte commands, a command byte and a
// big-endian 32-bit value.
namespace RtlTcp {

constexpr int kHeaderSize = 12;
constexpr int kCommandSize = 5;

enum Command : std::uint8_t {
    SetFrequency = 0x01,
    SetSampleRate = 0x02,
    SetGainMode = 0x03,  // 1: manual
    SetGain = 0x04,      // tenths of a dB
    SetPpm = 0x05,
};

// A command as sent; a negative value (a ppm) as its two's complement.
std::vector<std::uint8_t> Encode(Command command, std::int64_t value);

struct Header {
    bool valid = false;
    std::uint32_t tunerType = 0;
    std::uint32_t gainCount = 0;
};
Header DecodeHeader(const std::uint8_t* bytes);

}  // namespace RtlTcp

// Our client of an rtl_tcp server: connects, checks its greeting, sets rate, frequency, a
// manual gain and the correction, and reads its samples.
class RtlTcpSource : public IqSource {
public:
    RtlTcpSource(const QString& host, quint16 port, double rateHz, double gainDb, double ppm);
    ~RtlTcpSource() override;
    RtlTcpSource(const RtlTcpSource&) = delete;
    RtlTcpSource& operator=(const RtlTcpSource&) = delete;

    QString open(double centreHz) override;
    QString retune(double centreHz) override;
    long read(IqSample* out, long max, int timeoutMs) override;
    QString error() const override { return error_; }
    double rateHz() const override { return rateHz_; }

private:
    QString fail(const QString& why);
    bool send(RtlTcp::Command command, std::int64_t value);
    // Reads exactly `size` bytes within the time; false on loss or time out.
    bool readExactly(std::uint8_t* out, int size, int timeoutMs);
    void disconnect();

    QString host_;
    quint16 port_;
    double rateHz_;
    double gainDb_;
    double ppm_;
    int socket_ = -1;
    QString error_;
    std::vector<std::uint8_t> bytes_;
    bool oddByte_ = false;  // the first half of a sample waits in bytes_[0]
};
