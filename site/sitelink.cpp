// SPDX-License-Identifier: GPL-3.0-or-later
#include "site/sitelink.h"

#include "common/clock.h"
#include "common/textforms.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <mosquitto.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// libmosquitto wants its global state once per process.
void InitialiseLibrary() {
    static const bool done = [] {
        mosquitto_lib_init();
        return true;
    }();
    Q_UNUSED(done);
}

// "Linie linie-b", "Nachbarplatz hochfeld": a station as the event list names it.
QString Who(const SiteLink::Remote& remote) {
    return remote.neighbour ? QStringLiteral("Nachbarplatz ") + remote.site
                            : QStringLiteral("Linie ") + remote.station;
}

}  // namespace

SiteLink::SiteLink(StationSettings::Link settings, const Clock& clock, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), clock_(clock) {
    InitialiseLibrary();
    instance_ = SiteShare::NewInstance();
    // With a login the client id is the user name: a broker that ties the two
    // (use_username_as_clientid) then lets nobody else knock this station off.
    // Without one, the start's instance keeps two stations given one name from knocking each
    // other off: they tell each other apart, and say so.
    const QByteArray id = (settings_.user.isEmpty() ? "wellix-" + settings_.site + u'-' +
                                                          settings_.station + u'-' + instance_
                                                    : settings_.user)
                              .toUtf8();
    client_ = mosquitto_new(id.constData(), true, this);
    mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    if (!settings_.user.isEmpty())
        mosquitto_username_pw_set(client_, settings_.user.toUtf8().constData(),
                                  settings_.password.toUtf8().constData());
    if (!settings_.caFile.isEmpty())
        mosquitto_tls_set(client_, settings_.caFile.toLocal8Bit().constData(), nullptr, nullptr,
                          nullptr, nullptr);
    // The last will: the broker says for the station that it is gone.
    const QByteArray will = SiteShare::EncodeStatus(false, instance_);
    mosquitto_will_set(client_,
                       SiteShare::Topic(settings_.site, settings_.station, SiteShare::Kind::Status)
                           .toUtf8()
                           .constData(),
                       int(will.size()), will.constData(), 1, true);
    mosquitto_reconnect_delay_set(client_, 1, 10, true);
    // Called on the library's thread: each is handed to the event loop as it is.
    mosquitto_connect_callback_set(client_, [](mosquitto*, void* self, int result) {
        QMetaObject::invokeMethod(
            static_cast<SiteLink*>(self),
            [self, result] { static_cast<SiteLink*>(self)->onConnected(result); },
            Qt::QueuedConnection);
    });
    mosquitto_disconnect_callback_set(client_, [](mosquitto*, void* self, int) {
        QMetaObject::invokeMethod(
            static_cast<SiteLink*>(self),
            [self] { static_cast<SiteLink*>(self)->onDisconnected(); }, Qt::QueuedConnection);
    });
    mosquitto_message_callback_set(
        client_, [](mosquitto*, void* self, const mosquitto_message* message) {
            if (!static_cast<SiteLink*>(self)->admit(message->topic, message->payloadlen,
                                                     message->retain))
                return;
            const QString topic = QString::fromUtf8(message->topic);
            const QByteArray payload(static_cast<const char*>(message->payload),
                                     qsizetype(message->payloadlen));
            const bool retained = message->retain;
            QMetaObject::invokeMethod(
                static_cast<SiteLink*>(self),
                [self, topic, payload, retained] {
                    static_cast<SiteLink*>(self)->onMessage(topic, payload, retained);
                },
                Qt::QueuedConnection);
        });
    publishTimer_.setInterval(kPublishIntervalMs);
    connect(&publishTimer_, &QTimer::timeout, this, &SiteLink::publishDue);
    changedTimer_.setSingleShot(true);
    changedTimer_.setInterval(kPublishIntervalMs);
    connect(&changedTimer_, &QTimer::timeout, this, &SiteLink::changed);
    libraryClock_.start();
    lostSince_ = clock_.monotonicSeconds();
}

