// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/statuscontrols.h"

#include "widgets/eventlistdelegate.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>

QLabel* MakeCaptionLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// The value label starts without text; the sunken panel and centring set it apart from the caption
// labels.
QLabel* MakeValueLabel(QWidget* parent, const char* name, const QString& toolTip) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    label->setToolTip(toolTip);
    return label;
}

// Only creates and names the widgets; their places and fonts are left to PlaceStatusFrame. With a
// leading blank, "Status :" becomes " Status :".
StatusFrameControls CreateStatusFrame(QWidget* parent, bool captionsWithLeadingBlank) {
    const QString blank = captionsWithLeadingBlank ? QStringLiteral(" ") : QString();
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("fraStatus"));
    frame->setFrameShape(QFrame::NoFrame);
    // Value-initialised, so lblErreignis and lstErreignis stay null unless set later;
    // PlaceStatusFrame tests both before placing them.
    StatusFrameControls c{};
    c.fraStatus = frame;
    c.lblStatus = MakeCaptionLabel(frame, "lblStatus", blank + QStringLiteral("Status :"));
    c.lblKanal = MakeCaptionLabel(frame, "lblKanal", blank + QStringLiteral("Kanal :"));
    c.lblPegel = MakeCaptionLabel(frame, "lblPegel", blank + QStringLiteral("Pegel :"));
    c.lblUhr = MakeCaptionLabel(frame, "lblUhr", blank + QStringLiteral("Aktualisiert um :"));
    c.lblStatusWert =
        MakeValueLabel(frame, "lblStatusWert", QStringLiteral("aktueller Empfangsstatus"));
    c.lblKanalWert =
        MakeValueLabel(frame, "lblKanalWert", QStringLiteral("aktueller empfangener Kanal"));
    c.lblPegelWert =
        MakeValueLabel(frame, "lblPegelWert", QStringLiteral("aktueller empfangener Signalpegel"));
    c.lblUhrWert =
        MakeValueLabel(frame, "lblUhrWert", QStringLiteral("aktuelle Uhrzeit des letzen Kanals"));
    return c;
}

StatusFrameControls CreateMonitorStatusFrame(QWidget* parent) {
    // Passing false gives the monitor's captions no leading blank.
    StatusFrameControls status = CreateStatusFrame(parent, false);
    status.lblErreignis =
        MakeCaptionLabel(status.fraStatus, "lblErreignis", QStringLiteral("Erreignisse "));
    // The list is parented to the status frame like the labels, so it is deleted with the frame.
    status.lstErreignis = new QListWidget(status.fraStatus);
    status.lstErreignis->setObjectName(QStringLiteral("lstErreignis"));
    // Every line is one line of text in the same font, its size measured once as it comes
    // (AppendEventLine): the list lays out a new line without measuring all the others again
    // (warnings may come many times a second).
    status.lstErreignis->setItemDelegate(new EventListDelegate(status.lstErreignis));
    return status;
}
