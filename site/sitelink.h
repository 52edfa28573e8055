// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "site/linksettings.h"
#include "site/siteshare.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

class Clock;
struct mosquitto;
struct mosquitto_message;

// The station joined to the others of its site and to the neighbouring fields through an MQTT
// broker (libmosquitto): it publishes its own state, claims and alarms, retained, under
// wellix/v1/<site>/<station>/…, at most a few messages a second whatever the line rate, with a
// last will that says it is gone; and it keeps what every other station of the site and of the
// neighbours publishes, each message checked as strictly as a request. The library's network
// thread counts what arrives from each station and drops a flood or an oversized message
// before anything is copied or queued; the rest is handed to the event loop, where everything
// else runs. What it keeps is bounded: at most kMaxStations, the station heard from longest
// ago making room for one that speaks now, so forged stations can never lock a real line out.
class SiteLink : public QObject {
    Q_OBJECT
public:
    static constexpr int kPublishIntervalMs = 250;  // at most four messages of a kind a second
    static constexpr int kHeartbeatMs = 5000;       // the state at least this often
    static constexpr double kStaleSeconds = 15.0;   // a station not heard from this long is gone
    static constexpr double kSettleSeconds = 2.0;   // after connecting, for the retained news
    // A station sends at most four messages of each kind a second; what comes faster from one
    // station is dropped, so that a broken or hostile one cannot keep this one busy.
    static constexpr int kMaxMessagesPerSecond = 20;
    // Stations of the site and the neighbours kept at most (a region's broker may carry many
    // more; these are what one field can be near).
    static constexpr size_t kMaxStations = 1000;
    // Lines said in the event list by the link, at most this many a minute (a flood of forged
    // stations must not bury the field's own events).
    static constexpr int kSaidPerMinute = 30;
    // A release asked longer ago than this (or ahead by it) is no word of now.
    static constexpr int kReleaseWindowSeconds = 60;
    // The broker drops the connection this often within a minute: somebody else uses this
    // station's login or name.
    static constexpr int kDropsSaid = 3;
    // A station silent this long that holds nothing of today (no claim, no alarm) is forgotten.
    static constexpr double kForgetSeconds = 600.0;

    SiteLink(StationSettings::Link settings, const Clock& clock, QObject* parent = nullptr);
    ~SiteLink() override;

    // Connects (and reconnects by itself whenever the broker is lost).
    void start();

    // What this station shares, asked for once per interval: each kind is sent, retained, when
    // it changed (the state also every heartbeat).
    struct Shared {
        SiteShare::State state;
        SiteShare::Claims claims;
        SiteShare::Alarms alarms;
    };
    void setSource(std::function<Shared()> source) { source_ = std::move(source); }

    // The key of the site's warden code (BoardCodes::LineKey): a release asked of this station
    // holds only with its proof, and this station's warden proves his with it. Empty: no
    // release is taken or sent.
    void setLineKey(QByteArray key) { lineKey_ = std::move(key); }

    bool connected() const { return connected_; }
    // This start's instance number, in every message the station sends.
    const QString& instance() const { return instance_; }
    // Another instance publishes under this station's name now (said once, until it is gone).
    bool nameTaken() const;
    // Since when the broker is not reachable (the monotonic seconds of the loss), when it is not.
    std::optional<double> lostSince() const { return lostSince_; }

    // What another station publishes, as last received.
    struct Remote {
        QString site;
        QString station;
        bool neighbour = false;  // of another site
        bool online = false;     // its status says so (its last will says otherwise)
        double heardAt = -1e9;   // monotonic seconds of its last message (a message the broker
                                 // kept: of the time it says it was sent)
        QTime heardTime;         // and the time of day then
        std::optional<SiteShare::State> state;
        SiteShare::Claims claims;
        SiteShare::Alarms alarms;
        int boardRevision = 0;  // counts the claims and alarms messages taken
    };
    using Key = std::pair<QString, QString>;  // site, station
    const std::map<Key, Remote>& remotes() const { return remotes_; }
    // Whether a station's state is current: online and heard from within kStaleSeconds.
    bool fresh(const Remote& remote) const;
    // Counts every change of what is known of the others (a message taken, the link up or
    // down), so that a reader can tell that its view is behind.
    int revision() const { return revision_; }
    // Messages dropped as invalid or unexpected.
    int dropped() const { return dropped_ + droppedEarly_.load(); }

