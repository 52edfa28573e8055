// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QAction;
class QMainWindow;
class QMenu;

// The menu bar both programs' main windows carry: "&Datei" with its "&Protokoll" submenu, a
// separator and "&Beenden" (which closes the window), then "&Einstellungen" and "&?" on the bar
// itself. Each program adds its own entries to the protocol submenu.
struct MainMenu {
    QMenu* mnuDatei = nullptr;
    QMenu* mnuDatenspeicherung = nullptr;
    QAction* mnuBeenden = nullptr;
    QAction* mnuEinstellungen = nullptr;
    QAction* mnuInfo = nullptr;
};

MainMenu BuildMainMenu(QMainWindow& window);

// Adds a named entry to a menu.
QAction* AddMenuAction(QMenu* menu, const QString& text, const char* objectName);