bool SiteLink::admit(const char* topic, int size, bool retained) {
    // wellix/v1/<site>/<station>/<kind>: counted by site and station, before anything is copied.
    // A retained message comes once per subscription, so the broker's news after connecting is
    // never lost to the rate; one too big is dropped here.
    if (!topic)
        return false;
    const char* end = std::strrchr(topic, '/');
    std::string sender(topic, end ? size_t(end - topic) : std::strlen(topic));
    const auto drop = [this, &sender](const char* why) {
        droppedEarly_.fetch_add(1, std::memory_order_relaxed);
        if (floodersNoted_.size() < 64 && floodersNoted_.insert(sender).second) {
            const std::lock_guard<std::mutex> lock(floodersMutex_);
            floodersToSay_.emplace_back(sender, QString::fromUtf8(why));
        }
        return false;
    };
    if (size < 0 || size > SiteShare::kMaxMessageBytes)
        return drop("zu groß");
    if (retained)
        return true;
    const qint64 second = libraryClock_.elapsed() / 1000;
    // Bounded: a flood of invented names renews the table, never grows it.
    if (queueRates_.size() > 4 * kMaxStations)
        queueRates_.clear();
    QueueRate& rate = queueRates_[sender];
    if (rate.second != second)
        rate = {second, 0};
    if (++rate.count > kMaxMessagesPerSecond)
        return drop("zu viele Nachrichten");
    return true;
}

SiteLink::~SiteLink() {
    if (connected_) {
        // A clean disconnect sends no last will: the station says itself that it is gone, and
        // waits (a little) until the broker has it.
        const QByteArray gone = SiteShare::EncodeStatus(false, instance_);
        int mid = 0;
        mosquitto_publish_callback_set(client_, [](mosquitto*, void* self, int done) {
            // Any message that the broker confirms: the "gone" one may be confirmed before
            // its number is known here.
            static_cast<SiteLink*>(self)->confirmed_.store(done);
        });
        if (publish(SiteShare::Kind::Status, gone, true, &mid)) {
            // Sent last, so confirmed last (the broker answers in order).
            QDeadlineTimer deadline(1000);
            while (confirmed_.load() != mid && !deadline.hasExpired())
                QThread::msleep(5);
        }
    }
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
}

void SiteLink::start() {
    mosquitto_loop_start(client_);
    mosquitto_connect_async(client_, settings_.host.toUtf8().constData(), settings_.port, 30);
    publishTimer_.start();
}

bool SiteLink::fresh(const Remote& remote) const {
    return connected_ && remote.online &&
           clock_.monotonicSeconds() - remote.heardAt <= kStaleSeconds;
}

bool SiteLink::nameTaken() const {
    return nameTakenUntil_ > clock_.monotonicSeconds();
}

bool SiteLink::reaches(const QString& station) const {
    const auto found = remotes_.find({settings_.site, station});
    return found != remotes_.end() && fresh(found->second);
}

void SiteLink::changedSoon() {
    ++revision_;
    if (!changedTimer_.isActive())
        changedTimer_.start();
}

void SiteLink::say(const QString& text, bool alarm) {
    const double now = clock_.monotonicSeconds();
    if (now - saidMinute_ >= 60.0) {
        if (saidCount_ > kSaidPerMinute)
            emit said(QStringLiteral("Verbund: %1 weitere Meldungen nicht angezeigt")
                          .arg(saidCount_ - kSaidPerMinute),
                      false);
        saidMinute_ = now;
        saidCount_ = 0;
    }
    if (++saidCount_ <= kSaidPerMinute)
        emit said(text, alarm);
}

void SiteLink::forgetOldest() {
    // The one heard from longest ago: a forger's retained news goes before a line that speaks.
    auto oldest = remotes_.begin();
    for (auto it = remotes_.begin(); it != remotes_.end(); ++it) {
        if (it->second.heardAt < oldest->second.heardAt)
            oldest = it;
    }
    if (oldest == remotes_.end())
        return;
    freshNow_.erase(oldest->first);
    silent_.erase(oldest->first);
    remotes_.erase(oldest);
}

void SiteLink::checkOwnName(const QString& instance, bool retained) {
    // The broker hands back this station's own messages; one of another instance sent now is a
    // second station under this name (one it kept from before is this station's last run).
    if (instance.isEmpty() || instance == instance_ || retained)
        return;
    nameTakenUntil_ = clock_.monotonicSeconds() + kStaleSeconds;
    if (!nameTakenSaid_) {
        nameTakenSaid_ = true;
        say(QStringLiteral("Zwei Stationen heißen %1 – eine umbenennen!").arg(settings_.station));
    }
    changedSoon();
}

