// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/sitelink.h"

#include "common/clock.h"
#include "common/textforms.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <mosquitto.h>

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
    const QByteArray id = ("wellix-" + settings_.site + u'-' + settings_.station).toUtf8();
    client_ = mosquitto_new(id.constData(), true, this);
    mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    if (!settings_.user.isEmpty())
        mosquitto_username_pw_set(client_, settings_.user.toUtf8().constData(),
                                  settings_.password.toUtf8().constData());
    if (!settings_.caFile.isEmpty())
        mosquitto_tls_set(client_, settings_.caFile.toLocal8Bit().constData(), nullptr, nullptr,
                          nullptr, nullptr);
    // The last will: the broker says for the station that it is gone.
    const QByteArray will = SiteShare::EncodeStatus(false);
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
    lostSince_ = clock_.monotonicSeconds();
}

SiteLink::~SiteLink() {
    if (connected_) {
        // A clean disconnect sends no last will: the station says itself that it is gone, and
        // waits (a little) until the broker has it.
        const QByteArray gone = SiteShare::EncodeStatus(false);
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

void SiteLink::onConnected(int result) {
    if (result != 0) {
        emit said(QStringLiteral("Verbund: Broker %1:%2 lehnt ab (%3)")
                      .arg(settings_.host)
                      .arg(settings_.port)
                      .arg(QString::fromUtf8(mosquitto_connack_string(result))));
        return;
    }
    connected_ = true;
    lostSince_.reset();
    quietUntil_ = clock_.monotonicSeconds() + kSettleSeconds;
    publish(SiteShare::Kind::Status, SiteShare::EncodeStatus(true));
    // Everything once more: the broker may have lost what it retained.
    resend_ = true;
    for (const QString& site : QStringList{settings_.site} + settings_.neighbours)
        mosquitto_subscribe(client_, nullptr,
                            QStringLiteral("wellix/v1/%1/+/+").arg(site).toUtf8().constData(), 1);
    emit said(
        QStringLiteral("Verbund: verbunden mit %1:%2").arg(settings_.host).arg(settings_.port));
    emit changed();
}

void SiteLink::onDisconnected() {
    if (!connected_)
        return;
    connected_ = false;
    lostSince_ = clock_.monotonicSeconds();
    emit said(QStringLiteral("Verbindung zum Verbund fehlt seit %1")
                  .arg(clock_.timeOfDay().toString(QStringLiteral("HH:mm"))));
    emit changed();
}

void SiteLink::drop(const QString& from, const QString& why) {
    ++dropped_;
    if (droppedSaid_.insert(from).second)
        emit said(QStringLiteral("Verbund: Nachricht von %1 verworfen: %2").arg(from, why));
}

void SiteLink::onMessage(const QString& topic, const QByteArray& payload, bool retained) {
    const std::optional<SiteShare::TopicParts> parts = SiteShare::ParseTopic(topic);
    const bool ownSite = parts && parts->site == settings_.site;
    if (!parts || (!ownSite && !settings_.neighbours.contains(parts->site))) {
        drop(topic.left(80), QStringLiteral("unerwartetes Thema"));
        return;
    }
    if (ownSite && parts->station == settings_.station)
        return;  // our own, as the broker keeps it
    const QString from = parts->site + u'/' + parts->station;
    const Key key{parts->site, parts->station};
    if (!remotes_.count(key) && remotes_.size() >= kMaxStations)
        return drop(QStringLiteral("weiteren Stationen"), QStringLiteral("zu viele Stationen"));
    // Counted before it is read: a flood costs no parsing.
    Rate& rate = rates_[key];
    const double now = clock_.monotonicSeconds();
    if (now - rate.since >= 1.0)
        rate = {now, 0};
    if (++rate.count > kMaxMessagesPerSecond && !retained)
        return drop(from, QStringLiteral("zu viele Nachrichten"));
    Remote& remote = remotes_[key];
    remote.site = parts->site;
    remote.station = parts->station;
    remote.neighbour = !ownSite;
    QString why;
    switch (parts->kind) {
        case SiteShare::Kind::Status: {
            const std::optional<bool> online = SiteShare::DecodeStatus(payload, &why);
            if (!online)
                return drop(from, why);
            remote.online = *online;
            break;
        }
        case SiteShare::Kind::State: {
            std::optional<SiteShare::State> state = SiteShare::DecodeState(payload, &why);
            if (!state)
                return drop(from, why);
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
            break;
        }
        case SiteShare::Kind::Release: {
            // Only a line of this site releases here, and only what it asks now: one the broker
            // kept from before is no word of now.
            if (!ownSite || retained)
                return drop(from, QStringLiteral("unerwartete Abmeldung"));
            const std::optional<SiteShare::Release> release =
                SiteShare::DecodeRelease(payload, &why);
            if (!release)
                return drop(from, why);
            if (release->station == settings_.station)
                emit releaseAsked(*release, parts->station);
            break;
        }
        case SiteShare::Kind::Alarms: {
            std::optional<SiteShare::Alarms> alarms = SiteShare::DecodeAlarms(payload, &why);
            if (!alarms)
                return drop(from, why);
            remote.alarms = std::move(*alarms);
            ++remote.boardRevision;
            break;
        }
    }
    remote.heardAt = clock_.monotonicSeconds();
    remote.heardTime = clock_.timeOfDay();
    if (fresh(remote)) {
        freshNow_.insert(key);
        if (silent_.erase(key))
            emit said(Who(remote) + QStringLiteral(" wieder da"));
    }
    emit changed();
}

void SiteLink::checkFresh() {
    // While the link is down its own loss says it for all of them; just after it is back, what
    // the broker retained is still on its way.
    if (!connected_ || clock_.monotonicSeconds() < quietUntil_)
        return;
    bool any = false;
    for (const auto& [key, remote] : remotes_) {
        const bool now = fresh(remote);
        if (now == bool(freshNow_.count(key)))
            continue;
        any = true;
        const QString who = Who(remote);
        if (now) {
            freshNow_.insert(key);
            if (silent_.erase(key))
                emit said(who + QStringLiteral(" wieder da"));
        } else {
            freshNow_.erase(key);
            silent_.insert(key);
            emit said(QStringLiteral("%1 meldet sich nicht seit %2 – Stand unbekannt")
                          .arg(who, remote.heardTime.toString(QStringLiteral("HH:mm"))));
        }
    }
    if (any)
        emit changed();
}

bool SiteLink::sendRelease(const SiteShare::Release& release) {
    if (!connected_)
        return false;
    return publish(SiteShare::Kind::Release, SiteShare::Encode(release), false);
}

bool SiteLink::publish(SiteShare::Kind kind, const QByteArray& payload, bool retained, int* mid) {
    return mosquitto_publish(
               client_, mid,
               SiteShare::Topic(settings_.site, settings_.station, kind).toUtf8().constData(),
               int(payload.size()), payload.constData(), 1, retained) == MOSQ_ERR_SUCCESS;
}

void SiteLink::publishDue() {
    checkFresh();
    if (!connected_ || !source_)
        return;
    const double now = clock_.monotonicSeconds();
    const Shared shared = source_();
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
