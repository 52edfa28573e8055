/*
 * Gives SystemBeeper its beep through QApplication's platform beep.
 */
#include "systembeeper.h"

#include <QApplication>

void SystemBeeper::beep() {
    QApplication::beep();
}