void SiteLink::onConnected(int result) {
    if (result != 0) {
        say(QStringLiteral("Verbund: Broker %1:%2 lehnt ab (%3)")
                .arg(settings_.host)
                .arg(settings_.port)
                .arg(QString::fromUtf8(mosquitto_connack_string(result))));
        return;
    }
    connected_ = true;
    lostSince_.reset();
    quietUntil_ = clock_.monotonicSeconds() + kSettleSeconds;
    publish(SiteShare::Kind::Status, SiteShare::EncodeStatus(true, instance_));
    // Everything once more: the broker may have lost what it retained.
    resend_ = true;
    for (const QString& site : QStringList{settings_.site} + settings_.neighbours)
        mosquitto_subscribe(client_, nullptr,
                            QStringLiteral("wellix/v1/%1/+/+").arg(site).toUtf8().constData(), 1);
    say(QStringLiteral("Verbund: verbunden mit %1:%2").arg(settings_.host).arg(settings_.port));
    ++revision_;
    emit changed();
}

void SiteLink::onDisconnected() {
    if (!connected_)
        return;
    connected_ = false;
    const double now = clock_.monotonicSeconds();
    lostSince_ = now;
    drops_.push_back(now);
    while (!drops_.empty() && now - drops_.front() > 60.0)
        drops_.pop_front();
    if (int(drops_.size()) >= kDropsSaid && !dropsSaid_) {
        // Said once: the same login or client id used twice knocks both off again and again.
        dropsSaid_ = true;
        say(QStringLiteral("Verbund: der Broker trennt diese Station immer wieder – nutzt eine "
                           "zweite Station den Namen %1 oder die Anmeldung %2?")
                .arg(settings_.station,
                     settings_.user.isEmpty() ? QStringLiteral("(keine)") : settings_.user));
    } else {
        say(QStringLiteral("Verbindung zum Verbund fehlt seit %1")
                .arg(clock_.timeOfDay().toString(QStringLiteral("HH:mm"))));
    }
    ++revision_;
    emit changed();
}

void SiteLink::drop(const QString& from, const QString& why) {
    ++dropped_;
    if (droppedSaid_.size() < 64 && droppedSaid_.insert(from).second)
        say(QStringLiteral("Verbund: Nachricht von %1 verworfen: %2").arg(from, why));
}

