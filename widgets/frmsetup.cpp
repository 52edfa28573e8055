// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/frmsetup.h"

#include "common/chartstate.h"
#include "common/textforms.h"
#include "widgets/colourchooser.h"
#include "widgets/dialogframe.h"
#include "widgets/windowgeometry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace {

// Creates a group box owned by parent and places it in twips, so later controls can use it as
// their parent and be placed relative to its top-left corner.
QGroupBox* makeFrame(QWidget* parent, const char* name, const QString& title, int left, int top,
                     int width, int height) {
    auto* frame = new QGroupBox(title, parent);
    frame->setObjectName(QLatin1String(name));
    SetGeometryTwips(frame, left, top, width, height);
    return frame;
}

// Caption labels default to left-aligned and vertically centred, while the value labels under the
// sliders pass Qt::AlignCenter. The returned pointer is kept only for labels whose text changes
// later.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                  int width, int height, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(align);
    SetGeometryTwips(label, left, top, width, height);
    return label;
}

// Every check box stands at left 240 with the same size, and only its top differs (300 and 720 in
// the display group).
QCheckBox* makeCheck(QWidget* parent, const char* name, const QString& text, const char* toolTip,
                     int top) {
    auto* check = new QCheckBox(text, parent);
    check->setObjectName(QLatin1String(name));
    check->setToolTip(QString::fromUtf8(toolTip));
    SetGeometryTwips(check, 240, top, 2055, 255);
    return check;
}

// The order matters because an entry's index is the ScreenLayout value: 0 is 640 x 480 and 2 is
// 1024 x 768.
const QStringList kDisplays{QStringLiteral("640 x 480"), QStringLiteral("800 x 600"),
                            QStringLiteral("1024 x 768")};

}  // namespace

