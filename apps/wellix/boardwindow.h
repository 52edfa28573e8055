// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <utility>

class FrequencyBoard;
class MonitorRuntime;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The frequency board at the laptop: the claims as a table, a pilot without a phone claims and
// releases here (the laptop stands for the board itself, so no club code is asked), and the
// warden clears the board with the warden's code. The rules are the board's; this only wires.
class BoardWindow : public QDialog {
    Q_OBJECT
public:
    BoardWindow(MonitorRuntime& runtime, QWidget* parent);

    // Shows the board as it is now.
    void refresh();
    // The channels the board recommends in the band chosen, best first.
    void showAdvice();

    // "Handy-Ansicht": the page's address large, as a QR code for phones' cameras.
    void showPhoneView();

private:
    void claim();
    void release();
    void clear();
    // The transmitter check of the claim chosen (the warden checks transmitters at check-in).
    void check();
    // The station's spoken alarms: ten minutes silent, or on again.
    void silence();

    MonitorRuntime& runtime_;
    FrequencyBoard& board_;
    QTableWidget* claimsTable_ = nullptr;
    QComboBox* bandBox_ = nullptr;
    QLineEdit* channelEdit_ = nullptr;
    QLineEdit* pilotEdit_ = nullptr;
    QCheckBox* wideBox_ = nullptr;
    QPushButton* claimButton_ = nullptr;
    QPushButton* phoneViewButton_ = nullptr;
    QLabel* qrLabel_ = nullptr;
    QPushButton* releaseButton_ = nullptr;
    QPushButton* checkButton_ = nullptr;
    // The claim whose check was started here (band, channel): its words in the message line.
    std::pair<int, int> checking_{-1, -1};
    QPushButton* clearButton_ = nullptr;
    QPushButton* silenceButton_ = nullptr;  // only while the station speaks its alarms
    QLabel* announceLabel_ = nullptr;       // "Ansagen aus bis 14:22"
    QLabel* messageLabel_ = nullptr;
    QLabel* bandsLabel_ = nullptr;   // each band: watched by whom, or unknown
    QLabel* alarmsLabel_ = nullptr;  // the open alarms, each whole
    QLabel* adviceLabel_ = nullptr;
};
