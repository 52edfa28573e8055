// SPDX-License-Identifier: GPL-3.0-or-later
// The forgers of bench/site-forgers: STATIONS invented stations of the site "pokal", each with
// its full retained state (every channel busy), claims (every channel, long names) and alarms
// (every channel, with causes), published as fast as the broker takes them.
//   site-forge PORT STATIONS
#include "common/channelplan.h"
#include "common/chartstate.h"
#include "site/siteshare.h"

#include <QCoreApplication>
#include <QDate>
#include <QString>
#include <QThread>

#include <mosquitto.h>

#include <atomic>
#include <cstdio>

// Builds one station's four payloads, then publishes them under a topic per invented station, with
// QoS 1 and retained. It throttles on the broker's acknowledgements and waits for all of them
// before it disconnects.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "site-forge PORT STATIONS\n");
        return 2;
    }
    const int port = QString::fromLatin1(argv[1]).toInt();
    const int stations = QString::fromLatin1(argv[2]).toInt();
    SiteShare::State state;
    state.time = QTime::currentTime();
    state.day = QDate::currentDate();
    SiteShare::Claims claims;
    claims.day = state.day;
    SiteShare::Alarms alarms;
    alarms.day = state.day;
    // Every slot of both bands that maps to a channel becomes busy, claimed and alarmed, so each
    // payload is as large as the channel plan allows.
    for (int band : {Band::Mhz35, Band::Mhz40}) {
        SiteShare::BandState heard{band, true, true, {}};
        for (int slot = ChannelPlan::firstSlot(band); slot <= ChannelPlan::lastSlot(band); ++slot) {
            const std::optional<int> channel = ChannelPlan::channelOfSlot(band, slot);
            if (!channel)
                continue;
            heard.busy.push_back(*channel);
            claims.claims.push_back({band, *channel, QStringLiteral("Mallory Mustermann-Muste"),
                                     true, state.time, QString()});
            SiteShare::Alarm alarm;
            alarm.band = band;
            alarm.channel = *channel;
            alarm.since = state.time;
            alarms.alarms.push_back(alarm);
        }
        state.bands.push_back(heard);
    }
    // The payloads are encoded once and reused for every station; only the topic differs between
    // stations.
    const QByteArray payloads[4] = {SiteShare::EncodeStatus(true), SiteShare::Encode(state),
                                    SiteShare::Encode(claims), SiteShare::Encode(alarms)};
    const char* kinds[4] = {"status", "state", "claims", "alarms"};
    mosquitto_lib_init();
    mosquitto* client = mosquitto_new(nullptr, true, nullptr);
    // It is static so the captureless lambda, which becomes a plain C callback, can reach it. It
    // is atomic because the callback runs on the network thread that mosquitto_loop_start starts.
    static std::atomic<int> acknowledged{0};
    mosquitto_publish_callback_set(client, [](mosquitto*, void*, int) { ++acknowledged; });
    if (mosquitto_connect(client, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS) {
        std::fprintf(stderr, "site-forge: no broker on %d\n", port);
        return 1;
    }
    mosquitto_loop_start(client);
    int sent = 0;
    for (int i = 0; i < stations; ++i) {
        for (int k = 0; k < 4; ++k) {
            const QByteArray topic = QStringLiteral("wellix/v1/pokal/fake-%1/%2")
                                         .arg(i)
                                         .arg(QLatin1String(kinds[k]))
                                         .toUtf8();
            // The arguments are QoS 1 and retained. A publish the library refuses is retried each
            // millisecond until it is accepted.
            while (mosquitto_publish(client, nullptr, topic.constData(), int(payloads[k].size()),
                                     payloads[k].constData(), 1, true) != MOSQ_ERR_SUCCESS)
                QThread::msleep(1);
            ++sent;
            // Not too far ahead of the broker.
            while (sent - acknowledged.load() > 200)
                QThread::msleep(1);
        }
    }
    // The client is not disconnected until the broker has acknowledged every message sent.
    while (acknowledged.load() < sent)
        QThread::msleep(5);
    // The byte count is for one station's four payloads, which are the same for every station.
    std::printf("%d messages of %d stations (%lld bytes each station)\n", sent, stations,
                static_cast<long long>(payloads[0].size() + payloads[1].size() +
                                       payloads[2].size() + payloads[3].size()));
    mosquitto_disconnect(client);
    mosquitto_loop_stop(client, false);
    mosquitto_destroy(client);
    return 0;
}
