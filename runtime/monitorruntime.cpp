// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/monitorruntime.h"

#include "runtime/boardwiring.h"
#include "runtime/receivers.h"
#include "runtime/stationannouncer.h"
#include "runtime/sitelink.h"
#include "runtime/stationsettings.h"

#include "board/boardcodes.h"
#include "board/boardjournal.h"
#include "board/boardstart.h"
#include "board/frequencyboard.h"
#include "board/livebands.h"
#include "common/channelplan.h"
#include "common/infotext.h"
#include "common/settingkeys.h"
#include "common/setupvalues.h"
#include "common/textforms.h"
#include "common/warninglevel.h"
#include "live/session.h"
#include "report/busyshares.h"
#include "serial/receiverport.h"
#include "web/livebandserver.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {
// The days of recordings the board's advice ranks quiet channels by.
constexpr int kRecentDays = 7;
}  // namespace

MonitorRuntime::MonitorRuntime(MonitorOptions options, Beeper& beeper, const Clock* clock)
    : options_(std::move(options)),
      settings_(QStringLiteral("Wellix")),
      clock_(clock ? clock : &systemClock_),
      beeper_(beeper) {}

MonitorRuntime::~MonitorRuntime() {
    recentDays_.waitForFinished();
    announcer_.reset();
    // The web view listens to the session; the session uses the port and the board.
    web_.reset();
    link_.reset();
    stationBoard_.reset();
    receivers_.clear();
    session_.reset();
}

FrequencyBoard* MonitorRuntime::board() {
    return stationBoard_ ? &stationBoard_->board() : nullptr;
}

const BoardJournal* MonitorRuntime::boardJournal() const {
    return stationBoard_ ? &stationBoard_->journal() : nullptr;
}

int MonitorRuntime::stationPortNumber() const {
    const int configured = state_.PortNumber;
    return configured >= PortMap::kFirstPort && configured <= PortMap::kLastPort
               ? configured
               : PortMap::kFirstPort;
}

void MonitorRuntime::load() {
    state_.InfoText = ComposeInfoText(QStringLiteral("Wellix 35/40MHz"));
    LoadSettings(settings_, state_);
    // Every run begins waiting for the receiver, whatever the last one ended in.
    state_.ReceptionState = ReceptionPhase::Waiting;
    state_.ReportedStatus = ReportedReception::None;

    // The ports of Wellix.ini ([Ports] may point them anywhere), and --device for the one used.
    PortMap map(settings_);
    if (!options_.device.isEmpty())
        map.setDevicePath(stationPortNumber(), options_.device);
    port_ = std::make_unique<ReceiverPort>(map);

    session_ = std::make_unique<MonitorSession>(state_, *clock_, beeper_);
    session_->setSender([this](const QByteArray& bytes) { port_->send(bytes); });
    QObject::connect(port_.get(), &ReceiverPort::dataArrived, session_.get(), [this] {
        session_->onData(
            [this]() { return port_->bytesAvailable() > 0 ? port_->readAll() : QByteArray(); });
    });

    // Further receivers, each its own session; the board and the pages see them all.
    bands_ = std::make_unique<LiveBands>(
        LiveBands::Receiver{QStringLiteral("Empfänger 1"), &state_,
                            [this] { return session_->reception() == Reception::Ok; }, nullptr});
    const StationSettings::Receivers further = StationSettings::ReadReceivers(options_, settings_);
    for (const QString& device : further.devices) {
        auto receiver = std::make_unique<FurtherReceiver>(int(receivers_.size()) + 2, device,
                                                          settings_, state_, *clock_, beeper_);
        FurtherReceiver* r = receiver.get();
        bands_->add(
            {r->name(), &r->state(), [r] { return r->current(); }, [r] { return r->watching(); }});
        receivers_.push_back(std::move(receiver));
        receiverStates_.push_back(FurtherState::Starting);
    }
    startBoard();
    startLink();
    // Spoken alarms, once the board and the link they look at are there.
    const AnnounceSettings announce = ReadAnnounceSettings(settings_, options_.announce);
    if (announce.on)
        announcer_ = std::make_unique<StationAnnouncer>(*this, announce);
}

