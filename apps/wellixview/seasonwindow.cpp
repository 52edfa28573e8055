// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/wellixview/seasonwindow.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The day each row of the Tage table stands for, kept on its first cell.
constexpr int kDateRole = Qt::UserRole + 1;
}  // namespace

SeasonPictureView::SeasonPictureView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("seasonPicture"));
    setCursor(Qt::PointingHandCursor);
}

// The picture is not owned here; it must live as long as clicks may ask its dayAt.
void SeasonPictureView::show(const SeasonReport::SeasonPicture* picture, const QImage& image) {
    picture_ = picture;
    image_ = image;
    setFixedSize(image_.size());
    update();
}

QSize SeasonPictureView::sizeHint() const {
    return image_.size();
}

void SeasonPictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

void SeasonPictureView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !picture_)
        return;
    // Clicks where dayAt finds no day do nothing.
    if (const std::optional<QDate> day = picture_->dayAt(event->position().toPoint()))
        emit dayClicked(*day);
}

SeasonWindow::SeasonWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmSaison"));
    setWindowTitle(QStringLiteral("Saison"));
    summary_ = new QLabel(this);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    progress_ = new QProgressBar(this);
    progress_->setFormat(QStringLiteral("Tage gelesen: %v / %m"));
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel_->setObjectName(QStringLiteral("cmdAbbrechen"));
    // Cancelling only asks the run to stop; finished still arrives and reports how far it got.
    connect(cancel_, &QPushButton::clicked, this, [this] { watcher_.cancel(); });
    auto* reading = new QHBoxLayout;
    reading->addWidget(progress_, 1);
    reading->addWidget(cancel_);

    pictureView_ = new SeasonPictureView;
    auto* pictureScroll = new QScrollArea;
    pictureScroll->setWidget(pictureView_);
    pictureScroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    weekView_ = new QLabel;
    weekView_->setObjectName(QStringLiteral("weekPicture"));
    weekView_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tabs_ = new QTabWidget(this);
    tabs_->addTab(pictureScroll, QStringLiteral("Tage und Kanäle"));
    auto* weekScroll = new QScrollArea;
    weekScroll->setWidget(weekView_);
    tabs_->addTab(weekScroll, QStringLiteral("Wochentag und Stunde"));
    connect(pictureView_, &SeasonPictureView::dayClicked, this, &SeasonWindow::chooseDay);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addLayout(reading);
    layout->addWidget(tabs_, 1);
    // The bar follows the run's own range and progress once it reports them.
    connect(&watcher_, &QFutureWatcherBase::progressRangeChanged, progress_,
            &QProgressBar::setRange);
    connect(&watcher_, &QFutureWatcherBase::progressValueChanged, progress_,
            &QProgressBar::setValue);
    connect(&watcher_, &QFutureWatcherBase::finished, this, &SeasonWindow::finished);
    resize(1100, 700);
}

// The run is stopped and awaited so none of its work outlasts the window and its watcher.
SeasonWindow::~SeasonWindow() {
    watcher_.cancel();
    watcher_.waitForFinished();
}

void SeasonWindow::showFolder(const QString& folder, int warnLevel) {
    // A run still going is stopped and awaited before files_ and warnLevel_ change for the new
    // folder.
    watcher_.cancel();
    watcher_.waitForFinished();
    files_ = Season::DayFiles(folder);
    warnLevel_ = warnLevel;
    setWindowTitle(QStringLiteral("Saison: ") + QFileInfo(folder).absoluteFilePath());
    // For a folder without day files the run starts anyway with nothing to read, and Abbrechen
    // stays disabled.
    summary_->setText(files_.isEmpty()
                          ? QStringLiteral("Keine Protokolldatei (.dat) in %1").arg(folder)
                          : QStringLiteral("%1 Dateien werden gelesen …").arg(files_.size()));
    // Range 0 to the file count, e.g. 0 to 30 for 30 day files, until the run reports its own.
    progress_->setRange(0, int(files_.size()));
    progress_->setValue(0);
    progress_->setVisible(true);
    cancel_->setVisible(true);
    cancel_->setEnabled(!files_.isEmpty());
    watcher_.setFuture(Season::AnalyseDays(files_, warnLevel));
}

