#include "dialogframe.h"

#include "twips.h"

#include <QDialog>

void ApplyFixedDialogFrame(QDialog* dialog, int widthTwips, int heightTwips)
{
    // A classic dialog frame takes about 90 twips in width and 375 in height (border and
    // caption); the client area gets the rest, the window manager draws its own frame round it.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    dialog->setFixedSize(TwipsToPixels(widthTwips - 90), TwipsToPixels(heightTwips - 375));
}
