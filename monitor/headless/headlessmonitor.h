// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "clock.h"
#include "consoleview.h"
#include "monitoroptions.h"
#include "monitorstate.h"
#include "settingsstore.h"

#include <QTimer>

#include <memory>

class LiveBandServer;
class MonitorSession;
class QCoreApplication;
class ReceiverPort;
class TerminationSignals;

// The monitor as a field station: no window and no display, only the session with its decoder,
// warning check, watchdog and recorder, the receiver's port, the web view and an unattended
// daily recording. Events go to standard output; SIGTERM and SIGINT end it cleanly.
class HeadlessMonitor {
public:
    explicit HeadlessMonitor(MonitorOptions options);
    ~HeadlessMonitor();

    // Reads Wellix.ini, opens the receiver's device (or keeps trying once a second), starts
    // the web view and the recording as asked.
    void start();
    // Writes the band's levels and every waiting line and closes the port; the event loop may
    // then end. False when lines of the recording could not be written (said on stderr).
    bool finish();

    MonitorSession& session() { return *session_; }
    // The device the receiver is expected on.
    QString devicePath() const;

private:
    void openDevice();
    void tick();

    MonitorOptions options_;
    SettingsStore settings_;
    MonitorState state_;
    SystemClock clock_;
    ConsoleView view_;
    std::unique_ptr<class SilentBeeper> beeper_;
    std::unique_ptr<ReceiverPort> port_;
    std::unique_ptr<MonitorSession> session_;
    std::unique_ptr<LiveBandServer> web_;
    std::unique_ptr<TerminationSignals> signals_;
    QTimer tick_;
    int portNumber_ = 1;
    bool openFailureSaid_ = false;
    bool finished_ = false;
    int unwritten_ = 0;
};

// Before the application object: Qt's own event loop rather than GLib's, since with GLib each
// socket notifier switched on or off (twice per message to a web client) costs a wake-up and
// another turn of the loop; and the local time zone read once.
void PrepareHeadlessProcess();

// Runs the field station until a termination signal; the exit status.
int HeadlessMain(QCoreApplication& app, const MonitorOptions& options);

// Replaces the running program by wellix-headless with the same arguments when it lies beside
// it (the build tree) or in ../libexec/wellix (an installation). Returns only when it cannot.
void ExecHeadlessProgram(char* argv[]);