    const StationSettings::Link& settings() const { return settings_; }

    // Asks another line of the site to release a claim (its warden's word, checked here), with
    // the proof made here; false while the broker or that line is not reached, or without the
    // warden's key. With `all`, asks every line of the site to clear its board.
    bool sendRelease(SiteShare::Release release);
    // A line for the event list, within kSaidPerMinute whoever asks (the link's own news and
    // the other lines' alarms alike: a broker full of forgers must not bury the field's own).
    void say(const QString& text, bool alarm = false);
    // Whether a line of the site is reached now: the link up and the line current.
    bool reaches(const QString& station) const;

signals:
    // A remote station's state, claims, alarms or status changed, or the link's own.
    void changed();
    // A line for the event list (a message dropped, the broker lost or back), said once;
    // `alarm`: with the beep and the mark of an alarm.
    void said(const QString& text, bool alarm);
    // Another line of the site asks this station to release a claim (`from`: that line), its
    // proof checked.
    void releaseAsked(const SiteShare::Release& release, const QString& from);

private:
    // On the library's thread: whether a message may be handed on (the station's rate, its
    // size); counts what it drops.
    bool admit(const char* topic, int size, bool retained);
    void onConnected(int result);
    void onDisconnected();
    void onMessage(const QString& topic, const QByteArray& payload, bool retained);
    // A station that fell silent (or went offline) is said once, as is its return.
    void checkFresh();
    // Who the library's thread dropped, said once each.
    void sayFlooders();
    void publishDue();
    // One of this station's messages, QoS 1; false when the library does not take it. `mid`:
    // the number the broker's confirmation will carry.
    bool publish(SiteShare::Kind kind, const QByteArray& payload, bool retained = true,
                 int* mid = nullptr);
    void drop(const QString& from, const QString& why);

    // Changes are told at most every kPublishIntervalMs: a burst of messages costs one look.
    void changedSoon();
    void forgetOldest();
    void checkOwnName(const QString& instance, bool retained);
    bool releaseHolds(const SiteShare::Release& release, const QString& from);

    StationSettings::Link settings_;
    const Clock& clock_;
    mosquitto* client_ = nullptr;
    bool connected_ = false;
    std::optional<double> lostSince_;
    QTimer publishTimer_;
    double lastStateSent_ = -1e9;
    std::function<Shared()> source_;
    QByteArray sent_[3];   // state, claims, alarms as last sent
    bool resend_ = false;  // after a reconnect: everything once more
    std::map<Key, Remote> remotes_;
    int dropped_ = 0;
    int revision_ = 0;
    std::set<QString> droppedSaid_;  // whose invalid messages were said
    std::set<Key> freshNow_;         // the stations current at the last look
    // Counted on the library's thread only.
    struct QueueRate {
        qint64 second = -1;
        int count = 0;
    };
    std::unordered_map<std::string, QueueRate> queueRates_;
    QElapsedTimer libraryClock_;
    std::atomic<int> droppedEarly_{0};
    // Who was dropped there and why, each sender noted once (at most a few), for the event
    // loop to say.
    std::set<std::string> floodersNoted_;  // the library's thread only
    std::mutex floodersMutex_;
    std::vector<std::pair<std::string, QString>> floodersToSay_;
    QByteArray lineKey_;
    QString instance_;
    double nameTakenUntil_ = -1e9;
    bool nameTakenSaid_ = false;
    std::deque<double> drops_;  // when the broker dropped the connection lately
    bool dropsSaid_ = false;
    std::deque<std::pair<double, QString>> noncesSeen_;  // releases taken lately
    QTimer changedTimer_;
    double saidMinute_ = -1e9;
    int saidCount_ = 0;
    std::set<Key> silent_;   // fell silent, said so, not back yet
    double quietUntil_ = 0;  // no station said silent before (just connected)
    // The message the broker confirmed last, as the library's thread says it (for the "gone"
    // status at the end).
    std::atomic<int> confirmed_{-1};
};
