// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/stationannouncer.h"

#include "board/frequencyboard.h"
#include "common/textforms.h"
#include "live/session.h"
#include "runtime/monitorruntime.h"
#include "runtime/receivers.h"
#include "web/livebandserver.h"

#include <QJsonArray>
#include <QJsonObject>

#include <chrono>

// Members are built in declaration order, so voice_ exists before announcer_ is given it; the
// announcer also gets the runtime's clock, the repeat interval, and a callback that writes each
// line it says into the event list through log.
StationAnnouncer::StationAnnouncer(MonitorRuntime& runtime, const AnnounceSettings& settings)
    : runtime_(runtime),
      voice_(settings.voice),
      announcer_(
          voice_, runtime.clock(), [this](const QString& line) { log(line); },
          settings.repeatSeconds) {
    // Problems found while reading the announce settings go into the event list before anything is
    // spoken.
    for (const QString& error : settings.errors)
        log(error);
    // The voice's failures and successes are passed on, so the announcer always knows whether
    // speaking currently works.
    connect(&voice_, &SoundVoice::failed, this,
            [this](const QString& why) { announcer_.voiceFailed(why); });
    connect(&voice_, &SoundVoice::spoke, this, [this] { announcer_.voiceWorks(); });
    // look runs every kLookMs (500 ms), so an alarm that arises is handed on within half a second.
    look_.callOnTimeout(this, &StationAnnouncer::look);
    look_.start(std::chrono::milliseconds(kLookMs));
}

StationAnnouncer::~StationAnnouncer() = default;

// Alarms are gathered in a fixed order: the board's open alarms, then channels held at two lines,
// then lost receivers. Without a board, only receiver losses can stand.
std::vector<Announcement> StandingAnnouncements(MonitorRuntime& runtime) {
    std::vector<Announcement> alarms;
    if (FrequencyBoard* board = runtime.board()) {
        for (const FrequencyBoard::Alarm& a : board->openAlarms()) {
            alarms.push_back(a.senderChannel ? AnnouncementTexts::SenderOnHeld(
                                                   a.band, a.channel, a.senderPilot, a.holderPilot)
                                             : AnnouncementTexts::Unclaimed(a.band, a.channel));
        }
        // A channel held here and at another flight line of the site.
        for (const BoardClaim& own : board->claims()) {
            for (const FrequencyBoard::RemoteHold& hold :
                 board->remoteHoldsAt(own.band, own.channel)) {
                // Only a hold at this site's own lines counts, not a neighbour's, and only one
                // that is not sending, on the same channel. The break keeps each own claim to one
                // DoubleClaim, however many lines hold it.
                if (!hold.neighbour && !hold.sending && hold.channel == own.channel) {
                    alarms.push_back(AnnouncementTexts::DoubleClaim(own.band, own.channel));
                    break;
                }
            }
        }
    }
    // A receiver whose lines stopped long enough for its chart to give way to the notice.
    if (runtime.session().reception() == Reception::NoData)
        alarms.push_back(AnnouncementTexts::ReceiverLost(QStringLiteral("Empfänger 1")));
    // The first receiver is always called "Empfänger 1"; further ones go by their own names.
    for (const auto& receiver : runtime.furtherReceivers()) {
        if (receiver->session().reception() == Reception::NoData)
            alarms.push_back(AnnouncementTexts::ReceiverLost(receiver->name()));
    }
    return alarms;
}

void StationAnnouncer::silence(const QString& by) {
    announcer_.silence(by);
    emit changed();
}

void StationAnnouncer::endSilence(const QString& by) {
    announcer_.endSilence(by);
    // Looks at once, so standing alarms reach the announcer without waiting up to 500 ms for the
    // timer.
    look();
    emit changed();
}

void StationAnnouncer::look() {
    // changed is emitted only when the silence flips during update, for example when it runs out
    // on its own.
    const bool wasSilenced = announcer_.silenced();
    announcer_.update(StandingAnnouncements(runtime_));
    if (wasSilenced != announcer_.silenced())
        emit changed();
}

void StationAnnouncer::log(const QString& line) {
    runtime_.session().announce(FixedTime(runtime_.clock().timeOfDay()) + QStringLiteral("  ") +
                                line);
}

void WireAnnouncements(MonitorRuntime& runtime, LiveBandServer& web) {
    // Built anew on each call. It works without an announcer too: then station and silent are both
    // false.
    web.setAnnouncements([&runtime] {
        QJsonArray alarms;
        for (const Announcement& a : StandingAnnouncements(runtime))
            alarms.append(
                QJsonObject{{QStringLiteral("key"), a.key}, {QStringLiteral("text"), a.spoken}});
        const StationAnnouncer* station = runtime.announcer();
        QJsonObject state{{QStringLiteral("station"), station != nullptr},
                          {QStringLiteral("silent"), station && station->silenced()},
                          {QStringLiteral("alarms"), alarms}};
        if (station && station->silenced())
            state.insert(QStringLiteral("until"),
                         station->silencedUntil().toString(QStringLiteral("HH:mm")));
        return state;
    });
    StationAnnouncer* station = runtime.announcer();
    // Without an announcer no silence handler is set, and the pages only show the alarms.
    if (!station)
        return;
    // Both silencing and ending it are credited to the warden, and the handler always reports
    // success.
    web.setSilence([station](bool silent) {
        if (silent)
            station->silence(QString::fromUtf8(kByWarden));
        else
            station->endSilence(QString::fromUtf8(kByWarden));
        return true;
    });
    // A change in silence makes the pages refresh, just as a band change does.
    QObject::connect(station, &StationAnnouncer::changed, &web, &LiveBandServer::bandChanged);
}
