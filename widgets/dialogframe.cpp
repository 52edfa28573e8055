// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/dialogframe.h"

#include "common/twips.h"

#include "widgets/windowgeometry.h"

#include <QDialog>

void ApplyFixedDialogClient(QDialog* dialog, int widthTwips, int heightTwips) {
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    dialog->setFixedSize(TwipsToPixels(widthTwips), TwipsToPixels(heightTwips));
}

void ApplyFixedDialogFrame(QDialog* dialog, int widthTwips, int heightTwips) {
    // A classic dialog frame takes about 90 twips in width and 375 in height (border and
    // caption); the client area gets the rest, the window manager draws its own frame round it.
    ApplyFixedDialogClient(dialog, widthTwips - 90, heightTwips - 375);
}

void FixedDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(this);
}