void SiteLink::onMessage(const QString& topic, const QByteArray& payload, bool retained) {
    const std::optional<SiteShare::TopicParts> parts = SiteShare::ParseTopic(topic);
    const bool ownSite = parts && parts->site == settings_.site;
    if (!parts || (!ownSite && !settings_.neighbours.contains(parts->site))) {
        drop(topic.left(80), QStringLiteral("unerwartetes Thema"));
        return;
    }
    // A release asked at another site is none of this station's business: not a fault.
    if (!ownSite && parts->kind == SiteShare::Kind::Release)
        return;
    QString why;
    if (ownSite && parts->station == settings_.station) {
        // Our own, as the broker hands it back: only a second station under this name matters.
        QString instance;
        if (parts->kind == SiteShare::Kind::Status)
            SiteShare::DecodeStatus(payload, nullptr, &instance);
        else if (parts->kind == SiteShare::Kind::State)
            if (const std::optional<SiteShare::State> state = SiteShare::DecodeState(payload))
                instance = state->instance;
        checkOwnName(instance, retained);
        return;
    }
    const QString from = parts->site + u'/' + parts->station;
    const Key key{parts->site, parts->station};
    if (!remotes_.count(key) && remotes_.size() >= kMaxStations)
        forgetOldest();
    const double now = clock_.monotonicSeconds();
    Remote& remote = remotes_[key];
    remote.site = parts->site;
    remote.station = parts->station;
    remote.neighbour = !ownSite;
    // A message the broker kept is as old as it says: a station stopped an hour ago is not
    // current for the first seconds after this one starts.
    double heardAt = now;
    switch (parts->kind) {
        case SiteShare::Kind::Status: {
            const std::optional<bool> online = SiteShare::DecodeStatus(payload, &why);
            if (!online)
                return drop(from, why);
            remote.online = *online;
            if (retained && *online)
                heardAt = std::min(remote.heardAt, now);
            break;
        }
        case SiteShare::Kind::State: {
            std::optional<SiteShare::State> state = SiteShare::DecodeState(payload, &why);
            if (!state)
                return drop(from, why);
            if (retained) {
                const QDateTime sent(state->day.isValid() ? state->day : clock_.today(),
                                     state->time);
                const qint64 age = sent.secsTo(QDateTime(clock_.today(), clock_.timeOfDay()));
                heardAt = age >= 0 ? now - double(age) : now - 2 * kStaleSeconds;
                if (state->day.isValid() && state->day != clock_.today())
                    heardAt = now - 2 * kStaleSeconds;
            }
            remote.state = std::move(state);
            remote.online = true;
            break;
        }
        case SiteShare::Kind::Claims: {
            std::optional<SiteShare::Claims> claims = SiteShare::DecodeClaims(payload, &why);
            if (!claims)
                return drop(from, why);
            remote.claims = std::move(*claims);
            ++remote.boardRevision;
            if (retained)
                heardAt = std::min(remote.heardAt, now);
            break;
        }
        case SiteShare::Kind::Release: {
            // Only a line of this site releases here, and only what it asks now: one the broker
            // kept from before is no word of now.
            if (retained)
                return drop(from, QStringLiteral("unerwartete Abmeldung"));
            const std::optional<SiteShare::Release> release =
                SiteShare::DecodeRelease(payload, &why);
            if (!release)
                return drop(from, why);
            if (release->station != settings_.station && !release->all)
                return;  // asked of another line
            if (!releaseHolds(*release, parts->station))
                return drop(from, QStringLiteral("Abmeldung ohne gültigen Nachweis des "
                                                 "Flugleiters, nicht ausgeführt"));
            emit releaseAsked(*release, parts->station);
            return;
        }
        case SiteShare::Kind::Alarms: {
            std::optional<SiteShare::Alarms> alarms = SiteShare::DecodeAlarms(payload, &why);
            if (!alarms)
                return drop(from, why);
            remote.alarms = std::move(*alarms);
            ++remote.boardRevision;
            if (retained)
                heardAt = std::min(remote.heardAt, now);
            break;
        }
    }
    remote.heardAt = std::max(remote.heardAt, heardAt);
    if (remote.heardAt >= now - kStaleSeconds)
        remote.heardTime = clock_.timeOfDay().addSecs(-int(now - remote.heardAt));
    if (fresh(remote)) {
        freshNow_.insert(key);
        if (silent_.erase(key))
            say(Who(remote) + QStringLiteral(" wieder da"));
    }
    changedSoon();
}

bool SiteLink::releaseHolds(const SiteShare::Release& release, const QString& from) {
    if (!SiteShare::ProofHolds(lineKey_, settings_.site, from, release))
        return false;
    // Within the minute it was asked, and never taken twice.
    const qint64 nowSeconds = QDateTime(clock_.today(), clock_.timeOfDay()).toSecsSinceEpoch();
    if (std::abs(nowSeconds - release.at) > kReleaseWindowSeconds)
        return false;
    const double now = clock_.monotonicSeconds();
    while (!noncesSeen_.empty() && now - noncesSeen_.front().first > 2 * kReleaseWindowSeconds)
        noncesSeen_.pop_front();
    for (const auto& [at, nonce] : noncesSeen_) {
        if (nonce == release.nonce)
            return false;
    }
    if (noncesSeen_.size() >= 256)
        noncesSeen_.pop_front();
    noncesSeen_.emplace_back(now, release.nonce);
    return true;
}

