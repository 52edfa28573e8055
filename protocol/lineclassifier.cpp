// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/lineclassifier.h"

#include "common/textforms.h"
#include "protocol/linefields.h"
#include "protocol/protocolformat.h"
#include "protocol/protocolreader.h"

#include <limits>
#include <optional>

namespace Protokoll {

namespace {

qint16 ToInt16(double value) {
    constexpr double lo = std::numeric_limits<qint16>::min();
    constexpr double hi = std::numeric_limits<qint16>::max();
    return qint16(ClampRounded(value, int(lo), int(hi)));
}

using LineFields::PlainNumber;

qint16 FieldValue(QStringView field) {
    if (const std::optional<int> plain = PlainNumber(field))
        return ToInt16(*plain);
    return ToInt16(NumericPrefixValue(field.toString()));
}

}  // namespace

LineKind ClassifyLine(QStringView line, qint16* channel, qint16* level) {
    if (line.size() <= 15)
        return LineKind::Short;
    QStringView rest = line.mid(10);
    while (!rest.isEmpty() && rest.front() == u' ')
        rest = rest.mid(1);
    while (!rest.isEmpty() && rest.back() == u' ')
        rest.chop(1);
    // Only texts as long as a keyword can be one; they are compared upper-cased.
    static const struct Keyword {
        QString upper;
        LineKind kind;
    } keywords[] = {{kBand40.toUpper(), LineKind::Band40},
                    {kBand35.toUpper(), LineKind::Band35},
                    {kReceptionLost.toUpper(), LineKind::ReceptionLost},
                    {kReceptionOk.toUpper(), LineKind::ReceptionOk}};
    static const auto isKeywordLength = [](qsizetype length) {
        for (const Keyword& keyword : keywords)
            if (keyword.upper.size() == length)
                return true;
        return false;
    };
    if (isKeywordLength(rest.size())) {
        const QString upper = rest.toString().toUpper();
        for (const Keyword& keyword : keywords)
            if (upper == keyword.upper)
                return keyword.kind;
    }
    // A reading as the recorder writes it: both fields plain digits (nearly every line).
    const QStringView head = rest.size() < 4 ? rest : rest.left(4);
    const QStringView tail = rest.size() < 4 ? rest : rest.right(4);
    const std::optional<int> plainHead = PlainNumber(head);
    const std::optional<int> plainTail = plainHead ? PlainNumber(tail) : std::nullopt;
    if (plainHead && plainTail) {
        if (channel)
            *channel = qint16(std::min(*plainHead, int(std::numeric_limits<qint16>::max())));
        if (level)
            *level = qint16(std::min(*plainTail, int(std::numeric_limits<qint16>::max())));
        return LineKind::Reading;
    }
    // Anything else is read upper-cased, with the general number reading.
    const QString upperRest = rest.toString().toUpper();
    const QStringView text(upperRest);
    if (channel)
        *channel = FieldValue(text.size() < 4 ? text : text.left(4));
    if (level)
        *level = FieldValue(text.size() < 4 ? text : text.right(4));
    return LineKind::Reading;
}

LineKind ClassifyLine(QByteArrayView line, qint16* channel, qint16* level) {
    // Nearly every line is a reading of two plain numbers: read straight from the bytes. Digits
    // and blanks are never a keyword, so the answer is the one of the general way below.
    if (line.size() > 15) {
        QByteArrayView rest = line.sliced(10);
        while (!rest.isEmpty() && rest.front() == ' ')
            rest = rest.sliced(1);
        while (!rest.isEmpty() && rest.back() == ' ')
            rest.chop(1);
        const std::optional<int> head = PlainNumber(rest.size() < 4 ? rest : rest.first(4));
        const std::optional<int> tail =
            head ? PlainNumber(rest.size() < 4 ? rest : rest.last(4)) : std::nullopt;
        if (head && tail) {
            if (channel)
                *channel = qint16(std::min(*head, int(std::numeric_limits<qint16>::max())));
            if (level)
                *level = qint16(std::min(*tail, int(std::numeric_limits<qint16>::max())));
            return LineKind::Reading;
        }
    }
    // Records are shorter than kMaxRecordLength; plain ASCII ones (every line the recorder
    // writes but one kind) are widened on the stack.
    if (line.size() < kMaxRecordLength) {
        char16_t wide[kMaxRecordLength];
        bool ascii = true;
        for (qsizetype i = 0; i < line.size() && ascii; ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            ascii = c < 0x80;
            wide[i] = c;
        }
        if (ascii)
            return ClassifyLine(QStringView(wide, line.size()), channel, level);
    }
    const QString text = DecodeRecord(line);
    return ClassifyLine(QStringView(text), channel, level);
}

LineMeaning InterpretLine(const QString& line) {
    LineMeaning meaning;
    meaning.kind = ClassifyLine(line, &meaning.channel, &meaning.level);
    if (meaning.kind != LineKind::Short)
        meaning.timeField = line.left(10);
    return meaning;
}

}  // namespace Protokoll
