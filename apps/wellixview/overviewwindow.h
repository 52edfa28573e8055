// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "report/recordinganalysis.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

class Heatmap;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QTableWidget;

// The picture of the recording: a click asks for the replay to move to that time.
class HeatmapView : public QWidget {
    Q_OBJECT
public:
    explicit HeatmapView(QWidget* parent = nullptr);
    void show(const Heatmap* heatmap, const QImage& image);
    QSize sizeHint() const override;
    // The moment last clicked, marked by a line across the rows (none after a new picture).
    std::optional<qint64> marker() const { return marker_; }

signals:
    void timeClicked(qint64 time);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const Heatmap* heatmap_ = nullptr;
    QImage image_;
    std::optional<qint64> marker_;
};

// The loaded recording at a glance: its summary, the heatmap with a legend, the table of every
// observed channel (sortable by each column, optionally only the busy ones) and every busy
// stretch of the channel chosen there. Clicking into the heatmap moves the replay to the line
// at that time; hovering tells time, channel and level.
class OverviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit OverviewWindow(QWidget* parent = nullptr);
    ~OverviewWindow() override;

    // Lines `first` to `last` of the store; the figures use the warning level, the colours the
    // maximum.
    void showRecording(const Protokoll::LineStore& lines, qsizetype first, qsizetype last,
                       const QString& fileName, int warnLevel, int maxLevel);
    const Protokoll::RecordingAnalysis& analysis() const { return analysis_; }
    HeatmapView* heatmapView() const { return view_; }
    // Writes the picture; false (with the reason) when it cannot.
    bool saveHeatmap(const QString& path, QString* error) const;
    QTableWidget* channelTable() const { return table_; }
    QTableWidget* stretchTable() const { return stretches_; }
    QCheckBox* busyOnly() const { return busyOnly_; }
    // Scrolls the picture to a band's rows.
    void showBand(int band);

signals:
    // A line (1-based, as the replay counts) was chosen in the picture.
    void lineChosen(int line);

private:
    void chooseFileAndSave();
    void fillTable();
    void showStretches();

    Protokoll::RecordingAnalysis analysis_;
    std::unique_ptr<Heatmap> heatmap_;
    QImage image_;
    QLabel* summary_ = nullptr;
    HeatmapView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QTableWidget* table_ = nullptr;
    QCheckBox* busyOnly_ = nullptr;
    QLabel* stretchTitle_ = nullptr;
    QTableWidget* stretches_ = nullptr;
    QPushButton* save_ = nullptr;
};
