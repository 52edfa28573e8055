// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "board/frequencyboard.h"
#include "site/linerecord.h"
#include "site/linksettings.h"
#include "site/sitelink.h"
#include "web/bandsnapshot.h"

#include <QDate>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class Clock;
class LiveBands;
class StationBoard;

// The station's side of the link: what it shares (its bands, claims and alarms), what the other
// lines of its site and the neighbouring fields said turned into holds for its board and into
// what its pages show, their news said once in the event list, their changes kept in the day's
// journal, and a warden's release asked by another line done here. One board for the site:
// a transmitter any line hears is busy here too; what a line last said stays, as last known,
// while it is out of reach; a claim of yesterday is no claim today. What it keeps of the others
// is bounded per channel, so a broker full of forged stations costs little.
class SiteBridge : public QObject {
    Q_OBJECT
public:
    // A line for the event list; `alarm`: with the beep and the mark of an alarm.
    using Say = std::function<void(const QString& text, bool alarm)>;
    // `board`: the station's board, or null when it is off.
    SiteBridge(StationSettings::Link settings, const Clock& clock, const LiveBands& bands,
               StationBoard* board, QByteArray lineKey, Say say);
    ~SiteBridge() override;

    void start();
    SiteLink& link() { return *link_; }
    const SiteLink& link() const { return *link_; }

    // What this station shares now.
    SiteLink::Shared shared() const;
    // The other stations' claims and the transmitters they hear on a band, at most a few per
    // channel (the index of the last change).
    std::vector<FrequencyBoard::RemoteHold> holds(int band) const;
    // What the pages show of the link.
    SnapshotLink snapshot() const;
    // The channels claimed here and at another line, as the event list says them.
    QStringList doubleClaims() const;

    // Holds kept per channel of a band: claims and transmitters each.
    static constexpr size_t kHoldsPerChannel = 3;
    // Stations listed on the pages at most (the current ones and those holding something).
    static constexpr size_t kStationsShown = 64;
    // The other lines' changes go into the journal at most this often: a line that flaps its
    // claims leaves its net change, not every flap.
    static constexpr int kJournalIntervalMs = 2000;
    // Lines the other lines' changes add to the journal in one such look at most; the rest
    // waits for the next one (a broker full of forged stations writes a few lines a second,
    // never thousands).
    static constexpr int kJournalLinesPerLook = 64;

signals:
    // What the others said changed (after the holds are renewed).
    void changed();

private:
    // The index of holds and alarms, made anew when the link's view has changed since.
    void renewIndex() const;
    void renew();
    void sayNews();
    void keepLines();
    void released(const SiteShare::Release& asked, const QString& from);
    // Whether a remote station's claims and alarms count today.
    bool ofToday(const SiteLink::Remote& remote, const QDate& day) const;

    const Clock& clock_;
    const LiveBands& bands_;
    StationBoard* board_;
    Say say_;
    std::unique_ptr<SiteLink> link_;
    LineRecord lines_;
    QTimer journalTimer_;
    std::map<SiteLink::Key, int> keptRevisions_;
    std::set<QString> alarmsSaid_;
    std::set<QString> doublesSaid_;
    QString lostSinceText_;
    // The index of the last change: holds by band, and the other lines' open alarms (one per
    // channel) with the station that raised them.
    mutable std::map<int, std::vector<FrequencyBoard::RemoteHold>> holds_;
    mutable int indexedRevision_ = -1;
    mutable int indexedClearings_ = -1;
    mutable QDate indexedDay_;  // a claim of yesterday ends with its day, news or not
    int clearings_ = 0;
    struct LineAlarm {
        SiteShare::Alarm alarm;
        QString station;
        bool known = true;
        QTime heard;
    };
    mutable std::vector<LineAlarm> alarms_;
    // Cleared by this station's warden for the whole site: each line's claims as they were then
    // (its board revision) count no more until it sends new ones.
    std::map<SiteLink::Key, int> clearedAt_;
    friend class SiteBridgeTest;
};
