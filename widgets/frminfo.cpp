// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/frminfo.h"

#include "common/twips.h"
#include "widgets/appicon.h"
#include "widgets/dialogframe.h"
#include "widgets/windowgeometry.h"

#include <QLabel>
#include <QPushButton>

// The monitor and viewer variants differ only in the client width, the places of the controls and
// the icon's play mark.
frmInfo::frmInfo(Variant variant, const QString& infoText, QWidget* parent) : FixedDialog(parent) {
    const bool monitor = variant == Variant::Monitor;
    setObjectName(QStringLiteral("frmInfo"));
    setWindowTitle(QStringLiteral("Programminformation"));
    // The listed size is the client area: the controls' places need all of it.
    ApplyFixedDialogClient(this, monitor ? 4020 : 4140, 2640);
    // Modal: the program waits on this dialog until it is closed.
    setModal(true);

    auto* Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    // The label fills its rectangle with the Base colour, so the icon stands on a plain
    // background.
    Picture1->setAutoFillBackground(true);
    Picture1->setBackgroundRole(QPalette::Base);
    Picture1->setAlignment(Qt::AlignCenter);
    const QSize picture(TwipsToPixels(930), TwipsToPixels(855));
    // The icon is drawn square at the smaller side of the picture box, so it fits without
    // stretching; the viewer's icon carries the play mark.
    Picture1->setPixmap(WellixIcon(!monitor).pixmap(std::min(picture.width(), picture.height())));
    SetGeometryTwips(Picture1, monitor ? 300 : 360, monitor ? 300 : 360, 930, 855);

    auto* lblInfo = new QLabel(infoText, this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A small indent keeps the text off the box frame drawn round it.
    lblInfo->setIndent(TwipsToPixels(60));
    SetGeometryTwips(lblInfo, monitor ? 1380 : 1500, monitor ? 240 : 180, monitor ? 2475 : 2355,
                     1695);

    auto* close = new QPushButton(QStringLiteral("&Schließen"), this);
    close->setObjectName(QStringLiteral("cmdSchließen"));
    SetGeometryTwips(close, monitor ? 1440 : 1500, 2100, 1155, 375);
    // Closing accepts the dialog; the caption's "&" makes Alt+S its shortcut.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}