void SiteLink::checkFresh() {
    // While the link is down its own loss says it for all of them; just after it is back, what
    // the broker retained is still on its way.
    if (!connected_ || clock_.monotonicSeconds() < quietUntil_)
        return;
    bool any = false;
    const double at = clock_.monotonicSeconds();
    const QDate today = clock_.today();
    for (auto it = remotes_.begin(); it != remotes_.end();) {
        const Remote& r = it->second;
        const bool holdsToday = (!r.claims.claims.empty() && r.claims.day == today) ||
                                (!r.alarms.alarms.empty() && r.alarms.day == today);
        if (at - r.heardAt > kForgetSeconds && !holdsToday) {
            freshNow_.erase(it->first);
            silent_.erase(it->first);
            it = remotes_.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    for (const auto& [key, remote] : remotes_) {
        const bool now = fresh(remote);
        if (now == bool(freshNow_.count(key)))
            continue;
        any = true;
        const QString who = Who(remote);
        if (now) {
            freshNow_.insert(key);
            if (silent_.erase(key))
                say(who + QStringLiteral(" wieder da"));
        } else {
            freshNow_.erase(key);
            silent_.insert(key);
            say(QStringLiteral("%1 meldet sich nicht seit %2 – Stand unbekannt")
                    .arg(who, remote.heardTime.toString(QStringLiteral("HH:mm"))));
        }
    }
    if (nameTakenSaid_ && !nameTaken()) {
        nameTakenSaid_ = false;
        any = true;
    }
    if (any) {
        ++revision_;
        emit changed();
    }
}

bool SiteLink::sendRelease(SiteShare::Release release) {
    if (!connected_ || lineKey_.isEmpty() || (!release.all && !reaches(release.station)))
        return false;
    release.at = QDateTime(clock_.today(), clock_.timeOfDay()).toSecsSinceEpoch();
    release.nonce = SiteShare::NewInstance();
    release.proof = SiteShare::ReleaseProof(lineKey_, settings_.site, settings_.station, release);
    return publish(SiteShare::Kind::Release, SiteShare::Encode(release), false);
}

bool SiteLink::publish(SiteShare::Kind kind, const QByteArray& payload, bool retained, int* mid) {
    return mosquitto_publish(
               client_, mid,
               SiteShare::Topic(settings_.site, settings_.station, kind).toUtf8().constData(),
               int(payload.size()), payload.constData(), 1, retained) == MOSQ_ERR_SUCCESS;
}

void SiteLink::sayFlooders() {
    std::vector<std::pair<std::string, QString>> flooders;
    {
        const std::lock_guard<std::mutex> lock(floodersMutex_);
        flooders.swap(floodersToSay_);
    }
    for (const auto& [sender, why] : flooders) {
        // wellix/v1/<site>/<station>: said as "<site>/<station>", once per sender.
        const QString from = QString::fromUtf8(sender.c_str()).section(u'/', 2).left(80);
        if (droppedSaid_.size() < 64 && droppedSaid_.insert(from).second)
            say(QStringLiteral("Verbund: Nachricht von %1 verworfen: %2").arg(from, why));
    }
}

void SiteLink::publishDue() {
    sayFlooders();
    checkFresh();
    if (!connected_ || !source_)
        return;
    const double now = clock_.monotonicSeconds();
    Shared shared = source_();
    shared.state.day = shared.claims.day = shared.alarms.day = clock_.today();
    shared.state.instance = shared.claims.instance = shared.alarms.instance = instance_;
    // The state is compared without its time: a station whose bands stay as they are sends its
    // state only with the heartbeat, so that a big site's broker is not flooded.
    SiteShare::State timeless = shared.state;
    timeless.time = QTime();
    const QByteArray keys[3] = {SiteShare::Encode(timeless), SiteShare::Encode(shared.claims),
                                SiteShare::Encode(shared.alarms)};
    const SiteShare::Kind kinds[3] = {SiteShare::Kind::State, SiteShare::Kind::Claims,
                                      SiteShare::Kind::Alarms};
    // The state when it changed and at least every heartbeat, so the others know this station
    // is alive; claims and alarms when they changed.
    const bool heartbeat = now - lastStateSent_ >= kHeartbeatMs / 1000.0;
    for (int i = 0; i < 3; ++i) {
        if (keys[i] == sent_[i] && !resend_ && !(i == 0 && heartbeat))
            continue;
        publish(kinds[i], i == 0 ? SiteShare::Encode(shared.state) : keys[i]);
        sent_[i] = keys[i];
        if (i == 0)
            lastStateSent_ = now;
    }
    resend_ = false;
}
