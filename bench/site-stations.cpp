// SPDX-License-Identifier: GPL-3.0-or-later
// site-stations: the stations of a big site on one broker. STATIONS simulated stations of site
// "pokal" publish their state (a busy channel that moves every 10 s or so, as pilots switch on
// and off, and the 5 s heartbeat) and a claim each, as field stations do; one more, "probe", claims
// a channel nobody holds every two seconds and releases it again. The real station (Wellix
// --headless on WEB_PORT, a station of the same site) is watched as a phone watches it, over its
// WebSocket: the time from the probe's claim leaving this process to the real station's page
// holding it ("lineClaims") is the latency a pilot at another line sees before the channel is
// refused there. Prints median and maximum. Usage: site-stations BROKER_PORT WEB_PORT STATIONS
// SECONDS

#include "common/channelplan.h"
#include "common/chartstate.h"
#include "common/clock.h"
#include "site/sitelink.h"
#include "site/siteshare.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: site-stations BROKER_PORT WEB_PORT STATIONS SECONDS\n");
        return 2;
    }
    const quint16 brokerPort = quint16(args[1].toUInt());
    const quint16 webPort = quint16(args[2].toUInt());
    const int stations = args[3].toInt();
    const int seconds = args[4].toInt();
    SystemClock clock;
    const auto settings = [brokerPort](const QString& name) {
        StationSettings::Link link;
        link.host = QStringLiteral("127.0.0.1");
        link.port = brokerPort;
        link.site = QStringLiteral("pokal");
        link.station = name;
        return link;
    };

    // The simulated stations: each claims a channel of 40 MHz and hears a few of 35 MHz busy.
    std::vector<std::unique_ptr<SiteLink>> others;
    for (int i = 0; i < stations; ++i) {
        auto link = std::make_unique<SiteLink>(settings(QStringLiteral("sim-%1").arg(i)), clock);
        const int claimed = ChannelPlan::channelOfSlot(Band::Mhz40, i % 30).value_or(50);
        link->setSource([i, claimed, &clock] {
            SiteLink::Shared shared;
            // A pilot switching on or off at each station every 10 s or so.
            const int turn = (clock.timeOfDay().msecsSinceStartOfDay() / 1000 + i) / 10;
            shared.state.time = clock.timeOfDay();
            shared.state.bands = {{Band::Mhz35, true, true, {61 + (i + turn) % 20}}};
            shared.claims.claims = {
                {Band::Mhz40, claimed, QString(), false, QTime(10, 0), QString()}};
            return shared;
        });
        link->start();
        others.push_back(std::move(link));
    }

    // The probe: claims 35 MHz channel 70 and releases it again, in turns.
    SiteLink probe(settings(QStringLiteral("probe")), clock);
    bool claiming = false;
    QElapsedTimer sent;
    probe.setSource([&claiming] {
        SiteLink::Shared shared;
        if (claiming)
            shared.claims.claims = {
                {Band::Mhz35, 70, QStringLiteral("Probe"), false, QTime(10, 0), QString()}};
        return shared;
    });
    probe.start();

    std::vector<double> latencies;
    bool waiting = false;
    QWebSocket phone;
    QObject::connect(&phone, &QWebSocket::textMessageReceived, &phone, [&](const QString& text) {
        if (!waiting)
            return;
        const QJsonObject band = QJsonDocument::fromJson(text.toUtf8()).object();
        for (const QJsonValue& c : band.value(QStringLiteral("lineClaims")).toArray()) {
            if (c[QStringLiteral("station")] == QStringLiteral("probe") &&
                c[QStringLiteral("channel")].toInt() == 70) {
                latencies.push_back(double(sent.nsecsElapsed()) / 1e6);
                waiting = false;
            }
        }
    });
    phone.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(webPort)));

    QTimer turns;
    turns.setInterval(1000);
    int turn = 0;
    QObject::connect(&turns, &QTimer::timeout, &app, [&] {
        if (++turn > seconds)
            return QCoreApplication::quit();
        claiming = turn % 2 == 0;
        if (claiming) {
            sent.start();  // the probe's next beat (within 250 ms) sends it
            waiting = true;
        }
    });
    QTimer::singleShot(3000, &app, [&turns] { turns.start(); });  // all connected first
    app.exec();

    int connected = 0;
    for (const auto& link : others)
        connected += link->connected() ? 1 : 0;
    std::sort(latencies.begin(), latencies.end());
    if (latencies.empty()) {
        std::printf("site-stations: %d of %d stations connected; the probe's claim never arrived\n",
                    connected, stations);
        return 1;
    }
    std::printf(
        "site-stations: %d of %d stations connected; probe claim -> real station's page "
        "over %zu claims: median %.0f ms, max %.0f ms (the probe's own beat adds up to "
        "%d ms)\n",
        connected, stations, latencies.size(), latencies[latencies.size() / 2], latencies.back(),
        SiteLink::kPublishIntervalMs);
    return 0;
}