// All controls are built first and filled from current only at the end, because addSlider's value
// labels and showColour need their widgets to exist. The variant decides which controls exist:
// cboPort, sldDampfung and sldSpeicherDif only in the monitor, sldTaktZeit only in the viewer. The
// other variant's pointers stay null.
frmSetup::frmSetup(Variant variant, const SetupValues& current, ColourChooser& chooser,
                   std::function<void(QComboBox*)> fillPortList, QWidget* parent)
    : FixedDialog(parent), variant_(variant), current_(current), chooser_(chooser) {
    const bool monitor = variant == Variant::Monitor;
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    // The listed size is the client area: the controls' places need all of it.
    ApplyFixedDialogClient(this, 7560, monitor ? 4980 : 3990);
    setModal(true);

    // Basic settings: the port (monitor) or the step time (viewer), and the screen layout.
    const int frameHeight = monitor ? 1695 : 1815;
    // Both upper groups share frameHeight, and the level group starts 105 twips below them: 180 +
    // 1695 + 105 = 1980 in the monitor, 180 + 1815 + 105 = 2100 in the viewer.
    QGroupBox* fraGrund = makeFrame(this, "fraGrund", QStringLiteral(" Grundeinstellungen "), 240,
                                    180, 3495, frameHeight);
    // The display box is created for both variants but placed inside each branch, since its top
    // differs (1020 in the monitor, 1260 in the viewer).
    cboDisplay = new QComboBox(fraGrund);
    cboDisplay->setObjectName(QStringLiteral("cboDisplay"));
    cboDisplay->setToolTip(QStringLiteral("Auflösung einstellen"));
    if (monitor) {
        makeLabel(fraGrund, "lblPort", QStringLiteral("Standard Schnittstelle :"), 180, 540, 1695,
                  195);
        cboPort = new QComboBox(fraGrund);
        cboPort->setObjectName(QStringLiteral("cboPort"));
        // Editable, so a port that fillPortList did not offer can be typed; portText hands back
        // whatever text stands in the box.
        cboPort->setEditable(true);
        cboPort->setToolTip(QStringLiteral("Schnittstelle festlegen"));
        SetGeometryTwips(cboPort, 1980, 480, 1095, 315);
        makeLabel(fraGrund, "lblPixel", QStringLiteral("Bildschirm Auflösung :"), 180, 1080, 1695,
                  195);
        SetGeometryTwips(cboDisplay, 1980, 1020, 1335, 315);
    } else {
        makeLabel(fraGrund, "lblZeit", QStringLiteral("Taktzeit in Sekunden"), 900, 300, 1755, 195,
                  Qt::AlignCenter);
        lblZeitWert =
            makeLabel(fraGrund, "lblZeitWert", QString(), 1560, 900, 495, 195, Qt::AlignCenter);
        // tenths = true makes its value label use SecondsText instead of a plain number.
        sldTaktZeit = addSlider(fraGrund, "sldTaktZeit", "Taktzeit", 600, 540, SettingKeys::Zeit,
                                lblZeitWert, true);
        makeLabel(fraGrund, "lblPixel", QStringLiteral("Bildschirm Auflösung :"), 240, 1320, 1695,
                  195);
        SetGeometryTwips(cboDisplay, 1980, 1260, 1335, 315);
    }

    // Display and alerts.
    QGroupBox* fraAnzeige = makeFrame(this, "fraAnzeige", QStringLiteral(" Anzeige und Meldung "),
                                      3840, 180, 3435, frameHeight);
    chkPegel = makeCheck(fraAnzeige, "chkPegel", QStringLiteral("Pegelwerte anzeigen"),
                         "Pegelwerte im Diagramm anzeigen", 300);
    chkAkustik = makeCheck(fraAnzeige, "chkAkustik", QStringLiteral("Akustische Warnung"),
                           "Warnungen mit Ton unterstützen", 720);
    // The colour row sits 120 twips lower in the viewer, matching its taller group. The caption is
    // 60 twips below and the button 60 above the swatch's top, so the three line up around the
    // 315-twip swatch.
    const int colourTop = monitor ? 1140 : 1260;
    makeLabel(fraAnzeige, "lblFarbe", QStringLiteral("Diagramm Farbe :"), 180, colourTop + 60, 1335,
              195);
    picFarbe = new QFrame(fraAnzeige);
    picFarbe->setObjectName(QStringLiteral("picFarbe"));
    picFarbe->setFrameStyle(QFrame::Box | QFrame::Plain);
    // Auto-fill lets the Window colour that showColour puts in the palette paint the frame's
    // background.
    picFarbe->setAutoFillBackground(true);
    picFarbe->setToolTip(monitor ? QStringLiteral("Farde des Diagramms")
                                 : QStringLiteral("Farbe des Diagramms"));
    SetGeometryTwips(picFarbe, 1620, colourTop, 315, 315);
    auto* cmdAndern = new QPushButton(QStringLiteral("&Ändern"), fraAnzeige);
    cmdAndern->setObjectName(QStringLiteral("cmdAndern"));
    // With auto-default off on every push button, Enter does not press the focused button, because
    // QDialog only presses default or auto-default buttons.
    cmdAndern->setAutoDefault(false);
    SetGeometryTwips(cmdAndern, 2100, colourTop - 60, 1155, 375);
    connect(cmdAndern, &QPushButton::clicked, this, &frmSetup::chooseColour);

    // Levels.
    QGroupBox* fraSlider = makeFrame(this, "fraSlider", QStringLiteral(" Pegelwerte "), 240,
                                     monitor ? 1980 : 2100, 7035, monitor ? 2235 : 1215);
    // In the monitor the maximum slider moves to the right column, where the damping and
    // save-difference sliders take the left one. In the viewer it takes the left column itself.
    const int maxLeft = monitor ? 3900 : 600;
    const int maxLabelLeft = monitor ? 4320 : 1020;
    const int maxValueLeft = monitor ? 4860 : 1560;
    // Each slider group keeps the same offsets from its caption: slider 240 below, value label 600
    // below. For example, warnTop 1320 puts the slider at 1560 and its value at 1920.
    const int warnTop = monitor ? 1320 : 300;
    if (monitor) {
        makeLabel(fraSlider, "lblDampfung", QStringLiteral("Signal Dämpfung"), 1140, 300, 1335,
                  195);
        lblDampfungWert = makeLabel(fraSlider, "lblDampfungWert", QString(), 1620, 900, 495, 195,
                                    Qt::AlignCenter);
        sldDampfung = addSlider(fraSlider, "sldDampfung", "Dämpfung des Signalpegels", 660, 540,
                                SettingKeys::Dampfung, lblDampfungWert);
    }
    makeLabel(fraSlider, "lblMaxSingal", QStringLiteral("Maximal Signalpegel"), maxLabelLeft, 300,
              1515, 195);
    lblPegelWert = makeLabel(fraSlider, "lblPegelWert", QString(), maxValueLeft, 900, 495, 195,
                             Qt::AlignCenter);
    sldMaxPegel = addSlider(
        fraSlider, "sldMaxPegel",
        monitor ? "Maximale Signalpegel des Diagramms" : "Maximaler Signalpegel des Diagramms",
        maxLeft, 540, SettingKeys::Max, lblPegelWert);
    if (monitor) {
        makeLabel(fraSlider, "lblSpeicherDif", QStringLiteral("Differenz Speicherung"), 1080, 1320,
                  1635, 195);
        lblSpeicherDifWert = makeLabel(fraSlider, "lblSpeicherDifWert", QString(), 1620, 1920, 495,
                                       195, Qt::AlignCenter);
        sldSpeicherDif = addSlider(fraSlider, "sldSpeicherDif",
                                   "Minimale Differenz das Daten gespeichert werden", 660, 1560,
                                   SettingKeys::Differenz, lblSpeicherDifWert);
    }
    makeLabel(fraSlider, "lblWarnung", QStringLiteral("Warnpegel"), 4320, warnTop, 1635, 195,
              Qt::AlignCenter);
    lblWarnungWert = makeLabel(fraSlider, "lblWarnungWert", QString(), 4860, warnTop + 600, 495,
                               195, Qt::AlignCenter);
    sldWarnung = addSlider(fraSlider, "sldWarnung", "Schwelle das Warnmeldungen erscheinen", 3900,
                           warnTop + 240, SettingKeys::Warnung, lblWarnungWert);

    // The buttons sit under the level group, whose bottom is 1980 + 2235 = 4215 in the monitor and
    // 2100 + 1215 = 3315 in the viewer. The button row ends at 4815 or 3855, inside the client
    // heights 4980 and 3990.
    const int buttonTop = monitor ? 4440 : 3480;
    auto* cmdSpeichern = new QPushButton(QStringLiteral("&Speichern"), this);
    cmdSpeichern->setObjectName(QStringLiteral("cmdSpeichern"));
    SetGeometryTwips(cmdSpeichern, 2220, buttonTop, 1215, 375);
    auto* cmdAbbrechen = new QPushButton(QStringLiteral("&Abbrechen"), this);
    cmdAbbrechen->setObjectName(QStringLiteral("cmdAbbrechen"));
    SetGeometryTwips(cmdAbbrechen, 4140, buttonTop, 1215, 375);
    for (QPushButton* b : {cmdSpeichern, cmdAbbrechen})
        b->setAutoDefault(false);
    // Saving only ends the dialog with QDialog::Accepted and stores nothing; values() builds the
    // result from the controls whenever it is called.
    connect(cmdSpeichern, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdAbbrechen, &QPushButton::clicked, this, &QDialog::reject);

    // Opening: every control afresh from the settings in force.
    showColour(current.ChartColor);
    if (monitor) {
        // QSlider clamps a value outside the key's range. valueChanged fires only when the value
        // differs from the slider's present one; addSlider has already shown the present value, so
        // the label is right either way.
        sldDampfung->setValue(current.Damping);
        sldMaxPegel->setValue(current.MaxLevel);
        sldSpeicherDif->setValue(current.SaveDifference);
        sldWarnung->setValue(current.WarningLevel);
    } else {
        sldMaxPegel->setValue(current.MaxLevel);
        sldWarnung->setValue(current.WarningLevel);
        sldTaktZeit->setValue(current.StepTime);
    }
    chkPegel->setChecked(current.ShowLevels);
    chkAkustik->setChecked(current.BeepOn);
    // When fillPortList is empty the port box is left with no entries; in the viewer there is no
    // port box at all.
    if (monitor && fillPortList) {
        fillPortList(cboPort);
        // If the list has entries, a stored port is shown as text: PortNumber 3 gives "Com 3"
        // whether or not the list holds it, and port 0 selects the first entry. An empty list
        // leaves the text blank.
        if (cboPort->count() > 0) {
            if (current.PortNumber != 0)
                cboPort->setEditText(QStringLiteral("Com %1").arg(current.PortNumber));
            else
                cboPort->setCurrentIndex(0), cboPort->setEditText(cboPort->itemText(0));
        }
    }
    cboDisplay->addItems(kDisplays);
    // The index is clamped to the three entries, so a stored 5 shows 1024 x 768 and -1 shows 640 x
    // 480.
    cboDisplay->setCurrentIndex(qBound(0, current.ScreenLayout, 2));
}

