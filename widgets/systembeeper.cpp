// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/systembeeper.h"

#include <QApplication>

// Plays the platform's default alert through QApplication::beep.
void SystemBeeper::beep() {
    QApplication::beep();
}
