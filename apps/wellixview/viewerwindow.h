// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/protocolformat.h"
#include "replay/playback.h"
#include "replay/replaytimer.h"
#include "widgets/chartwindow.h"
#include "widgets/placement.h"

#include <QMainWindow>

#include <memory>

class Beeper;
class OverviewWindow;
class SeasonWindow;
class ChartCanvas;
class ColourChooser;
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
// step-time frame, and the menus. It wires the transport controls and timers to the playback
// engine and carries out what the engine asks of the window.
class frmMain : public ChartWindow, public PlaybackHost {
    Q_OBJECT
public:
    frmMain(ViewerState& state, SettingsStore& settings, Beeper& beeper);
    ~frmMain() override;

    void ChartInit();

    QTimer* stepTimer() { return tmrTaktZeit.qtimer(); }
    QTimer* repeatTimer() { return TastenTimer.qtimer(); }
    PlaybackEngine& engine() { return engine_; }

    // "&Öffnen": asks for a protocol file and loads it.
    void openProtokoll();
    // Loads the file at this path as "&Öffnen" does once it is chosen.
    void loadProtokoll(const QString& path);
    // The Stop command.
    void Stop();
    // "&Einstellungen": the settings dialog; saving applies the settings at once.
    void openSettings();
    // "&?": the information dialog.
    void showInfo();
    // "&Übersicht": the loaded recording at a glance; a click there moves the replay.
    void showOverview();
    ::OverviewWindow* overview() const { return overview_; }
    // "&Saison …": asks for a folder of day files and shows the season; a click on a day there
    // loads that day and shows its overview.
    void openSeason();
    void showSeason(const QString& folder);
    ::SeasonWindow* season() const { return season_; }
    void setColourChooser(ColourChooser* chooser) { colourChooser_ = chooser; }
    // How many lines of a file are held at most (tests use a small number).
    void setLineLimit(int lines) { lineLimit_ = lines; }

    // PlaybackHost
    void chartInit() override { ChartInit(); }
    void drawChannel(int slot, int level, int previous) override;
    void setStatusText(const QString& text) override;
    void setTimeText(const QString& text) override;
    void setLevelText(const QString& text) override;
    void clearReadingLabels() override;
    void pause(double seconds) override;
    void beep() override;
    void showTransport(Direction direction) override;

    // ChartHost
    const ChartState& chartState() const override;
    bool channelLabelFollowsDrawing() const override { return true; }
    void setChannelLabel(const QString& text) override;
    void placeControls(const ControlPlaces& places) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createMenus();
    // The slider, its value label and the replay take one step time (tenths of a second).
    void applyStepTime(int tenths);
    void setTransportEnabled(bool enabled);
    void loadFailed();
    void tellLoadedInPart();
    void refreshOverview();

    ViewerState& state_;
    SettingsStore& settings_;
    Beeper& beeper_;
    QtReplayTimer tmrTaktZeit;
    QtReplayTimer TastenTimer;
    PlaybackEngine engine_;
    ::OverviewWindow* overview_ = nullptr;
    ::SeasonWindow* season_ = nullptr;
    ColourChooser* colourChooser_ = nullptr;
    std::unique_ptr<ColourChooser> standardChooser_;
    QString OpenedFile;
    int lineLimit_ = Protokoll::kMaxLines;
    bool unloaded_ = false;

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
    StatusFrameControls status_{};

    QAction* mnuOffnen = nullptr;
    QAction* mnuUebersicht = nullptr;
    QAction* mnuSaison = nullptr;
    QAction* mnuBeenden = nullptr;
    QAction* mnuEinstellungen = nullptr;
    QAction* mnuInfo = nullptr;
};

}  // namespace View
