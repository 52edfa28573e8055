#pragma once

#include "recordinganalysis.h"

#include <QImage>
#include <QWidget>

#include <memory>

class Heatmap;
class QLabel;
class QPushButton;
class QTableWidget;

// The picture of the recording: a click asks for the replay to move to that time.
class HeatmapView : public QWidget {
    Q_OBJECT
public:
    explicit HeatmapView(QWidget* parent = nullptr);
    void show(const Heatmap* heatmap, const QImage& image);
    QSize sizeHint() const override;

signals:
    void timeClicked(qint64 time);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const Heatmap* heatmap_ = nullptr;
    QImage image_;
};

// The loaded recording at a glance: its summary, the heatmap and the table of every observed
// channel. Clicking into the heatmap moves the replay to the line at that time.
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

signals:
    // A line (1-based, as the replay counts) was chosen in the picture.
    void lineChosen(int line);

private:
    void chooseFileAndSave();

    Protokoll::RecordingAnalysis analysis_;
    std::unique_ptr<Heatmap> heatmap_;
    QImage image_;
    QLabel* summary_ = nullptr;
    HeatmapView* view_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* save_ = nullptr;
};
