// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/protokollloader.h"

#include "protocol/protocolreader.h"
#include "replay/viewerstate.h"

#include <QFile>
#include <QRegularExpression>

LoadResult ReadProtokoll(const QString& path, ViewerState& state, int maxLines, QString* failure) {
    // Each failure returns through this lambda, which puts the reason in `failure` only when a
    // pointer was given.
    const auto fail = [failure](const QString& why) {
        if (failure)
            *failure = why;
        return LoadResult::Failed;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Gewählte Datei kann nicht gelesen werden:\n") +
                    file.errorString());
    // Read into a store of their own: a file that is rejected or cannot be read whole leaves
    // the lines loaded before alone.
    Protokoll::LineStore lines;
    // The reservation is bounded by maxLines, however large the file is.
    lines.reserveBytes(qMin<qint64>(file.size(), qint64(maxLines) * 24));
    lines.append(QByteArrayView());  // entry 0 is never used: line n is ProtokollLines[n]
    const Protokoll::ScanOutcome scan =
        Protokoll::ScanProtokoll(file, [&lines, maxLines](QByteArrayView record) {
            // The size counts entry 0. With maxLines 3, entries 0 to 3 take three records and the
            // fourth one stops the scan, which then reports LoadedInPart.
            if (lines.size() > maxLines)
                return false;
            lines.append(record);
            return true;
        });
    // A file that is not a protocol is reported as such before the empty and read-failure checks.
    if (scan.status == Protokoll::ReadOutcome::NotProtokoll)
        return LoadResult::NotProtokoll;
    if (scan.empty)
        return fail(QStringLiteral("Gewählte Datei ist leer."));
    if (scan.status != Protokoll::ReadOutcome::Read)
        return fail(QStringLiteral("Gewählte Datei kann nicht gelesen werden:\n") +
                    file.errorString());
    // The viewer's lines are replaced only here, after a successful scan. LineCount leaves out the
    // unused entry 0.
    state.ProtokollLines = std::move(lines);
    state.LineCount = qint32(state.ProtokollLines.size() - 1);
    return scan.stopped ? LoadResult::LoadedInPart : LoadResult::Loaded;
}

QString LastLineTime(const ViewerState& state) {
    // The match is anchored at the start of the line and allows hours from 00 to 23. The search
    // runs from the last line backward, so the latest line with a time wins.
    static const QRegularExpression time(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d"));
    for (qint32 line = state.LineCount; line >= 1; --line) {
        const QRegularExpressionMatch match = time.match(state.ProtokollLines.value(line));
        if (match.hasMatch())
            return match.captured();
    }
    return QString();
}