// With [Verbund]: the station shares its bands, claims and alarms with the other stations of its
// site and the neighbouring fields, and the board refuses what another line holds. Without it no
// connection is ever opened; set up wrongly, the station runs alone and says why.
void MonitorRuntime::startLink() {
    const StationSettings::LinkSetting setting = StationSettings::ReadLink(settings_);
    for (const QString& error : setting.errors)
        sayBoardTrouble(QStringLiteral("Verbund aus: ") + error);
    if (!setting.link)
        return;
    link_ = std::make_unique<SiteLink>(*setting.link, *clock_);
    lostSinceText_ = clock_->timeOfDay().toString(QStringLiteral("HH:mm"));
    QObject::connect(link_.get(), &SiteLink::changed, session_.get(), [this] {
        if (link_->connected())
            lostSinceText_.clear();
        else if (lostSinceText_.isEmpty())
            lostSinceText_ = clock_->timeOfDay().toString(QStringLiteral("HH:mm"));
    });
    // What the other lines raise and a channel claimed twice are told here too, once each; the
    // day's journal keeps the whole site's board.
    QObject::connect(link_.get(), &SiteLink::changed, session_.get(), [this] {
        sayLinkNews();
        if (!stationBoard_)
            return;
        for (const auto& [key, remote] : link_->remotes()) {
            int& kept = keptRevisions_[key];
            if (remote.neighbour || remote.boardRevision == kept)
                continue;
            kept = remote.boardRevision;
            stationBoard_->keepLine(remote.station, remote.claims, remote.alarms);
        }
    });
    QObject::connect(link_.get(), &SiteLink::said, session_.get(), [this](const QString& text) {
        session_->announce(FixedTime(clock_->timeOfDay()) + QStringLiteral("  ") + text);
    });
    link_->setSource([this] {
        SiteLink::Shared shared;
        shared.state.time = clock_->timeOfDay();
        for (int band : {Band::Mhz35, Band::Mhz40}) {
            SiteShare::BandState b;
            b.band = band;
            b.watched = bands_->watched(band);
            b.current = bands_->current(band);
            for (int slot = ChannelPlan::firstSlot(band);
                 b.current && slot <= ChannelPlan::lastSlot(band); ++slot) {
                const std::optional<int> channel = ChannelPlan::channelOfSlot(band, slot);
                if (channel && IsBusy(bands_->level(band, slot), bands_->warningLevel()))
                    b.busy.push_back(*channel);
            }
            shared.state.bands.push_back(b);
        }
        if (FrequencyBoard* b = board()) {
            for (const BoardClaim& claim : b->claims()) {
                const std::optional<FrequencyBoard::Checked> checked =
                    b->checkedOf(claim.band, claim.channel);
                shared.claims.claims.push_back(
                    {claim.band, claim.channel, link_->settings().names ? claim.pilot : QString(),
                     claim.wide, claim.since, checked ? CheckWord(checked->result) : QString()});
            }
            for (const FrequencyBoard::Alarm& alarm : b->openAlarms())
                shared.alarms.alarms.push_back({alarm.band, alarm.channel, alarm.since});
        }
        return shared;
    });
    // Another line's warden releases a claim of this board: still the claim the warden saw.
    QObject::connect(
        link_.get(), &SiteLink::releaseAsked, session_.get(),
        [this](const SiteShare::Release& asked, const QString& from) {
            FrequencyBoard* b = board();
            const BoardClaim* held = b ? b->holderOf(asked.band, asked.channel) : nullptr;
            const QString channel = BoardChannelText(asked.band, asked.channel);
            const QString now = FixedTime(clock_->timeOfDay()) + QStringLiteral("  ");
            if (!held || held->channel != asked.channel ||
                QTime(held->since.hour(), held->since.minute()) != asked.since) {
                session_->announce(
                    now + QStringLiteral("Linie %1: Abmeldung von %2 übergangen, die Anmeldung "
                                         "ist nicht mehr dieselbe")
                              .arg(from, channel));
                return;
            }
            session_->announce(
                now + QStringLiteral("Linie %1: Flugleiter meldet %2 ab").arg(from, channel));
            b->releaseByWarden(asked.band, asked.channel, QString::fromUtf8(kByWarden));
        });
    if (FrequencyBoard* b = board()) {
        b->setAskLine([this](int band, const FrequencyBoard::RemoteHold& hold) {
            return link_ && link_->sendRelease({hold.station, band, hold.channel, hold.since});
        });
        b->setRemoteHolds([this](int band) {
            std::vector<FrequencyBoard::RemoteHold> holds;
            if (!link_)
                return holds;
            for (const auto& [key, remote] : link_->remotes()) {
                for (const SiteShare::Claim& c : remote.claims.claims) {
                    if (c.band == band)
                        holds.push_back({remote.site, remote.station, remote.neighbour, c.pilot,
                                         c.channel, c.wide, c.since});
                }
                // A neighbouring field's transmitters, while it is heard from.
                if (!remote.neighbour || !remote.state || !link_->fresh(remote))
                    continue;
                for (const SiteShare::BandState& heard : remote.state->bands) {
                    if (heard.band != band || !heard.current)
                        continue;
                    for (int channel : heard.busy)
                        holds.push_back({remote.site, remote.station, true, QString(), channel,
                                         false, remote.state->time, true});
                }
            }
            return holds;
        });
    }
    link_->start();
}

