// SPDX-License-Identifier: GPL-3.0-or-later
#include "sdr/iqfilesource.h"
#include "sdr/iqsource.h"
#include "sdr/rtltcpsource.h"
#include "sdr/sdraddress.h"
#include "sdr/soapysource.h"

// Any kind other than Soapy or RtlTcp falls through to a paced, looping file source, and the
// address's gain and ppm are not passed to it.
std::unique_ptr<IqSource> MakeIqSource(const SdrAddress& a) {
    switch (a.kind) {
        case SdrAddress::Kind::Soapy:
            return std::make_unique<SoapySource>(a.target, a.rateHz, a.gainDb, a.ppm);
        case SdrAddress::Kind::RtlTcp:
            return std::make_unique<RtlTcpSource>(a.target, a.port, a.rateHz, a.gainDb, a.ppm);
        case SdrAddress::Kind::File:
            break;
    }
    return std::make_unique<IqFileSource>(a.target, a.rateHz);
}
