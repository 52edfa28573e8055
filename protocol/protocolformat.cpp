// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/protocolformat.h"

#include "common/chartstate.h"
#include "common/textforms.h"

namespace Protokoll {

// Band and reception lines use the fixed time form too: a locale's 12-hour form would not fit
// the 10-character time field that the reader expects.

QString ReadingLine(const QTime& time, int channel, int level) {
    return FixedTime(time) + QStringLiteral("%1%2").arg(channel, 6).arg(level, 7);
}

QString BandLine(const QTime& time, int band) {
    return FixedTime(time) + kKeywordGap + (band == Band::Mhz40 ? kBand40 : kBand35);
}

QString ReceptionLine(const QTime& time, bool ok) {
    return FixedTime(time) + kKeywordGap + (ok ? kReceptionOk : kReceptionLost);
}

}  // namespace Protokoll