void MonitorRuntime::startFurtherReceivers(const QString& recordFolder) {
    if (receivers_.empty())
        return;
    for (const auto& receiver : receivers_) {
        if (!recordFolder.isEmpty()) {
            receiver->session().recorder().setDayFileSuffix(QString::number(receiver->number()));
            receiver->session().recorder().startDaily(recordFolder);
        }
        if (!receiver->open())
            std::fprintf(stderr, "Wellix: %s an %s nicht nutzbar: %s; neuer Versuch jede Sekunde\n",
                         qPrintable(receiver->name()), qPrintable(receiver->device()),
                         qPrintable(receiver->port().lastError()));
        else
            std::fprintf(stdout, "Wellix: %s wartet auf den Empfänger an %s\n",
                         qPrintable(receiver->name()), qPrintable(receiver->device()));
    }
    std::fflush(stdout);
    std::fflush(stderr);
    // A receiver lost or back is said once, as it happens (its session tells every reading and
    // every change of its reception; its port when it is unplugged).
    for (size_t i = 0; i < receivers_.size(); ++i) {
        FurtherReceiver& receiver = *receivers_[i];
        QObject::connect(&receiver.session(), &MonitorSession::liveChanged, session_.get(),
                         [this, i] { sayFurtherReception(i); });
        QObject::connect(&receiver.port(), &ReceiverPort::lost, session_.get(),
                         [this, i] { sayFurtherReception(i); });
    }
    // Once a second: a device not there yet.
    auto* watch = new QTimer(session_.get());
    watch->callOnTimeout(session_.get(), [this] {
        for (size_t i = 0; i < receivers_.size(); ++i) {
            const ReceiverPort& port = receivers_[i]->port();
            if (!port.isOpen() && !port.isLost())
                receivers_[i]->open();
            sayFurtherReception(i);
        }
    });
    watch->start(std::chrono::seconds(1));
}

QStringList MonitorRuntime::doubleClaims() const {
    QStringList doubles;
    const FrequencyBoard* b = stationBoard_ ? &stationBoard_->board() : nullptr;
    if (!b || !link_)
        return doubles;
    for (const BoardClaim& own : b->claims()) {
        for (const auto& [key, remote] : link_->remotes()) {
            if (remote.neighbour)
                continue;
            for (const SiteShare::Claim& other : remote.claims.claims) {
                if (other.band != own.band || other.channel != own.channel)
                    continue;
                doubles << QStringLiteral(
                               "Doppelt angemeldet: %1 – %2 (Linie %3) und %4 (Linie %5)")
                               .arg(BoardChannelText(own.band, own.channel), own.pilot,
                                    link_->settings().station,
                                    other.pilot.isEmpty() ? QStringLiteral("ein Pilot")
                                                          : other.pilot,
                                    remote.station);
            }
        }
    }
    return doubles;
}

void MonitorRuntime::sayLinkNews() {
    const QString now = FixedTime(clock_->timeOfDay()) + QStringLiteral("  ");
    std::set<QString> alarms;
    for (const auto& [key, remote] : link_->remotes()) {
        if (remote.neighbour)
            continue;
        for (const SiteShare::Alarm& a : remote.alarms.alarms) {
            const QString line = QStringLiteral("%1  nicht angemeldet! (Linie %2)")
                                     .arg(BoardChannelText(a.band, a.channel), remote.station);
            alarms.insert(line);
            if (!linkAlarmsSaid_.count(line))
                session_->announce(now + line, true);
        }
    }
    linkAlarmsSaid_ = alarms;
    std::set<QString> doubles;
    for (const QString& line : doubleClaims()) {
        doubles.insert(line);
        if (!doublesSaid_.count(line))
            session_->announce(now + line, true);
    }
    doublesSaid_ = doubles;
}

