// SPDX-License-Identifier: GPL-3.0-or-later
#include "systembeeper.h"

#include <QApplication>

void SystemBeeper::beep() {
    QApplication::beep();
}
