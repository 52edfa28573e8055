// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "report/season.h"
#include "report/seasonformats.h"

#include <QDate>
#include <QFutureWatcher>
#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;

// The season picture: a click on a day's row chooses that day.
class SeasonPictureView : public QWidget {
    Q_OBJECT
public:
    explicit SeasonPictureView(QWidget* parent = nullptr);
    void show(const SeasonReport::SeasonPicture* picture, const QImage& image);
    QSize sizeHint() const override;

signals:
    void dayClicked(const QDate& day);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const SeasonReport::SeasonPicture* picture_ = nullptr;
    QImage image_;
};

// Many days of a folder at a glance: read in parallel with a progress bar (Cancel stops it),
// then the season picture, the week picture and the season's tables. A click on a day in the
// picture or in the table of days asks for that day's file.
class SeasonWindow : public QWidget {
    Q_OBJECT
public:
    explicit SeasonWindow(QWidget* parent = nullptr);
    ~SeasonWindow() override;

    // Reads every day file of the folder (busy at `warnLevel` or above).
    void showFolder(const QString& folder, int warnLevel);
    bool reading() const { return watcher_.isRunning(); }
    const Season::SeasonAnalysis& season() const { return season_; }
    SeasonPictureView* pictureView() const { return pictureView_; }
    QTableWidget* table(const QString& title) const;
    QProgressBar* progress() const { return progress_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* summary() const { return summary_; }
    // The day file of a date, when the season has one.
    QString fileOf(const QDate& day) const;

signals:
    // The file of a day chosen in the picture or the table of days.
    void dayChosen(const QString& path);

private:
    void finished();
    void chooseDay(const QDate& day);

    QFutureWatcher<Season::DayResult> watcher_;
    QStringList files_;
    int warnLevel_ = 0;
    Season::SeasonAnalysis season_;
    std::unique_ptr<SeasonReport::SeasonPicture> picture_;
    QLabel* summary_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    SeasonPictureView* pictureView_ = nullptr;
    QLabel* weekView_ = nullptr;
    QTabWidget* tabs_ = nullptr;
};
