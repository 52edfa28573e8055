// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "live/session.h"
#include "widgets/chartwindow.h"
#include "widgets/placement.h"

class FurtherReceiver;

// A further receiver's band at the laptop: the same chart and layouts as the main window, with
// its status group and event list, titled with the receiver and its band. It is that
// receiver's session's view; the main window's menu shows it.
class ReceiverWindow : public ChartWindow, public MonitorView {
    Q_OBJECT
public:
    explicit ReceiverWindow(FurtherReceiver& receiver, QWidget* parent = nullptr);
    ~ReceiverWindow() override;

    // Shown (or brought to the front), drawn from the receiver's levels as they are now.
    void open();

    // ChartHost
    const ChartState& chartState() const override;
    bool channelLabelFollowsDrawing() const override;
    void setChannelLabel(const QString& text) override;
    void placeControls(const ControlPlaces& places) override;

    // MonitorView
    void chartInit() override;
    void drawChannel(int slot, int level, int previous) override;
    void showNotice() override;
    void setStatusText(const QString& text) override;
    void showReading(const QString& levelText, const QString& timeText) override;
    void addEvent(const QString& text) override;
    void endStartPhase(bool) override {}
    void setProtokollLabel(const QString&) override {}
    void setStopEnabled(bool) override {}
    // A further receiver records only unattended; nobody is asked.
    bool askRetry(const QString&) override { return false; }

private:
    void updateTitle();

    FurtherReceiver& receiver_;
    StatusFrameControls status_{};
};
