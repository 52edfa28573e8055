// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sdr/iqsamples.h"

#include <QString>

#include <memory>

struct SdrAddress;

// Where an SDR's samples come from: a SoapySDR device, an rtl_tcp server or a cu8 file. Used
// on the receiver's worker thread only; every call may block for a moment.
class IqSource {
public:
    virtual ~IqSource() = default;

    // Opens the source tuned to `centreHz` at the address's rate; empty, or why not (German).
    virtual QString open(double centreHz) = 0;
    // Tunes elsewhere (a file cannot); empty, or why not.
    virtual QString retune(double centreHz) = 0;
    // Waits at most `timeoutMs` for samples: how many were read, 0 for none yet, -1 when the
    // source is lost or at its end (error() says why).
    virtual long read(IqSample* out, long max, int timeoutMs) = 0;
    virtual QString error() const = 0;
    // Whether the source takes the stick's correction itself; a file's samples are as
    // recorded, and the analyser takes the correction out.
    virtual bool correctsPpm() const { return true; }
    virtual double rateHz() const = 0;
};

// The source an address names.
std::unique_ptr<IqSource> MakeIqSource(const SdrAddress& address);
