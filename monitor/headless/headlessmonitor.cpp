// SPDX-License-Identifier: GPL-3.0-or-later
#include "headlessmonitor.h"

#include "beeper.h"
#include "livebandserver.h"
#include "receiverport.h"
#include "recorder.h"
#include "session.h"
#include "terminationsignals.h"

#include <QCoreApplication>
#include <QDir>

#include <climits>
#include <string>
#include <unistd.h>

// Nobody stands beside a field station to hear a beep; warnings reach the journal as events.
class SilentBeeper : public Beeper {
public:
    void beep() override {}
};

HeadlessMonitor::HeadlessMonitor(MonitorOptions options)
    : options_(std::move(options)),
      settings_(QStringLiteral("Wellix")),
      beeper_(std::make_unique<SilentBeeper>()) {}

HeadlessMonitor::~HeadlessMonitor() {
    // The web view listens to the session; it goes first.
    web_.reset();
    signals_.reset();
    session_.reset();
}

QString HeadlessMonitor::devicePath() const {
    return port_ ? port_->portMap().devicePath(portNumber_) : QString();
}

void HeadlessMonitor::start() {
    view_.setVerbose(options_.verbose);
    LoadSettings(settings_, state_);
    state_.ReceptionState = 0;
    state_.ReportedStatus = 0;

    // The port of Wellix.ini ([Ports] may point it anywhere), unless --device names one.
    PortMap map(settings_);
    if (state_.PortNumber >= PortMap::kFirstPort && state_.PortNumber <= PortMap::kLastPort)
        portNumber_ = state_.PortNumber;
    if (!options_.device.isEmpty())
        map.setDevicePath(portNumber_, options_.device);
    port_ = std::make_unique<ReceiverPort>(map);

    session_ = std::make_unique<MonitorSession>(state_, view_, clock_, *beeper_);
    session_->setSender([this](const QByteArray& bytes) { port_->send(bytes); });
    QObject::connect(port_.get(), &ReceiverPort::dataArrived, session_.get(), [this] {
        session_->onData(
            [this]() { return port_->bytesAvailable() > 0 ? port_->readAll() : QByteArray(); });
    });
    QObject::connect(port_.get(), &ReceiverPort::lost, session_.get(), [this] {
        view_.complain(QStringLiteral("Wellix: %1 ist weg; neuer Versuch jede Sekunde")
                           .arg(devicePath()));
    });
    QObject::connect(port_.get(), &ReceiverPort::reopened, session_.get(), [this] {
        view_.say(QStringLiteral("Wellix: %1 ist wieder da").arg(devicePath()));
    });

    signals_ = std::make_unique<TerminationSignals>([this] {
        finish();
        QCoreApplication::quit();
    });

    const QString listen = WebListenSetting(options_, settings_);
    if (!listen.isEmpty())
        web_ = StartLiveBandServer(listen, *session_);

    if (!options_.recordDir.isEmpty())
        session_->recorder().startDaily(QDir(options_.recordDir).absolutePath());

    openDevice();
    // Once a second: a device not there yet.
    tick_.setInterval(1000);
    QObject::connect(&tick_, &QTimer::timeout, session_.get(), [this] { tick(); });
    tick_.start();
}

void HeadlessMonitor::openDevice() {
    if (port_->open(portNumber_)) {
        view_.say(QStringLiteral("Wellix: warte auf den Empfänger an %1").arg(devicePath()));
        openFailureSaid_ = false;
        return;
    }
    // A USB adapter may be plugged in after the board has started.
    if (!openFailureSaid_) {
        openFailureSaid_ = true;
        view_.complain(QStringLiteral("Wellix: %1 nicht nutzbar: %2; neuer Versuch jede Sekunde")
                           .arg(devicePath(), port_->lastError()));
    }
}

void HeadlessMonitor::tick() {
    if (!port_->isOpen() && !port_->isLost())
        openDevice();
}

bool HeadlessMonitor::finish() {
    if (finished_)
        return unwritten_ == 0;
    finished_ = true;
    tick_.stop();
    session_->setWatchdogRunning(false);
    unwritten_ = session_->recorder().finish();
    if (unwritten_ > 0)
        view_.complain(
            QStringLiteral("Wellix: %1 nicht geschrieben; sie sind verloren")
                .arg(unwritten_ == 1 ? QStringLiteral("1 Zeile des Protokolls")
                                     : QStringLiteral("%1 Zeilen des Protokolls").arg(unwritten_)));
    port_->close();
    return unwritten_ == 0;
}

void PrepareHeadlessProcess() {
    qputenv("QT_NO_GLIB", "1");
    // Every reading is stamped with the time of day; without TZ the C library looks at
    // /etc/localtime again for each one. A station takes its zone once, at start.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

void ExecHeadlessProgram(char* argv[]) {
    char self[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return;
    const std::string dir = std::string(self, size_t(length)).substr(
        0, std::string(self, size_t(length)).rfind('/'));
    for (const std::string& candidate :
         {dir + "/wellix-headless", dir + "/../libexec/wellix/wellix-headless"}) {
        if (::access(candidate.c_str(), X_OK) == 0)
            ::execv(candidate.c_str(), argv);
    }
}

int HeadlessMain(QCoreApplication& app, const MonitorOptions& options) {
    app.setApplicationName(QStringLiteral("Wellix"));
    HeadlessMonitor monitor(options);
    monitor.start();
    const int status = app.exec();
    // Lines of the recording that could not be written make the end a failure.
    return monitor.finish() ? status : 1;
}
