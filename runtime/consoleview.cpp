// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/consoleview.h"

#include "common/textforms.h"
#include "live/recorder.h"

#include <QRegularExpression>

namespace {

// Encodes the text as UTF-8, adds the newline and hands the whole line to a single fwrite.
void PutLine(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // Each line reaches the journal as it happens, not when a buffer fills.
    std::fflush(stream);
}

}  // namespace

// Reading lines are dropped unless verbose is set; every other line goes to standard output, led
// by "Empfänger 2: " when a receiver name is set and left bare for the first receiver.
void ConsoleView::addEvent(const QString& text) {
    if (verbose_ || !isReadingLine(text))
        PutLine(out_, receiverName_.isEmpty() ? text : receiverName_ + QStringLiteral(": ") + text);
}

bool ConsoleView::isReadingLine(const QString& text) {
    // Built once per process. The pattern needs a first word without spaces, two spaces, "Kanal"
    // with a space or hyphen and digits, two spaces, then "Pegel" the same way up to the end. So
    // "T  Kanal 61  Pegel 90" and "T  Kanal-61  Pegel-90" match, but a line with more text after
    // the level does not.
    static const QRegularExpression reading(QStringLiteral("^\\S+  Kanal[ -]\\d+  Pegel[ -]\\d+$"));
    return reading.match(text).hasMatch();
}

// The flag is ignored: with no window there is nothing to bring to the front.
void ConsoleView::endStartPhase(bool) {
    // The receiver's greeting (or its first line) ends the wait; said once per run.
    if (greeted_)
        return;
    greeted_ = true;
    say(receiverName_.isEmpty() ? QStringLiteral("Wellix: Empfänger meldet sich")
                                : QStringLiteral("Wellix: %1 meldet sich").arg(receiverName_));
}

// The text follows the colon directly, so any space before it must come from the text itself.
void ConsoleView::setProtokollLabel(const QString& text) {
    say((receiverName_.isEmpty() ? QStringLiteral("Wellix: Protokoll:")
                                 : QStringLiteral("Wellix: Protokoll %1:").arg(receiverName_)) +
        text);
}

// The retry interval and the buffer limit come from the recorder's own constants, so the message
// always states what the recorder does.
void ConsoleView::writeFailed(const QString& error) {
    complain(QStringLiteral("Wellix: Protokoll kann nicht geschrieben werden: %1; neuer Versuch "
                            "alle %2 s, bis zu %3 Zeilen warten")
                 .arg(error)
                 .arg(ProtokollRecorder::kWriteSeconds)
                 .arg(ProtokollRecorder::kBufferLast));
}

void ConsoleView::writeResumed(int droppedLines) {
    complain(QStringLiteral("Wellix: Protokoll wird wieder geschrieben; %1 Zeilen verloren")
                 .arg(droppedLines));
}

void ConsoleView::clockSteppedBack(const QTime& from, const QTime& to) {
    complain(QStringLiteral("Wellix: Uhr zurückgestellt von %1 auf %2; die Auswertung der "
                            "Aufnahme zählt darüber keine Zeit")
                 .arg(FixedTime(from), FixedTime(to)));
}

void ConsoleView::say(const QString& text) {
    PutLine(out_, text);
}

void ConsoleView::complain(const QString& text) {
    PutLine(err_, text);
}
