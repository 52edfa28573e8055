// SPDX-License-Identifier: GPL-3.0-or-later
#include "boardjournal.h"

#include "chartstate.h"
#include "textforms.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

// These texts are both written by append and matched by ReadFile, so changing one leaves the lines
// of older journals unrecognised, and ReadFile skips them.
const QString kClaimed = QStringLiteral("angemeldet");
const QString kReleased = QStringLiteral("abgemeldet");
const QString kCleared = QStringLiteral("geleert");
const QString kAlarm = QStringLiteral("nicht angemeldet");

// Each kind has its own text. The empty string after the switch is only reached for a value
// outside the enum.
QString KindText(BoardEvent::Kind kind) {
    switch (kind) {
        case BoardEvent::Claimed:
            return kClaimed;
        case BoardEvent::Released:
            return kReleased;
        case BoardEvent::Cleared:
            return kCleared;
        case BoardEvent::Alarm:
            return kAlarm;
    }
    return QString();
}

}  // namespace

// One file per day in the folder given at construction. The day is written as yyyy-MM-dd, followed
// by ".tafel.csv".
QString BoardJournal::pathFor(const QDate& day) const {
    return QDir(folder_).filePath(day.toString(QStringLiteral("yyyy-MM-dd")) +
                                  QStringLiteral(".tafel.csv"));
}

bool BoardJournal::append(const QDate& day, const BoardEvent& event, QString* error) const {
    // The folder is made again on every append (mkpath also succeeds when it already exists), so a
    // folder removed while the program runs comes back.
    if (!QDir().mkpath(folder_)) {
        if (error)
            *error = QStringLiteral("Ordner %1 kann nicht angelegt werden").arg(folder_);
        return false;
    }
    QFile file(pathFor(day));
    // This is checked before opening, because opening for append creates the file. A new or empty
    // file gets the header in the same write as its first event, so each file has one header.
    const bool fresh = !file.exists() || file.size() == 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = GermanSystemReason(file.errorString());
        return false;
    }
    QByteArray line;
    if (fresh)
        line += QByteArray(kHeader) + '\n';
    const BoardClaim& c = event.claim;
    // Pilot and wide flag are kept only for Claimed and Released. Band and channel are left empty
    // only for Cleared, so an Alarm keeps them. The token hash is written only for Claimed.
    const bool named = event.kind == BoardEvent::Claimed || event.kind == BoardEvent::Released;
    const QStringList fields{
        event.time.toString(QStringLiteral("HH:mm:ss")),
        KindText(event.kind),
        event.kind == BoardEvent::Cleared
            ? QString()
            : (c.band == Band::Mhz40 ? QStringLiteral("40") : QStringLiteral("35")),
        event.kind == BoardEvent::Cleared ? QString() : QString::number(c.channel),
        named ? c.pilot : QString(),
        named ? (c.wide ? QStringLiteral("ja") : QStringLiteral("nein")) : QString(),
        event.kind == BoardEvent::Claimed ? QString::fromLatin1(c.tokenHash) : QString()};
    line += fields.join(u';').toUtf8() + '\n';
    // A short write or a failed flush counts as failure. The file is closed when it goes out of
    // scope.
    if (file.write(line) != line.size() || !file.flush()) {
        if (error)
            *error = GermanSystemReason(file.errorString());
        return false;
    }
    return true;
}

std::vector<BoardEvent> BoardJournal::read(const QDate& day) const {
    return ReadFile(pathFor(day));
}

std::vector<BoardEvent> BoardJournal::ReadFile(const QString& path) {
    std::vector<BoardEvent> events;
    QFile file(path);
    // A missing or unreadable file gives an empty list, not an error.
    if (!file.open(QIODevice::ReadOnly))
        return events;
    while (!file.atEnd()) {
        const QStringList f = QString::fromUtf8(file.readLine()).trimmed().split(u';');
        // Seven fields as in kHeader; a line with fewer is passed over.
        if (f.size() < 7)
            continue;
        BoardEvent event;
        event.time = QTime::fromString(f[0], QStringLiteral("HH:mm:ss"));
        if (!event.time.isValid())
            continue;  // the header, or a line that is not the journal's
        if (f[1] == kClaimed)
            event.kind = BoardEvent::Claimed;
        else if (f[1] == kReleased)
            event.kind = BoardEvent::Released;
        else if (f[1] == kCleared)
            event.kind = BoardEvent::Cleared;
        else if (f[1] == kAlarm)
            event.kind = BoardEvent::Alarm;
        else
            continue;
        // The empty fields of a Cleared line read as 35 MHz, channel 0, no pilot and not wide. The
        // claim's since is the event's own time.
        event.claim.band = f[2] == u"40" ? Band::Mhz40 : Band::Mhz35;
        event.claim.channel = f[3].toInt();
        event.claim.pilot = f[4];
        event.claim.wide = f[5] == u"ja";
        event.claim.since = event.time;
        event.claim.tokenHash = f[6].toLatin1();
        events.push_back(event);
    }
    return events;
}