void MonitorRuntime::sayFurtherReception(size_t i) {
    FurtherReceiver& receiver = *receivers_[i];
    const bool current = receiver.current();
    // Lost once it has spoken (its band counts) and its start is over, back once it was said
    // lost. Its first reading is shown while it still starts: no loss to tell then.
    const bool started = receiver.session().reception() != Reception::Waiting;
    const FurtherState now = current                          ? FurtherState::Current
                             : receiver.watching() && started ? FurtherState::Lost
                                                              : receiverStates_[i];
    if (now == receiverStates_[i])
        return;
    const bool wasLost = receiverStates_[i] == FurtherState::Lost;
    receiverStates_[i] = now;
    const QString band =
        receiver.state().BandIndex == Band::Mhz40 ? QStringLiteral("40") : QStringLiteral("35");
    const QString time = FixedTime(clock_->timeOfDay()) + QStringLiteral("  ");
    if (current && wasLost)
        session_->announce(time +
                           QStringLiteral("%1 wieder da (%2 MHz)").arg(receiver.name(), band));
    else if (!current && bands_->current(receiver.state().BandIndex))
        session_->announce(time + QStringLiteral("%1 getrennt").arg(receiver.name()));
    else if (!current)
        session_->announce(
            time + QStringLiteral("%1 getrennt – %2 MHz unbekannt").arg(receiver.name(), band));
}

void MonitorRuntime::startBoard() {
    const BoardDecision decision = DecideBoard(
        options_.board, StationSettings::ReadBoard(settings_).on,
        !BoardCodes::Stored(settings_, BoardCodes::Which::Club).isEmpty(), settings_.filePath());
    boardStartLine_ = decision.startLine;
    std::fprintf(stderr, "Wellix: %s\n", qPrintable(boardStartLine_));
    std::fflush(stderr);
    if (decision.offDespiteCode && session_)
        session_->announce(FixedTime(clock_->timeOfDay()) + QStringLiteral("  ") + boardStartLine_);
    if (!decision.on)
        return;
    // The journal lies beside the field station's recordings, otherwise in the data folder.
    const QString folder =
        !options_.recordDir.isEmpty()
            ? QDir(options_.recordDir).absolutePath()
            : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                  QStringLiteral("/Wellix");
    stationBoard_ = std::make_unique<StationBoard>(
        *bands_, *clock_, folder, [this](const QString& text) { sayBoardTrouble(text); });
    stationBoard_->start();
    std::vector<MonitorSession*> sessions{session_.get()};
    for (const auto& receiver : receivers_)
        sessions.push_back(&receiver->session());
    WireBoard(sessions, *bands_, stationBoard_->board());
    readRecentDays();
    // A station that runs for days reads them again once the day has changed.
    auto* daily = new QTimer(session_.get());
    daily->callOnTimeout(session_.get(), [this] {
        if (clock_->today() != recentDaysRead_)
            readRecentDays();
    });
    daily->start(std::chrono::minutes(10));
    stationBoard_->checkCodes(settings_, options_.headless
                                             ? QStringLiteral("sudo Wellix --headless --")
                                             : QStringLiteral("Wellix --"));
}

// The board recommends the quietest channels of the field station's last days: their
// recordings are read in a worker thread, and the board takes the figures when they are ready.
void MonitorRuntime::readRecentDays() {
    recentDaysRead_ = clock_->today();
    if (options_.recordDir.isEmpty() || recentDays_.isRunning())
        return;
    const QStringList files = Report::RecentDayFiles(QDir(options_.recordDir).absolutePath(),
                                                     recentDaysRead_, kRecentDays);
    const int warnLevel = state_.WarningLevel;
    // Waited for on destruction is the reading alone: the board takes the figures in the event
    // loop, which a waiting destructor would never reach.
    recentDays_ =
        QtConcurrent::run([files, warnLevel] { return Report::ReadBusyShares(files, warnLevel); });
    recentDays_.then(session_.get(), [this](const Report::RecordedShares& shares) {
        if (!stationBoard_)
            return;
        for (int band : {Band::Mhz35, Band::Mhz40}) {
            const auto found = shares.byBand.find(band);
            stationBoard_->board().setBusyShares(
                band, found == shares.byBand.end() ? Coordination::BusyShares() : found->second);
        }
    });
}

void MonitorRuntime::sayBoardTrouble(const QString& text) {
    std::fprintf(stderr, "Wellix: %s\n", qPrintable(text));
    std::fflush(stderr);
    boardTroubles_ << text;
    if (session_)
        session_->announce(FixedTime(clock_->timeOfDay()) + QStringLiteral("  ") + text);
}

