// SPDX-License-Identifier: GPL-3.0-or-later
#include "wellixmain.h"

#include "fonts.h"
#include "frmmain.h"
#include "frmstart.h"
#include "infotext.h"
#include "qttranslations.h"
#include "livebandserver.h"
#include "receiverport.h"
#include "windowgeometry.h"

#include <QApplication>


void PrepareApplication(QApplication& app) {
    app.setApplicationName(QStringLiteral("Wellix"));
    app.setDesktopFileName(QStringLiteral("wellix"));
    RegisterFontSubstitutions();
    InstallQtTranslations();
    app.setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
}

MonitorApp::MonitorApp(MonitorOptions options)
    : options_(std::move(options)), settings_(QStringLiteral("Wellix")) {}

MonitorApp::~MonitorApp() {
    // Released before the windows: the server was handed main_->session() and the signal handler
    // calls main_->close(), so neither may outlive main_.
    web_.reset();
    signals_.reset();
    // The main window knows the dialog; the dialog goes first.
    if (main_)
        main_->setStartPhase(nullptr);
    start_.reset();
    main_.reset();
}

bool MonitorApp::start() {
    state_.InfoText = ComposeInfoText(QStringLiteral("Wellix 35/40MHz"));
    LoadSettings(settings_, state_);
    // Set after LoadSettings, so every run begins with both at 0.
    state_.ReceptionState = 0;
    state_.ReportedStatus = 0;

    // Built before the windows, which are both given *port_.
    port_ = std::make_unique<ReceiverPort>(PortMap(settings_));
    main_ = std::make_unique<frmMain>(state_, settings_, *port_, clock_, beeper_);
    main_->setEnabled(false);
    main_->show();
    // The end of a session closes the window as "&Beenden" does.
    signals_ = std::make_unique<TerminationSignals>([this] {
        if (start_)
            start_->hide();
        main_->close();
        // Leaves any dialog or wait that is running, too.
        QCoreApplication::quit();
    });

    startWebView();
    start_ = std::make_unique<frmStart>(state_, *port_, *main_);
    main_->setStartPhase(start_.get());
    // When begin fails the main window is closed and Main returns 0 without entering the event
    // loop.
    if (!start_->begin()) {
        main_->close();
        return false;
    }
    return true;
}

void MonitorApp::startWebView() {
    const QString listen = WebListenSetting(options_, settings_);
    // An empty listen setting leaves web_ null, so webServer() returns null.
    if (!listen.isEmpty())
        web_ = StartLiveBandServer(listen, main_->session());
}

int Main(QApplication& app, const MonitorOptions& options) {
    MonitorApp monitor(options);
    if (!monitor.start())
        return 0;
    return app.exec();
}
