// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "apps/wellix/startphase.h"
#include "live/session.h"
#include "widgets/chartwindow.h"
#include "widgets/placement.h"

#include <QMainWindow>

#include <memory>
#include <optional>
#include <vector>

class ChartCanvas;
class ColourChooser;
class QAction;
class QFrame;
class QLabel;
class QListWidget;
class QTimer;
class ReceiverWindow;
class MonitorRuntime;
class ReceiverPort;
struct MonitorState;

// The monitor's main window: the chart area with the status and file-name groups and the
// menus. It is the session's view: it shows what the session reports and wires the menus to the
// recorder, the dialogs and the runtime that owns the session.
class frmMain : public ChartWindow, public MonitorView, public StartPhaseHost {
    Q_OBJECT
public:
    // The runtime must be loaded; the window attaches itself to its session as the view.
    explicit frmMain(MonitorRuntime& runtime);
    ~frmMain() override;

    // The start dialog that the receiver's greeting or first line closes.
    void setStartPhase(StartPhase* startPhase) { startPhase_ = startPhase; }
    // The colour chooser of the settings dialog (the platform's unless replaced).
    void setColourChooser(ColourChooser* chooser) { colourChooser_ = chooser; }

    MonitorSession& session() { return session_; }
    MonitorRuntime& runtime() { return runtime_; }
    ReceiverPort& port() { return port_; }
    FrameDecoder& decoder() { return session_.decoder(); }
    ProtokollRecorder& recorder() { return session_.recorder(); }
    QTimer* watchdogTimer() { return session_.watchdogTimer(); }

    // "&Starten": asks for the file and starts recording into it.
    void startRecording();
    // "&Einstellungen": the settings dialog; saving applies the settings at once.
    void openSettings();
    // "&?": the information dialog.
    void showInfo();
    // "&Tafel": the frequency board's window (only while the board is on).
    void showBoard();
    // "Empfänger &2" and so on: a further receiver's band in a window of its own.
    void showReceiver(int index);
    ReceiverWindow* receiverWindow(int index) const { return receiverWindows_.at(size_t(index)); }

    // Sizes the window for the screen layout and lays out the chart for the band.
    void ChartInit();

    // ChartHost
    const ChartState& chartState() const override;
    bool channelLabelFollowsDrawing() const override;
    void setChannelLabel(const QString& text) override;
    void placeControls(const ControlPlaces& places) override;

    // MonitorView
    void chartInit() override { ChartInit(); }
    void drawChannel(int slot, int level, int previous) override;
    void showNotice() override;
    void setStatusText(const QString& text) override;
    void showReading(const QString& levelText, const QString& timeText) override;
    void addEvent(const QString& text) override;
    void endStartPhase(bool bringToFront) override;
    void setProtokollLabel(const QString& text) override;
    void setStopEnabled(bool enabled) override;
    bool askRetry(const QString& message) override;

    // StartPhaseHost
    void layoutPicked() override;
    void startCancelled() override { close(); }
    QWidget* startPhaseWindow() override { return this; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void createMenus();
    std::optional<QString> chooseSaveFile();

    MonitorRuntime& runtime_;
    MonitorState& state_;
    ReceiverPort& port_;
    MonitorSession& session_;
    QString lastSaveFile_;
    StartPhase* startPhase_ = nullptr;
    ColourChooser* colourChooser_ = nullptr;
    std::unique_ptr<ColourChooser> standardChooser_;
    bool unloaded_ = false;

    StatusFrameControls status_{};  // with the event list
    QFrame* fraDateiname = nullptr;
    QLabel* lblDateiname = nullptr;
    QLabel* lblProtokoll = nullptr;

    QAction* mnuSpeichern = nullptr;
    QAction* mnuAnhalten = nullptr;
    QAction* mnuBeenden = nullptr;
    QAction* mnuEinstellungen = nullptr;
    QAction* mnuInfo = nullptr;
    QAction* boardAction = nullptr;
    std::vector<ReceiverWindow*> receiverWindows_;  // one per further receiver
    class BoardWindow* board_ = nullptr;
};
