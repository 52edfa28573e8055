// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/wellix/wellixmain.h"

#include "apps/wellix/frmmain.h"
#include "apps/wellix/frmstart.h"
#include "chart/fonts.h"
#include "common/qttranslations.h"
#include "widgets/windowgeometry.h"

#include <QApplication>

void PrepareApplication(QApplication& app) {
    app.setApplicationName(QStringLiteral("Wellix"));
    app.setDesktopFileName(QStringLiteral("wellix"));
    InstallQtTranslations();
    UseProgramFont();
}

MonitorApp::MonitorApp(MonitorOptions options) : runtime_(std::move(options), beeper_) {}

MonitorApp::~MonitorApp() {
    signals_.reset();
    // The main window knows the dialog; the dialog goes first.
    if (main_)
        main_->setStartPhase(nullptr);
    start_.reset();
    main_.reset();
}

bool MonitorApp::start() {
    runtime_.load();
    main_ = std::make_unique<frmMain>(runtime_);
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

    runtime_.startWebView();
    runtime_.startFurtherReceivers();
    start_ = std::make_unique<frmStart>(runtime_.state(), runtime_.port(), *main_);
    main_->setStartPhase(start_.get());
    if (!start_->begin()) {
        main_->close();
        return false;
    }
    return true;
}

int Main(QApplication& app, const MonitorOptions& options) {
    MonitorApp monitor(options);
    if (!monitor.start())
        return 0;
    return app.exec();
}