// Range, ticks and both step sizes all come from key.slider; only the place, name, tooltip and
// label differ between calls.
QSlider* frmSetup::addSlider(QWidget* parent, const char* name, const char* toolTip, int left,
                             int top, const SettingKeys::Key& key, QLabel* value, bool tenths) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QLatin1String(name));
    slider->setToolTip(QString::fromUtf8(toolTip));
    slider->setRange(key.slider.low, key.slider.high);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(key.slider.tick);
    slider->setSingleStep(key.slider.singleStep);
    slider->setPageStep(key.slider.pageStep);
    SetGeometryTwips(slider, left, top, 2355, 330);  // a little taller than 270 for the ticks
    // The lambda captures the label pointer. Because the connection uses value as its context, it
    // is removed when the label is destroyed.
    const auto show = [value, tenths](int v) {
        value->setText(tenths ? SecondsText(v) : QString::number(v));
    };
    connect(slider, &QSlider::valueChanged, value, show);
    // This fills the label at once, since valueChanged fires only on a later change and the slider
    // still holds whatever value setRange left it at.
    show(slider->value());
    return slider;
}

// Keeps the number in colour_ for values() and shows its colour as the swatch's background. The
// palette is copied, changed and set back, because changing the copy alone has no effect on the
// widget.
void frmSetup::showColour(qint32 value) {
    colour_ = value;
    QPalette palette = picFarbe->palette();
    palette.setColor(QPalette::Window, ColourOfValue(value));
    picFarbe->setPalette(palette);
}

// When choose returns no value, colour_ and the swatch stay as they were.
void frmSetup::chooseColour() {
    // The chooser starts from the colour in force, not from one picked earlier here.
    if (const std::optional<qint32> chosen = chooser_.choose(current_.ChartColor, this))
        showColour(*chosen);
}

QString frmSetup::portText() const {
    // In the viewer cboPort is null, so the text is empty.
    return cboPort ? cboPort->currentText() : QString();
}

SetupValues frmSetup::values() const {
    // Starting from the settings the dialog opened with lets fields no control edits, such as
    // PortNumber and the other variant's fields, pass through unchanged.
    SetupValues v = current_;
    v.ChartColor = colour_;
    v.ScreenLayout = cboDisplay->currentIndex();
    v.MaxLevel = sldMaxPegel->value();
    v.WarningLevel = sldWarnung->value();
    v.ShowLevels = chkPegel->isChecked();
    v.BeepOn = chkAkustik->isChecked();
    // Only the sliders this variant created are read; the others are null.
    if (variant_ == Variant::Monitor) {
        v.Damping = sldDampfung->value();
        v.SaveDifference = sldSpeicherDif->value();
    } else {
        v.StepTime = sldTaktZeit->value();
    }
    return v;
}
