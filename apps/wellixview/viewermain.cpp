// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/wellixview/viewermain.h"

#include "apps/wellixview/viewerwindow.h"
#include "chart/fonts.h"
#include "common/infotext.h"
#include "common/qttranslations.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>

void PrepareViewerApplication(QApplication& app) {
    app.setApplicationName(QStringLiteral("WellixView"));
    app.setDesktopFileName(QStringLiteral("wellixview"));
    InstallQtTranslations();
    UseProgramFont();
}

ViewerApp::ViewerApp()
    : settings_(QStringLiteral("WellixView")), instance_(QStringLiteral("WellixView")) {}

ViewerApp::~ViewerApp() {
    signals_.reset();
}

bool ViewerApp::start() {
    state_.InfoText = ComposeInfoText(QStringLiteral("WellixView 35/40MHz"));
    if (!instance_.acquire()) {
        QMessageBox::critical(nullptr, QStringLiteral("Fehler"),
                              QStringLiteral("Das Programm läuft bereits einmal\r\n"
                                             "in ihrerm Arbeitsspeicher!"));
        return false;
    }
    LoadSettings(settings_, state_);
    main_ = std::make_unique<View::frmMain>(state_, settings_, beeper_);
    main_->show();
    // The end of a session closes the window as "&Beenden" does.
    signals_ = std::make_unique<TerminationSignals>([this] {
        main_->close();
        QCoreApplication::quit();  // leaves any dialog or wait that is running, too
    });
    return true;
}

namespace View {

int Main(QApplication& app, const QString& file) {
    ViewerApp viewer;
    if (!viewer.start())
        return 0;
    if (!file.isEmpty()) {
        const QFileInfo info(file);
        // A file that cannot be read has nothing to show; say why where it was asked for.
        if (!info.isFile() || !info.isReadable())
            std::fprintf(stderr, "WellixView: %s: nicht lesbar\n", qPrintable(file));
        viewer.mainWindow().loadProtokoll(info.absoluteFilePath());
    }
    return app.exec();
}

}  // namespace View
