#pragma once

#include "chartwindow.h"
#include "decoder.h"
#include "eventsink.h"
#include "placement.h"
#include "recorder.h"
#include "watchdog.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <optional>

class Clock;
class Beeper;
class ChartCanvas;
class ColourChooser;
class frmStart;
class QAction;
class QDialog;
class QFrame;
class QLabel;
class QListWidget;
class QTimer;
class ReceiverPort;
class SettingsStore;
struct MonitorState;

// The monitor's main window: the chart area with the status and file-name groups, the menus,
// the watchdog timer and the receiver port. It wires the port to the decoder, the timer to the
// watchdog and the menus to the recorder, and carries out what they ask of the window.
class frmMain : public ChartWindow,
                public DecoderHost,
                public EventSink,
                public RecorderHost,
                public WatchdogHost {
    Q_OBJECT
public:
    frmMain(MonitorState& state, SettingsStore& settings, ReceiverPort& port, const Clock& clock,
            Beeper& beeper);
    ~frmMain() override;

    // The dialog that the receiver's greeting or first line closes.
    void setStartDialog(frmStart* dialog);
    // The colour chooser of the settings dialog (the platform's unless replaced).
    void setColourChooser(ColourChooser* chooser) { colourChooser_ = chooser; }

    ReceiverPort& port() { return port_; }
    FrameDecoder& decoder() { return decoder_; }
    ProtokollRecorder& recorder() { return recorder_; }
    ReceptionWatchdog& watchdog() { return watchdog_; }
    QTimer* watchdogTimer() const { return Timer1; }

    // "&Starten": asks for the file and starts recording into it.
    void startRecording();
    // "&Einstellungen": the settings dialog; saving applies the settings at once.
    void openSettings();
    // "&?": the information dialog.
    void showInfo();

    // Sizes the window for the screen layout and lays out the chart for the band.
    void ChartInit();

    // ChartHost
    const ChartState& chartState() const override;
    bool channelLabelFollowsDrawing() const override;
    void setChannelLabel(const QString& text) override;
    void placeControls(const ControlPlaces& places) override;

    // DecoderHost
    void sendToReceiver(const QByteArray& bytes) override;
    void endStartPhase(bool bringToFront) override;
    void chartInit() override { ChartInit(); }
    void setWatchdogEnabled(bool enabled) override;
    void setStatusText(const QString& text) override;
    void showReading(const QString& levelText, const QString& timeText) override;
    void drawChannel(int slot, int level, int previous) override;
    void saveProtokoll(int level, int slot, int previous) override;
    void checkWarning(int slot, int level, int previous) override;
    void recordBandChange(const QString& leftLine, const QString& enteredLine) override;
    void pause(double seconds) override;

    // EventSink
    void addEvent(const QString& text) override;
    void beep() override;

    // RecorderHost
    void setProtokollLabel(const QString& text) override;
    void setStopEnabled(bool enabled) override;
    bool askRetry(const QString& message) override;

    // WatchdogHost
    void showNotice() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void createMenus();
    void onPortData();
    std::optional<QString> chooseSaveFile();

    MonitorState& state_;
    SettingsStore& settings_;
    ReceiverPort& port_;
    const Clock& clock_;
    Beeper& beeper_;
    FrameDecoder decoder_;
    ProtokollRecorder recorder_;
    ReceptionWatchdog watchdog_;
    QString lastSaveFile_;
    QPointer<frmStart> startDialog_;
    ColourChooser* colourChooser_ = nullptr;
    std::unique_ptr<ColourChooser> standardChooser_;
    bool unloaded_ = false;

    QTimer* Timer1 = nullptr;
    StatusFrameControls status_{};  // with the event list
    QFrame* fraDateiname = nullptr;
    QLabel* lblDateiname = nullptr;
    QLabel* lblProtokoll = nullptr;

    QAction* mnuSpeichern = nullptr;
    QAction* mnuAnhalten = nullptr;
    QAction* mnuBeenden = nullptr;
    QAction* mnuEinstellungen = nullptr;
    QAction* mnuInfo = nullptr;
};
