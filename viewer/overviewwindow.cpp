/*
 * Shows an analysed recording in a window. HeatmapView paints a ready-made heatmap image and turns
 * left clicks into times. OverviewWindow builds the analysis, the heatmap, the summary text and
 * the channel table from a range of protocol lines. showRecording must run before clicks mean
 * anything, since the view ignores clicks until it holds a heatmap and times are mapped back to
 * lines through the stored analysis. The save button writes the same image the view shows as a
 * PNG.
 */
#include "overviewwindow.h"

#include "heatmap.h"
#include "protocollines.h"
#include "reportformats.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

HeatmapView::HeatmapView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("heatmap"));
    setCursor(Qt::CrossCursor);
}

void HeatmapView::show(const Heatmap* heatmap, const QImage& image) {
    // Not owned: OverviewWindow keeps the heatmap alive in heatmap_ and hands in the new one
    // whenever it replaces it.
    heatmap_ = heatmap;
    image_ = image;
    // A fixed size equal to the image makes the scroll area scroll instead of scale, so mouse
    // positions map one to one onto image pixels.
    setFixedSize(image_.size());
    update();
}

QSize HeatmapView::sizeHint() const {
    return image_.size();
}

void HeatmapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

void HeatmapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !heatmap_)
        return;
    // timeAt yields nothing for points that map to no time, and such clicks are dropped.
    if (const std::optional<qint64> time = heatmap_->timeAt(event->position().toPoint()))
        emit timeClicked(*time);
}

OverviewWindow::OverviewWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmUebersicht"));
    summary_ = new QLabel(this);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    view_ = new HeatmapView;
    auto* scroll = new QScrollArea;
    scroll->setWidget(view_);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("tblKanaele"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(scroll);
    splitter->addWidget(table_);
    splitter->setSizes({560, 260});

    save_ = new QPushButton(QStringLiteral("Bild &speichern …"), this);
    save_->setObjectName(QStringLiteral("cmdBildSpeichern"));
    connect(save_, &QPushButton::clicked, this, &OverviewWindow::chooseFileAndSave);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(splitter, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    layout->addLayout(buttons);

    connect(view_, &HeatmapView::timeClicked, this,
            [this](qint64 time) { emit lineChosen(analysis_.lineAt(time) + 1); });
    resize(1060, 900);
}

OverviewWindow::~OverviewWindow() = default;

void OverviewWindow::showRecording(const Protokoll::LineStore& lines, qsizetype first,
                                   qsizetype last, const QString& fileName, int warnLevel,
                                   int maxLevel) {
    // Kept in analysis_ because the click handler later maps times back to lines with it.
    analysis_ = Protokoll::AnalyseRecording(lines, first, last, warnLevel);
    heatmap_ = std::make_unique<Heatmap>(analysis_, maxLevel);
    // image_ keeps the painted picture, so saving writes exactly what the view shows without
    // painting again.
    image_ = heatmap_->paint();
    view_->show(heatmap_.get(), image_);
    const QString date = Report::DateText(Report::RecordingDate(fileName));
    // " vom " and the date are only added when a date text could be derived from the file name.
    setWindowTitle(QStringLiteral("Übersicht: ") + QFileInfo(fileName).fileName() +
                   (date.isEmpty() ? QString() : QStringLiteral(" vom ") + date));
    summary_->setText(Report::SummaryLines(analysis_, fileName).join(QLatin1Char('\n')));

    const QStringList columns = Report::Columns();
    const std::vector<const Protokoll::ChannelFigures*> rows = Report::Rows(analysis_);
    // clear() drops the previous recording's items and headers before the counts are set anew.
    table_->clear();
    table_->setColumnCount(int(columns.size()));
    table_->setHorizontalHeaderLabels(columns);
    table_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        QStringList cells = Report::Cells(*rows[size_t(r)], false);
        // Only this on-screen table appends a percent sign to the fifth cell, which requires Cells
        // to return at least five entries.
        cells[4] += QStringLiteral(" %");
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(r, c, item);
        }
    }
    table_->resizeColumnsToContents();
}

bool OverviewWindow::saveHeatmap(const QString& path, QString* error) const {
    QFile file(path);
    // The steps short-circuit at the first failure, and errorString below then reports that
    // failure.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && image_.save(&file, "PNG") &&
        file.flush()) {
        file.close();
        // close() can still fail while writing out, and that shows up only in error().
        if (file.error() == QFileDevice::NoError)
            return true;
    }
    // The caller may pass null when it does not want the reason.
    if (error)
        *error = file.errorString();
    return false;
}

void OverviewWindow::chooseFileAndSave() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Bild speichern"),
                                                      QString(), QStringLiteral("PNG-Bild (*.png)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    QString error;
    if (!saveHeatmap(path, &error))
        QMessageBox::warning(this, QStringLiteral("WellixView"),
                             QStringLiteral("Das Bild kann nicht gespeichert werden:\n%1").arg(error));
}
