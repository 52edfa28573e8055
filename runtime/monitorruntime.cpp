// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/monitorruntime.h"

#include "runtime/boardwiring.h"
#include "runtime/receivers.h"
#include "runtime/sdrfeed.h"
#include "runtime/stationannouncer.h"
#include "runtime/stationsettings.h"

#include "board/boardcodes.h"
#include "board/boardjournal.h"
#include "board/boardstart.h"
#include "board/frequencyboard.h"
#include "board/livebands.h"
#include "common/carrierfigures.h"
#include "common/channelplan.h"
#include "common/infotext.h"
#include "common/settingkeys.h"
#include "common/setupvalues.h"
#include "common/textforms.h"
#include "common/warninglevel.h"
#include "live/session.h"
#include "report/busyshares.h"
#include "serial/receiverport.h"
#include "site/sitebridge.h"
#include "site/sitelink.h"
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
    site_.reset();
    stationBoard_.reset();
    receivers_.clear();
    session_.reset();
}

SiteLink* MonitorRuntime::link() {
    return site_ ? &site_->link() : nullptr;
}

FrequencyBoard* MonitorRuntime::board() {
    return stationBoard_ ? &stationBoard_->board() : nullptr;
}

const BoardJournal* MonitorRuntime::boardJournal() const {
    return stationBoard_ ? &stationBoard_->journal() : nullptr;
}

const SdrFeed* MonitorRuntime::sdr() const {
    return firstSdr_ && firstSdr_->users > 0 ? firstSdr_->feed.get() : nullptr;
}

std::vector<const SdrFeed*> MonitorRuntime::sdrFeeds() const {
    std::vector<const SdrFeed*> feeds;
    if (const SdrFeed* first = sdr())
        feeds.push_back(first);
    for (const auto& receiver : receivers_) {
        const SdrFeed* feed = receiver->sdr();
        if (feed && std::find(feeds.begin(), feeds.end(), feed) == feeds.end())
            feeds.push_back(feed);
    }
    return feeds;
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
    // The port may name an SDR instead of a serial device.
    firstSdr_ = std::make_shared<SdrFeedSlot>();
    ServeSdrNames(*port_, *session_, state_, firstSdr_, 0, false);

    // Further receivers, each its own session; the board and the pages see them all.
    bands_ = std::make_unique<LiveBands>(
        LiveBands::Receiver{QStringLiteral("Empfänger 1"), &state_,
                            [this] { return session_->reception() == Reception::Ok; }, nullptr});
    const StationSettings::Receivers further = StationSettings::ReadReceivers(options_, settings_);
    for (const QString& device : further.devices) {
        // An SDR watching both bands gives two receivers.
        for (auto& receiver : FurtherReceiver::Make(int(receivers_.size()) + 2, device, settings_,
                                                    state_, *clock_, beeper_)) {
            FurtherReceiver* r = receiver.get();
            bands_->add({r->name(), &r->state(), [r] { return r->current(); },
                         [r] { return r->watching(); }});
            receivers_.push_back(std::move(receiver));
            receiverStates_.push_back(FurtherState::Starting);
        }
    }
    startBoard();
    startLink();
    // Spoken alarms, once the board and the link they look at are there.
    const AnnounceSettings announce = ReadAnnounceSettings(settings_, options_.announce);
    if (announce.on)
        announcer_ = std::make_unique<StationAnnouncer>(*this, announce);
}

// With [Verbund]: the station shares its bands, claims and alarms with the other stations of its
// site and the neighbouring fields, and the board refuses what another line holds or hears.
// Without it no connection is ever opened; set up wrongly, the station runs alone and says why.
void MonitorRuntime::startLink() {
    const StationSettings::LinkSetting setting = StationSettings::ReadLink(settings_);
    for (const QString& error : setting.errors)
        sayBoardTrouble(QStringLiteral("Verbund aus: ") + error);
    for (const QString& warning : setting.warnings)
        sayBoardTrouble(warning);
    if (!setting.link)
        return;
    site_ = std::make_unique<SiteBridge>(
        *setting.link, *clock_, *bands_, stationBoard_.get(), BoardCodes::StoredLineKey(settings_),
        [this](const QString& text, bool alarm) { session_->announce(text, alarm); });
    if (stationBoard_ && BoardCodes::StoredLineKey(settings_).isEmpty())
        sayBoardTrouble(QStringLiteral(
            "Verbund: kein Schlüssel des Flugleiters – Abmeldungen an anderen Linien gehen erst, "
            "wenn der Code des Flugleiters neu gesetzt ist (Wellix --warden-code)"));
    site_->start();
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
    // A transmitter check on a band an SDR watches measures the transmitter.
    stationBoard_->board().setFiguresSource([this](int band, int channel) {
        FrequencyBoard::FiguresAnswer answer;
        for (const SdrFeed* feed : sdrFeeds()) {
            if (feed->watches(band)) {
                answer.watched = true;
                answer.figures = feed->figures(band, channel);
                // Taken for a known-good transmitter: the stick's error with its ppm= now.
                const std::optional<int> khz = ChannelPlan::frequencyKhz(band, channel);
                if (answer.figures && khz)
                    answer.calibration =
                        CalibrateStick(*answer.figures, *khz * 1e3, feed->address().ppm).text;
                break;
            }
        }
        return answer;
    });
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
        // An overloaded stick is said on every phone, its busy channels unknown.
        web_->setOverloaded([this] {
            std::vector<int> bands;
            for (const SdrFeed* feed : sdrFeeds())
                if (feed->overloaded())
                    bands.insert(bands.end(), feed->bands().begin(), feed->bands().end());
            return bands;
        });
        if (site_) {
            QObject::connect(site_.get(), &SiteBridge::changed, web_.get(),
                             &LiveBandServer::bandChanged);
            web_->setLink([this] { return site_->snapshot(); });
        }
    }
    if (web_)
        WireAnnouncements(*this, *web_);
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
