// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/wellix/receiverwindow.h"

#include "chart/chartlayout.h"
#include "chart/notice.h"
#include "chart/primitives.h"
#include "runtime/receivers.h"
#include "widgets/appicon.h"
#include "widgets/chartcanvas.h"
#include "widgets/eventlistdelegate.h"
#include "widgets/statuscontrols.h"

#include <QLabel>
#include <QListWidget>

ReceiverWindow::ReceiverWindow(FurtherReceiver& receiver, QWidget* parent) : receiver_(receiver) {
    // Its own top-level window, yet a child of parent, so it is destroyed along with it.
    setParent(parent, Qt::Window);
    setObjectName(QStringLiteral("receiverWindow%1").arg(receiver.number()));
    setWindowIcon(WellixIcon());
    // A canvas that needs redrawing gets the whole chart rebuilt, title included.
    connect(chartArea_, &ChartCanvas::redrawNeeded, this, [this] { chartInit(); });
    status_ = CreateMonitorStatusFrame(chartArea_);
    updateTitle();
    // Registered as the session's view last, once the status frame and title exist for the
    // session's first calls.
    receiver_.session().setView(this);
}

ReceiverWindow::~ReceiverWindow() {
    // The session's view is cleared before this window goes, so the session keeps no pointer to
    // it.
    receiver_.session().setView(nullptr);
}

void ReceiverWindow::open() {
    chartInit();
    show();
    raise();
    activateWindow();
}

void ReceiverWindow::updateTitle() {
    // Any band other than Mhz40 is titled 35 MHz.
    const QString band = receiver_.state().BandIndex == Band::Mhz40 ? QStringLiteral("40 MHz")
                                                                    : QStringLiteral("35 MHz");
    setWindowTitle(QStringLiteral(" Wellix – %1 (%2)").arg(receiver_.name(), band));
}

const ChartState& ReceiverWindow::chartState() const {
    return receiver_.state();
}

bool ReceiverWindow::channelLabelFollowsDrawing() const {
    return receiver_.state().ReceptionState == ReceptionPhase::Receiving;
}

void ReceiverWindow::setChannelLabel(const QString& text) {
    if (status_.lblKanalWert->text() != text)
        status_.lblKanalWert->setText(text);
}

void ReceiverWindow::placeControls(const ControlPlaces& places) {
    PlaceStatusFrame(status_, places.monitorStatus);
}

void ReceiverWindow::chartInit() {
    // The title is renewed first since the band may have changed; the leading :: calls the free
    // ChartInit, not this member of the same name.
    updateTitle();
    ::ChartInit(*this);
}

void ReceiverWindow::drawChannel(int slot, int level, int previous) {
    // A hidden window skips drawing; open() later rebuilds the chart from the receiver's current
    // state.
    if (isVisible())
        DrawChannel(*this, slot, level, previous);
}

void ReceiverWindow::showNotice() {
    DrawNotice(chartArea_->surface(), receiver_.state().ScreenLayout, drawingWidthTwips());
}

void ReceiverWindow::setStatusText(const QString& text) {
    if (status_.lblStatusWert->text() != text)
        status_.lblStatusWert->setText(text);
}

void ReceiverWindow::showReading(const QString& levelText, const QString& timeText) {
    if (status_.lblPegelWert->text() != levelText)
        status_.lblPegelWert->setText(levelText);
    if (status_.lblUhrWert->text() != timeText)
        status_.lblUhrWert->setText(timeText);
}

void ReceiverWindow::addEvent(const QString& text) {
    AppendEventLine(status_.lstErreignis, text);
}
