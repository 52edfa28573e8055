// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/headlessmonitor.h"

#include "common/clock.h"
#include "common/terminationsignals.h"
#include "live/recorder.h"
#include "live/session.h"
#include "runtime/receivers.h"
#include "serial/receiverport.h"

#include <QCoreApplication>
#include <QDir>

#include <unistd.h>
#include <climits>
#include <string>

// runtime_ takes beeper_ by reference. beeper_ is declared before runtime_, so it already exists
// when runtime_ is built.
HeadlessMonitor::HeadlessMonitor(MonitorOptions options, const Clock* clock, std::FILE* out,
                                 std::FILE* err)
    : runtime_(std::move(options), beeper_, clock), view_(out, err) {}

// The signal handler goes first, so finish can no longer be called during teardown. Then every
// session drops its view. view_ and furtherViews_ are destroyed before runtime_, and its sessions
// would otherwise keep pointers to them.
HeadlessMonitor::~HeadlessMonitor() {
    signals_.reset();
    // Before start has loaded the runtime there is no session to touch.
    if (runtime_.loaded())
        runtime_.session().setView(nullptr);
    for (const auto& receiver : runtime_.furtherReceivers())
        receiver->session().setView(nullptr);
}

// Empty until load has built the port.
QString HeadlessMonitor::devicePath() const {
    return runtime_.loaded() ? runtime_.port().portMap().devicePath(portNumber_) : QString();
}

// load must come first: it builds the session and the port that everything below uses. Further
// receivers get their views before startFurtherReceivers opens their ports, so their first lines
// already reach a view.
void HeadlessMonitor::start() {
    const MonitorOptions& options = runtime_.options();
    view_.setVerbose(options.verbose);
    runtime_.load();
    portNumber_ = runtime_.stationPortNumber();
    MonitorSession& session = runtime_.session();
    session.setView(&view_);
    ReceiverPort& port = runtime_.port();
    // The session is the context, so both reports stop when the session is destroyed.
    QObject::connect(&port, &ReceiverPort::lost, &session, [this] {
        view_.complain(
            QStringLiteral("Wellix: %1 ist weg; neuer Versuch jede Sekunde").arg(devicePath()));
    });
    QObject::connect(&port, &ReceiverPort::reopened, &session, [this] {
        view_.say(QStringLiteral("Wellix: %1 ist wieder da").arg(devicePath()));
    });

    // On SIGTERM or SIGINT the recordings are finished before the loop quits. HeadlessMain calls
    // finish again after exec returns, and that second call only reports the stored result.
    signals_ = std::make_unique<TerminationSignals>([this] {
        finish();
        QCoreApplication::quit();
    });

    runtime_.startWebView();
    const QString folder =
        options.recordDir.isEmpty() ? QString() : QDir(options.recordDir).absolutePath();
    if (!folder.isEmpty())
        session.recorder().startDaily(folder);
    for (const auto& receiver : runtime_.furtherReceivers()) {
        // Each further view starts as a copy of the main one, with the same streams and verbose
        // setting. It then gets its own name.
        auto view = std::make_unique<ConsoleView>(view_);
        view->setReceiverName(receiver->name());
        receiver->session().setView(view.get());
        furtherViews_.push_back(std::move(view));
    }
    runtime_.startFurtherReceivers(folder);

    // The first attempt happens now; the timer below retries every second.
    openDevice();
    // Once a second: a device not there yet.
    tick_.setInterval(1000);
    QObject::connect(&tick_, &QTimer::timeout, &session, [this] { tick(); });
    tick_.start();
}

// Success clears the flag, so the next run of failures is reported again. A device that stays
// missing for 30 seconds gives one complaint, not 30.
void HeadlessMonitor::openDevice() {
    ReceiverPort& port = runtime_.port();
    if (port.open(portNumber_)) {
        view_.say(QStringLiteral("Wellix: warte auf den Empfänger an %1").arg(devicePath()));
        openFailureSaid_ = false;
        return;
    }
    // A USB adapter may be plugged in after the board has started.
    if (!openFailureSaid_) {
        openFailureSaid_ = true;
        view_.complain(QStringLiteral("Wellix: %1 nicht nutzbar: %2; neuer Versuch jede Sekunde")
                           .arg(devicePath(), port.lastError()));
    }
}

void HeadlessMonitor::tick() {
    const ReceiverPort& port = runtime_.port();
    // Only a port that is neither open nor lost is retried here; this tick leaves a lost port
    // alone.
    if (!port.isOpen() && !port.isLost())
        openDevice();
}

bool HeadlessMonitor::finish() {
    // A second call does not stop anything again; shutdown then returns the count it stored the
    // first time.
    if (finished_)
        return runtime_.shutdown(MonitorRuntime::BandOnExit::Keep) == 0;
    finished_ = true;
    tick_.stop();
    const int unwritten = runtime_.shutdown(MonitorRuntime::BandOnExit::Keep);
    // Keep: the band is not written to the settings on exit.
    if (unwritten > 0)
        view_.complain(QStringLiteral("Wellix: %1 nicht geschrieben; sie sind verloren")
                           .arg(unwritten == 1
                                    ? QStringLiteral("1 Zeile des Protokolls")
                                    : QStringLiteral("%1 Zeilen des Protokolls").arg(unwritten)));
    return unwritten == 0;
}

void PrepareHeadlessProcess() {
    // Environment settings only take effect when set before the application object exists.
    qputenv("QT_NO_GLIB", "1");
    TakeTimeZoneOnce();
}

void ExecHeadlessProgram(char* argv[]) {
    char self[PATH_MAX] = {};
    // readlink adds no terminating NUL, so only the returned length is used. The size minus one
    // keeps the buffer's last byte zero.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return;
    // Keeps everything before the last slash: "/usr/bin/wellix" gives "/usr/bin", and the
    // candidates become "/usr/bin/wellix-headless" and
    // "/usr/bin/../libexec/wellix/wellix-headless".
    const std::string dir =
        std::string(self, size_t(length)).substr(0, std::string(self, size_t(length)).rfind('/'));
    for (const std::string& candidate :
         {dir + "/wellix-headless", dir + "/../libexec/wellix/wellix-headless"}) {
        // execv returns only when it fails, and then the next candidate is tried.
        if (::access(candidate.c_str(), X_OK) == 0)
            ::execv(candidate.c_str(), argv);
    }
}

int HeadlessMain(QCoreApplication& app, const MonitorOptions& options) {
    app.setApplicationName(QStringLiteral("Wellix"));
    // The monitor lives until the function returns, so its destructor runs after the final finish.
    HeadlessMonitor monitor(options);
    monitor.start();
    const int status = app.exec();
    // Lines of the recording that could not be written make the end a failure.
    return monitor.finish() ? status : 1;
}