void MonitorRuntime::startWebView() {
    const StationSettings::Web web = StationSettings::ReadWeb(options_, settings_);
    if (!web.listen.isEmpty())
        web_ = StartLiveBandServer(web.listen, *session_);
    if (web_) {
        web_->setHostNames(web.hosts);
        web_->setPageUrl(web.pageUrl);
        web_->setWifiName(web.wifiName);
        // Phones sent there from the captive portal would get nothing but a 421.
        if (!web.pageUrl.isEmpty() && !web_->pageUrlAnswered())
            std::fprintf(stderr,
                         "Wellix: [Web] PageUrl=%s nennt einen Namen, der nicht in [Web] Hosts= "
                         "steht: Handys bekämen dort keine Seite (421); den Namen in Hosts= "
                         "eintragen\n",
                         qPrintable(web.pageUrl));
        std::vector<const MonitorSession*> further;
        for (const auto& receiver : receivers_)
            further.push_back(&receiver->session());
        web_->setReceivers(bands_.get(), further);
        if (link_) {
            QObject::connect(link_.get(), &SiteLink::changed, web_.get(),
                             &LiveBandServer::bandChanged);
            web_->setLink([this] {
                SnapshotLink shown;
                shown.connected = link_->connected();
                if (!shown.connected)
                    shown.lostSince = lostSinceText_;
                for (const auto& [key, remote] : link_->remotes()) {
                    for (const SiteShare::Claim& c : remote.claims.claims) {
                        const SnapshotLink::Claim claim{c.band,
                                                        c.channel,
                                                        c.pilot,
                                                        remote.station,
                                                        remote.site,
                                                        c.wide,
                                                        c.since.toString(QStringLiteral("HH:mm")),
                                                        c.check};
                        (remote.neighbour ? shown.neighbourClaims : shown.lineClaims)
                            .push_back(claim);
                    }
                }
                // Another line's alarms while it is heard from; claims stay as last known (a
                // claim is a pilot's word, a lost line's alarm is no news of now).
                for (const auto& [key, remote] : link_->remotes()) {
                    if (remote.neighbour || !link_->fresh(remote))
                        continue;
                    for (const SiteShare::Alarm& a : remote.alarms.alarms)
                        shown.lineAlarms.push_back({a.band, a.channel, remote.station,
                                                    a.since.toString(QStringLiteral("HH:mm:ss"))});
                }
                for (const auto& [key, remote] : link_->remotes()) {
                    SnapshotLink::Station st{remote.site,
                                             remote.station,
                                             remote.neighbour,
                                             link_->fresh(remote),
                                             remote.heardTime.toString(QStringLiteral("HH:mm")),
                                             {}};
                    if (st.current && remote.state) {
                        for (const SiteShare::BandState& b : remote.state->bands) {
                            for (int channel : b.current ? b.busy : std::vector<int>())
                                st.busy.emplace_back(b.band, channel);
                        }
                    }
                    shown.stations.push_back(std::move(st));
                }
                shown.doubleClaims = doubleClaims();
                return shown;
            });
        }
    }
    if (web_ && stationBoard_) {
        // The codes as Wellix.ini holds them now (a code set meanwhile counts at once).
        web_->setBoard(&stationBoard_->board(), [this](bool warden) {
            return BoardCodes::Stored(settings_,
                                      warden ? BoardCodes::Which::Warden : BoardCodes::Which::Club);
        });
    }
}

void MonitorRuntime::applySetup(const SetupValues& values) {
    state_.PortNumber = qint16(values.PortNumber);
    values.applyToChart(state_);
    state_.Damping = qint16(values.Damping);
    state_.SaveDifference = qint16(values.SaveDifference);
    for (const auto& receiver : receivers_)
        receiver->follow(state_);
    WriteSettings(settings_, SettingsVariant::Monitor, values);
    OpenPort(*port_, state_.PortNumber);
}

int MonitorRuntime::shutdown(BandOnExit band) {
    if (shutDown_ || !loaded())
        return unwritten_;
    shutDown_ = true;
    session_->setWatchdogRunning(false);
    unwritten_ = session_->recorder().finish();
    for (const auto& receiver : receivers_) {
        receiver->session().setWatchdogRunning(false);
        unwritten_ += receiver->session().recorder().finish();
        receiver->port().close();
    }
    if (band == BandOnExit::Store)
        SaveBand(settings_, state_);
    port_->close();
    return unwritten_;
}
