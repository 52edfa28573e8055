// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/beeper.h"
#include "runtime/consoleview.h"
#include "runtime/monitorruntime.h"

#include <QTimer>

#include <memory>
#include <vector>

class QCoreApplication;
class TerminationSignals;

// Nobody stands beside a field station to hear a beep; warnings reach the journal as events.
class SilentBeeper : public Beeper {
public:
    void beep() override {}
};

// The monitor as a field station: the runtime without a window, its events on standard output,
// the receiver's device opened (and looked for once a second until it is there) and an
// unattended daily recording. SIGTERM and SIGINT end it cleanly.
class HeadlessMonitor {
public:
    // The system's clock and the process's standard output and error unless the caller brings
    // others (tests step time by hand and read what was said).
    explicit HeadlessMonitor(MonitorOptions options, const Clock* clock = nullptr,
                             std::FILE* out = stdout, std::FILE* err = stderr);
    ~HeadlessMonitor();

    // Reads Wellix.ini, opens the receiver's device (or keeps trying once a second), starts
    // the web view and the recording as asked.
    void start();
    // Writes the band's levels and every waiting line and closes the port; the event loop may
    // then end. False when lines of the recording could not be written (said on stderr).
    bool finish();

    MonitorRuntime& runtime() { return runtime_; }
    MonitorSession& session() { return runtime_.session(); }
    // The device the receiver is expected on.
    QString devicePath() const;

private:
    void openDevice();
    void tick();

    SilentBeeper beeper_;
    MonitorRuntime runtime_;
    ConsoleView view_;
    std::vector<std::unique_ptr<ConsoleView>> furtherViews_;  // one per further receiver
    std::unique_ptr<TerminationSignals> signals_;
    QTimer tick_;
    int portNumber_ = 1;
    bool openFailureSaid_ = false;
    bool finished_ = false;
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
