// SPDX-License-Identifier: GPL-3.0-or-later
// Reads arbitrary bytes as a protocol file and interprets every line it keeps, checking the
// reader's promises: at most the line limit, every kept record shorter than 40 characters.

#include "protocol/lineclassifier.h"
#include "protocol/lineeffect.h"
#include "protocol/protocolreader.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data), int(size));
    buffer.open(QIODevice::ReadOnly);
    const Protokoll::ReadOutcome outcome = Protokoll::ReadProtokoll(buffer, 1000);
    if (outcome.lines.size() > 1000)
        std::abort();
    for (const QString& line : outcome.lines) {
        if (line.size() >= Protokoll::kMaxRecordLength)
            std::abort();
        const Protokoll::LineMeaning meaning = Protokoll::InterpretLine(line);
        Protokoll::ReplaySlot(0, meaning.channel);
        Protokoll::ReplaySlot(1, meaning.channel);
    }
    return 0;
}
