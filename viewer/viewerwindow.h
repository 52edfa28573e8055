/*
 * Declares the viewer's main window, which is both a Qt main window and the ChartHost that chart
 * code draws through. It hands out its chart canvas and step timer and answers the ChartHost
 * queries about surface, chart state and sizes. It holds references to a ViewerState and a
 * SettingsStore, which must outlive it.
 */
#pragma once

#include "charthost.h"

#include <QMainWindow>

class ChartCanvas;
class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QSlider;
class QTimer;
class QToolButton;
class SettingsStore;
struct ViewerState;

namespace View {

// The viewer's main window: the chart area, the status group, the transport frame and the
// step-time frame, and the menus.
class frmMain : public QMainWindow, public ChartHost {
    Q_OBJECT
public:
    frmMain(ViewerState& state, SettingsStore& settings);

    void ChartInit();

    ChartCanvas* canvas() const { return chartArea_; }
    // Exposed so that code outside the window can start, stop or connect the step timer.
    QTimer* stepTimer() const { return tmrTaktZeit; }

    // ChartHost
    Surface& surface() override;
    const ChartState& chartState() const override;
    // Sizes cross this interface in twips, not pixels.
    void setWindowSizeTwips(OuterSizeTwips outer) override;
    int drawingWidthTwips() const override;
    // Always true for this window, so chart code may rely on the label moving with the drawing.
    bool channelLabelFollowsDrawing() const override { return true; }
    void setChannelLabel(const QString& text) override;
    void placeControls(const ControlPlaces& places) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void createMenus();
    void stepTimeChanged(int value);

    // References, not copies: changes made here are seen by every other holder of the same
    // objects.
    ViewerState& state_;
    SettingsStore& settings_;
    quint8 RepeatMode = 0;
    bool unloaded_ = false;

    ChartCanvas* chartArea_ = nullptr;
    QTimer* TastenTimer = nullptr;
    QTimer* tmrTaktZeit = nullptr;
    QFrame* fraTaktzeit = nullptr;
    QSlider* sldTaktZeit = nullptr;
    QLabel* lblZeit = nullptr;
    QLabel* lblZeitWert = nullptr;
    QGroupBox* fraControl = nullptr;
    QToolButton* cmdRwd = nullptr;
    QToolButton* cmdRwdS = nullptr;
    QToolButton* cmdStop = nullptr;
    QToolButton* cmdFwdS = nullptr;
    QToolButton* cmdFwd = nullptr;
    QFrame* fraStatus = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblKanal = nullptr;
    QLabel* lblPegel = nullptr;
    QLabel* lblUhr = nullptr;
    QLabel* lblStatusWert = nullptr;
    QLabel* lblKanalWert = nullptr;
    QLabel* lblPegelWert = nullptr;
    QLabel* lblUhrWert = nullptr;

    QAction* mnuOffnen = nullptr;
    QAction* mnuBeenden = nullptr;
    QAction* mnuEinstellungen = nullptr;
    QAction* mnuInfo = nullptr;
};

// Step time in seconds as the user's locale writes numbers, without trailing zeros.
QString StepTimeText(int tenths);

}  // namespace View
