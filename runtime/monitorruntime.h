// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/clock.h"
#include "common/settingsstore.h"
#include "live/monitorstate.h"
#include "report/busyshares.h"
#include "runtime/monitoroptions.h"

#include <QDate>
#include <QFuture>
#include <QStringList>

#include <map>
#include <memory>
#include <set>
#include <vector>

class Beeper;
class BoardJournal;
class FurtherReceiver;
class SdrFeed;
struct SdrFeedSlot;
class LiveBands;
class SiteBridge;
class SiteLink;
class StationAnnouncer;
class StationBoard;
class FrequencyBoard;
class LiveBandServer;
class MonitorSession;
class MonitorView;
class ReceiverPort;
struct SetupValues;

// One run of the live monitor without its face: the state, Wellix.ini, the receiver's port, the
// session that turns the port's bytes into readings, warnings and recorded lines, and the web
// view. The window and the field station are two faces over the same runtime: each attaches its
// view, starts it, and shuts it down when it ends.
class MonitorRuntime {
public:
    // The system's clock unless the caller brings one (tests step time by hand).
    MonitorRuntime(MonitorOptions options, Beeper& beeper, const Clock* clock = nullptr);
    ~MonitorRuntime();

    // Reads Wellix.ini into the state with the reception reset to "waiting", makes the port
    // (the device of --device in place of the one configured) and the session. Nothing is
    // opened yet.
    void load();
    // Starts the web view when the command line or Wellix.ini ask for one.
    void startWebView();
    // Opens the further receivers' devices (those not there yet are tried once a second) and,
    // with a folder, records each into its own day files beside the first's.
    void startFurtherReceivers(const QString& recordFolder = QString());

    // Takes the settings the settings dialog saved: the state, Wellix.ini and the port in use.
    void applySetup(const SetupValues& values);

    // What the band is kept as when the run ends: the window stores it for the next start, the
    // field station leaves Wellix.ini as it is.
    enum class BandOnExit { Keep, Store };
    // Stops the watchdog, writes the recording's waiting lines and closes it, stores the band if
    // asked and closes the port. Only the first call acts. The number of lines that could not be
    // written (0 when all were).
    int shutdown(BandOnExit band);

    bool loaded() const { return session_ != nullptr; }
    const MonitorOptions& options() const { return options_; }
    MonitorState& state() { return state_; }
    SettingsStore& settings() { return settings_; }
    const Clock& clock() const { return *clock_; }
    ReceiverPort& port() { return *port_; }
    const ReceiverPort& port() const { return *port_; }
    MonitorSession& session() { return *session_; }
    // The first receiver's SDR while its port names one and has it open: its newest sweeps,
    // a transmitter's figures. Null for a serial receiver.
    const SdrFeed* sdr() const;
    // Every SDR the receivers have open, each once (band=both: one for two receivers).
    std::vector<const SdrFeed*> sdrFeeds() const;
    // The receivers after the first ([Receivers] Devices= or --receiver), and what all of them
    // together know of the bands.
    const std::vector<std::unique_ptr<FurtherReceiver>>& furtherReceivers() const {
        return receivers_;
    }
    const LiveBands& bands() const { return *bands_; }
    // The link to the other stations of the site and the neighbours ([Verbund]), when set up.
    SiteLink* link();
    // The bridge between the link and this station's board and pages, when set up.
    SiteBridge* site() { return site_.get(); }
    // The spoken alarms, when they are on ([Ansage] An=ja or --announce).
    StationAnnouncer* announcer() { return announcer_.get(); }
    // The web view, when one listens.
    LiveBandServer* webServer() { return web_.get(); }
    // The frequency board, when it is on (--board, [Board] On=True, or a club code set without
    // [Board] On=False), and its journal.
    FrequencyBoard* board();
    const BoardJournal* boardJournal() const;
    // The port the field station uses: Wellix.ini's, else Com 1 (--device may point it anywhere).
    int stationPortNumber() const;

    // What went wrong with the board's journal or codes, as said on standard error and in the
    // event list (the laptop's board window shows it too).
    const QStringList& boardTroubles() const { return boardTroubles_; }
    // Whether the board is on and why, as said on standard error at the start.
    const QString& boardStartLine() const { return boardStartLine_; }

private:
    void startBoard();
    void sayBoardTrouble(const QString& text);
    void readRecentDays();
    void startLink();
    // Says a further receiver's reception lost or back, once per change.
    void sayFurtherReception(size_t index);

    MonitorOptions options_;
    MonitorState state_;
    SettingsStore settings_;
    SystemClock systemClock_;
    const Clock* clock_;
    Beeper& beeper_;
    std::unique_ptr<ReceiverPort> port_;
    std::unique_ptr<MonitorSession> session_;
    std::shared_ptr<SdrFeedSlot> firstSdr_;
    std::vector<std::unique_ptr<FurtherReceiver>> receivers_;
    std::unique_ptr<LiveBands> bands_;
    // Each further receiver's reception as last said.
    enum class FurtherState { Starting, Current, Lost };
    std::vector<FurtherState> receiverStates_;
    std::unique_ptr<StationBoard> stationBoard_;
    std::unique_ptr<SiteBridge> site_;
    std::unique_ptr<LiveBandServer> web_;
    std::unique_ptr<StationAnnouncer> announcer_;
    QStringList boardTroubles_;
    QString boardStartLine_;
    // Reading the recordings of the last days for the advice.
    QFuture<Report::RecordedShares> recentDays_;
    QDate recentDaysRead_;
    bool shutDown_ = false;
    int unwritten_ = 0;
};
