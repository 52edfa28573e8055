// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the readers of what other stations of a site send: every kind of
// message, and the topic it came on. Whatever is taken must be sent back the same.

#include "site/siteshare.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace SiteShare;
    const QByteArrayView payload(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto state = DecodeState(payload)) {
        const auto again = DecodeState(Encode(*state));
        Check(again && again->bands.size() == state->bands.size());
    }
    if (const auto claims = DecodeClaims(payload)) {
        Check(claims->claims.size() <= size_t(kMaxItems));
        const auto again = DecodeClaims(Encode(*claims));
        Check(again && again->claims.size() == claims->claims.size());
        for (size_t i = 0; i < claims->claims.size(); ++i)
            Check(again->claims[i].pilot == claims->claims[i].pilot &&
                  again->claims[i].check == claims->claims[i].check);
    }
    if (const auto alarms = DecodeAlarms(payload)) {
        const auto again = DecodeAlarms(Encode(*alarms));
        Check(again && again->alarms.size() == alarms->alarms.size());
    }
    DecodeStatus(payload);
    if (const auto release = DecodeRelease(payload)) {
        const auto again = DecodeRelease(Encode(*release));
        Check(again && again->station == release->station && again->channel == release->channel &&
              again->proof == release->proof && ValidName(release->station));
        // A forged proof never holds: made with a key of its own, checked with the site's.
        Check(!ProofHolds(QByteArray(32, 's'), QStringLiteral("pokal"), QStringLiteral("linie-b"),
                          *release) ||
              release->proof == ReleaseProof(QByteArray(32, 's'), QStringLiteral("pokal"),
                                             QStringLiteral("linie-b"), *release));
    }
    if (const auto topic = ParseTopic(QString::fromUtf8(payload.data(), payload.size())))
        Check(Topic(topic->site, topic->station, topic->kind) ==
              QString::fromUtf8(payload.data(), payload.size()));
    return 0;
}
