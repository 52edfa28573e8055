// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/mainmenu.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

// The action belongs to the menu, and its object name lets findChild locate it.
QAction* AddMenuAction(QMenu* menu, const QString& text, const char* objectName) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(objectName));
    return action;
}

// menuBar() creates the window's bar on first use. "&Einstellungen" and "&?" are actions on the
// bar itself, so they fire on a click without a drop-down; their triggered signals are left for
// the caller to connect.
MainMenu BuildMainMenu(QMainWindow& window) {
    MainMenu m;
    QMenuBar* bar = window.menuBar();
    m.mnuDatei = bar->addMenu(QStringLiteral("&Datei"));
    m.mnuDatei->setObjectName(QStringLiteral("mnuDatei"));
    m.mnuDatenspeicherung = m.mnuDatei->addMenu(QStringLiteral("&Protokoll"));
    m.mnuDatenspeicherung->setObjectName(QStringLiteral("mnuDatenspeicherung"));
    m.mnuDatei->addSeparator()->setObjectName(QStringLiteral("mnuLine1"));
    m.mnuBeenden = AddMenuAction(m.mnuDatei, QStringLiteral("&Beenden"), "mnuBeenden");
    // Closing goes through QWidget::close, so the window's close event runs just as it does for
    // the title bar's close button.
    QObject::connect(m.mnuBeenden, &QAction::triggered, &window, &QWidget::close);
    m.mnuEinstellungen = bar->addAction(QStringLiteral("&Einstellungen"));
    m.mnuEinstellungen->setObjectName(QStringLiteral("mnuEinstellungen"));
    m.mnuInfo = bar->addAction(QStringLiteral("&?"));
    m.mnuInfo->setObjectName(QStringLiteral("mnuInfo"));
    return m;
}