void SeasonWindow::finished() {
    cancel_->setEnabled(false);
    // After a cancel only the summary changes; pictures and tables of any earlier folder remain.
    if (watcher_.isCanceled()) {
        summary_->setText(QStringLiteral("Abgebrochen: %1 von %2 Dateien gelesen")
                              .arg(watcher_.progressValue())
                              .arg(files_.size()));
        return;
    }
    // The finished run's results are combined with the warning level given to showFolder.
    season_ = Season::CombineFinished(watcher_.future(), warnLevel_);
    progress_->setVisible(false);
    cancel_->setVisible(false);
    summary_->setText(SeasonReport::SummaryLines(season_).join(QLatin1Char('\n')));
    // The new picture replaces the old one, and the view gets its pointer right away.
    picture_ = std::make_unique<SeasonReport::SeasonPicture>(season_);
    pictureView_->show(picture_.get(), picture_->paint());
    const QImage week = SeasonReport::WeekPicture(season_);
    weekView_->setPixmap(QPixmap::fromImage(week));
    // The fixed size lets the scroll area scroll over the whole week picture.
    weekView_->setFixedSize(week.size());

    // The tables after the two pictures, each in a tab of its own.
    while (tabs_->count() > 2) {
        // Tabs 0 and 1 are the two pictures; removeTab does not delete the page, so it is deleted
        // here.
        QWidget* page = tabs_->widget(2);
        tabs_->removeTab(2);
        delete page;
    }
    for (const SeasonReport::Table& t : SeasonReport::Tables(season_, false)) {
        auto* table = new QTableWidget(int(t.rows.size()), int(t.columns.size()));
        // The title as object name lets table(title) find it.
        table->setObjectName(t.title);
        table->setHorizontalHeaderLabels(t.columns);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->verticalHeader()->hide();
        for (int r = 0; r < int(t.rows.size()); ++r) {
            for (int c = 0; c < int(t.columns.size()); ++c) {
                auto* item = new QTableWidgetItem(t.rows[size_t(r)].value(c));
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                table->setItem(r, c, item);
            }
        }
        table->resizeColumnsToContents();
        // These rows are never sorted, so row r stays day r of season_.days; the table must list
        // the days in that order.
        if (t.title == u"Tage") {
            // Each row knows its day: a click opens it.
            for (int r = 0; r < table->rowCount(); ++r)
                table->item(r, 0)->setData(kDateRole, season_.days[size_t(r)].date);
            // The connection comes from the table, so it goes when the table is deleted.
            connect(table, &QTableWidget::cellClicked, this, [this, table](int row, int) {
                chooseDay(table->item(row, 0)->data(kDateRole).toDate());
            });
        }
        tabs_->addTab(table, t.title);
    }
}

QTableWidget* SeasonWindow::table(const QString& title) const {
    // Searches all descendants by object name; null when no tab holds that table.
    return tabs_->findChild<QTableWidget*>(title);
}

QString SeasonWindow::fileOf(const QDate& day) const {
    // Linear search over the season's days; the first with that date wins.
    for (const Season::DayFigures& d : season_.days) {
        if (d.date == day)
            return d.path;
    }
    return QString();
}

void SeasonWindow::chooseDay(const QDate& day) {
    const QString path = fileOf(day);
    // A day without a recording keeps the summary and adds a line naming that date.
    if (path.isEmpty())
        summary_->setText(SeasonReport::SummaryLines(season_).join(QLatin1Char('\n')) +
                          QStringLiteral("\nKeine Aufnahme vom %1")
                              .arg(day.toString(QStringLiteral("dd.MM.yyyy"))));
    else
        emit dayChosen(path);
}
