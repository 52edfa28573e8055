// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/wellixview/overviewwindow.h"

#include "common/chartstate.h"
#include "protocol/protocollines.h"
#include "report/boardday.h"
#include "report/heatmap.h"
#include "report/reportformats.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

HeatmapView::HeatmapView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("heatmap"));
    setCursor(Qt::CrossCursor);
}

// A new picture drops the old marker, whose time may lie outside it; the fixed size makes the
// scroll area scroll over the whole image.
void HeatmapView::show(const Heatmap* heatmap, const QImage& image) {
    heatmap_ = heatmap;
    image_ = image;
    marker_.reset();
    setFixedSize(image_.size());
    update();
}

// Tooltips are answered from the heatmap for the hovered point; an empty description hides any tip
// still shown, and returning true keeps QWidget from handling the event itself.
bool HeatmapView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && heatmap_) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = heatmap_->describe(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

QSize HeatmapView::sizeHint() const {
    return image_.size();
}

// The marker is a 3-pixel black line under a 1-pixel white one, so it shows against both light and
// dark cells.
void HeatmapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
    if (marker_ && heatmap_) {
        const QRect plot = heatmap_->plotRect();
        // xOf gives a fractional position; it is rounded to the nearest pixel column.
        const int x = int(std::lround(heatmap_->xOf(*marker_)));
        painter.setPen(QPen(Qt::black, 3));
        painter.drawLine(x, plot.top(), x, plot.bottom());
        painter.setPen(QPen(Qt::white, 1));
        painter.drawLine(x, plot.top(), x, plot.bottom());
    }
}

void HeatmapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !heatmap_)
        return;
    // timeAt is empty where no time lies, so such clicks leave the marker and the replay alone.
    if (const std::optional<qint64> time = heatmap_->timeAt(event->position().toPoint())) {
        marker_ = time;
        update();
        emit timeClicked(*time);
    }
}

namespace {

// A table cell that sorts by a number of its own (seconds, levels), not by its text.
class NumberItem : public QTableWidgetItem {
public:
    // The sort key lives in UserRole and the shown text stays free: as text "10 %" would sort
    // before "9 %", as keys 9 comes first.
    NumberItem(const QString& text, double key) : QTableWidgetItem(text) {
        setData(Qt::UserRole, key);
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    bool operator<(const QTableWidgetItem& other) const override {
        // QTableWidget sorts by comparing items of one column; an item without a UserRole key
        // counts as 0.
        return data(Qt::UserRole).toDouble() < other.data(Qt::UserRole).toDouble();
    }
};

// One above UserRole, so column 0's channel index does not overwrite the sort key that NumberItem
// keeps in UserRole on the same item.
constexpr int kChannelIndexRole = Qt::UserRole + 1;

QString BandName(int band) {
    return band == Band::Mhz40 ? QStringLiteral("40 MHz") : QStringLiteral("35 MHz");
}

}  // namespace

OverviewWindow::OverviewWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmUebersicht"));
    summary_ = new QLabel(this);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    view_ = new HeatmapView;
    scroll_ = new QScrollArea;
    scroll_->setWidget(view_);
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // A way to each band's rows when the picture is taller than its room.
    auto* bands = new QHBoxLayout;
    bands->addWidget(new QLabel(QStringLiteral("Springen zu:"), this));
    // Each button scrolls to its own band; band is captured by value for the lambda.
    for (int band : {int(Band::Mhz35), int(Band::Mhz40)}) {
        auto* button = new QPushButton(BandName(band), this);
        button->setObjectName(band == Band::Mhz40 ? QStringLiteral("cmd40MHz")
                                                  : QStringLiteral("cmd35MHz"));
        connect(button, &QPushButton::clicked, this, [this, band] { showBand(band); });
        bands->addWidget(button);
    }
    bands->addStretch();
    auto* pictureBox = new QWidget(this);
    auto* pictureLayout = new QVBoxLayout(pictureBox);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    pictureLayout->addLayout(bands);
    pictureLayout->addWidget(scroll_, 1);

    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("tblKanaele"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->hide();
    // Rows just four pixels taller than a line of text keep many channels in view.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    busyOnly_ = new QCheckBox(QStringLiteral("&nur belegte Kanäle"), this);
    busyOnly_->setObjectName(QStringLiteral("chkNurBelegte"));
    // Toggling the filter rebuilds the table from the current analysis.
    connect(busyOnly_, &QCheckBox::toggled, this, [this] { fillTable(); });
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { showStretches(); });
    auto* tableBox = new QWidget(this);
    auto* tableLayout = new QVBoxLayout(tableBox);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addWidget(busyOnly_);
    tableLayout->addWidget(table_, 1);

    stretchTitle_ =
        new QLabel(QStringLiteral("Belegungen: einen Kanal in der Tabelle wählen"), this);
    stretches_ = new QTableWidget(0, 4, this);
    stretches_->setObjectName(QStringLiteral("tblBelegungen"));
    stretches_->setHorizontalHeaderLabels({QStringLiteral("Beginn"), QStringLiteral("Ende"),
                                           QStringLiteral("Dauer"), QStringLiteral("Spitze")});
    stretches_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    stretches_->verticalHeader()->hide();
    auto* stretchBox = new QWidget(this);
    auto* stretchLayout = new QVBoxLayout(stretchBox);
    stretchLayout->setContentsMargins(0, 0, 0, 0);
    stretchLayout->addWidget(stretchTitle_);
    stretchLayout->addWidget(stretches_, 1);

    auto* below = new QSplitter(Qt::Horizontal, this);
    below->addWidget(tableBox);
    below->addWidget(stretchBox);
    // Only the initial shares; the user can drag both splitters.
    below->setSizes({720, 320});

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(pictureBox);
    splitter->addWidget(below);
    splitter->setSizes({600, 260});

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
    // The analysis comes first; the board journal is applied to it before the heatmap and table
    // are built, so both show its data.
    analysis_ = Protokoll::AnalyseRecording(lines, first, last, warnLevel);
    // The frequency board's day, when its journal lies beside the recording.
    if (const QString journal = Protokoll::JournalBeside(fileName); !journal.isEmpty())
        Protokoll::ApplyBoardJournal(analysis_, journal);
    heatmap_ = std::make_unique<Heatmap>(analysis_, maxLevel);
    // The image is kept so that saving writes exactly the picture on screen.
    image_ = heatmap_->paint();
    view_->show(heatmap_.get(), image_);
    // When no date text comes out, the title ends at the file name.
    const QString date = Report::DateText(Report::RecordingDate(fileName));
    setWindowTitle(QStringLiteral("Übersicht: ") + QFileInfo(fileName).fileName() +
                   (date.isEmpty() ? QString() : QStringLiteral(" vom ") + date));
    summary_->setText(Report::SummaryLines(analysis_, fileName).join(QLatin1Char('\n')));

    // The table last, once analysis_ holds the new recording.
    fillTable();
}

void OverviewWindow::fillTable() {
    const QStringList columns = Report::Columns(analysis_.boardRead);
    std::vector<const Protokoll::ChannelFigures*> rows = Report::Rows(analysis_);
    // With the box ticked, channels with no busy second are dropped from the rows.
    if (busyOnly_->isChecked())
        rows.erase(
            std::remove_if(rows.begin(), rows.end(),
                           [](const Protokoll::ChannelFigures* c) { return c->busySeconds == 0; }),
            rows.end());
    // Sorting stays off while filling: with it on, each setItem could move a row and later cells
    // would land in the wrong one.
    table_->setSortingEnabled(false);
    // clear() also drops the header labels, which are set anew for the columns of this analysis.
    table_->clear();
    table_->setColumnCount(int(columns.size()));
    table_->setHorizontalHeaderLabels(columns);
    table_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const Protokoll::ChannelFigures& f = *rows[size_t(r)];
        QStringList cells = Report::Cells(f, false, analysis_.boardRead);
        // The percent sign goes only on the text; the key of column 4 stays the bare busyPercent.
        cells[4] += QStringLiteral(" %");
        // Keys in the order of the first nine cells; a channel never busy gets -1 for first start
        // and last end, sorting before every time.
        const std::vector<double> keys = {double(f.channel),
                                          double(f.band),
                                          double(f.observedSeconds),
                                          double(f.busySeconds),
                                          f.busyPercent(),
                                          double(f.peakLevel),
                                          double(f.warnings),
                                          f.firstBusyStart ? double(*f.firstBusyStart) : -1.0,
                                          f.lastBusyEnd ? double(*f.lastBusyEnd) : -1.0};
        for (int c = 0; c < int(keys.size()); ++c)
            table_->setItem(r, c, new NumberItem(cells[c], keys[size_t(c)]));
        // Columns 9 and 10 exist only with a read journal; the pilot names sort as plain text.
        if (analysis_.boardRead) {  // the pilots by name, the time without a claim by length
            table_->setItem(r, 9, new QTableWidgetItem(cells[9]));
            table_->setItem(r, 10, new NumberItem(cells[10], double(f.unclaimedBusySeconds)));
        }
        // The last cell sorts by productBusySeconds wherever it falls, e.g. with 10 cells in
        // column 9, with 12 in column 11.
        table_->setItem(r, int(cells.size()) - 1,
                        new NumberItem(cells.last(), double(f.productBusySeconds)));
        // The row's channel is kept as its index in analysis_.channels, taken from the pointer's
        // distance to the start, so Rows must point into that vector; sorting moves whole rows,
        // and the index travels with its row.
        table_->item(r, 0)->setData(kChannelIndexRole, int(&f - analysis_.channels.data()));
    }
    // Turning sorting back on sorts again by the column last chosen.
    table_->setSortingEnabled(true);
    table_->resizeColumnsToContents();
    // After clear() nothing is selected, so this resets the stretch list and its prompt.
    showStretches();
}

// Every busy stretch of the channel chosen in the table.
void OverviewWindow::showStretches() {
    // Emptied first, so an empty selection leaves no stale stretches.
    stretches_->setRowCount(0);
    const QList<QTableWidgetItem*> chosen = table_->selectedItems();
    if (chosen.isEmpty()) {
        stretchTitle_->setText(QStringLiteral("Belegungen: einen Kanal in der Tabelle wählen"));
        return;
    }
    // Whichever cell is selected, its row's column 0 carries the channel index; rows are selected
    // whole and one at a time.
    const int index = table_->item(chosen.first()->row(), 0)->data(kChannelIndexRole).toInt();
    const Protokoll::ChannelFigures& c = analysis_.channels[size_t(index)];
    stretchTitle_->setText(QStringLiteral("Belegungen von Kanal %1 (%2): %3")
                               .arg(c.channel)
                               .arg(BandName(c.band))
                               .arg(c.busyStretches.size()));
    stretches_->setRowCount(int(c.busyStretches.size()));
    for (int r = 0; r < int(c.busyStretches.size()); ++r) {
        const Protokoll::BusyStretch& b = c.busyStretches[size_t(r)];
        const QStringList cells{Protokoll::TimeOfDayText(b.from), Protokoll::TimeOfDayText(b.to),
                                Protokoll::DurationText(b.to - b.from),
                                QString::number(b.peakLevel)};
        for (int col = 0; col < cells.size(); ++col)
            stretches_->setItem(r, col, new NumberItem(cells[col], col == 3 ? b.peakLevel : 0));
    }
    stretches_->resizeColumnsToContents();
}

void OverviewWindow::showBand(int band) {
    if (!heatmap_)
        return;
    // A null rectangle means no label for that band; the view then stays where it is.
    const QRect label = heatmap_->bandLabelRect(band);
    // Scrolling to the label's top puts the band's heading at the top of the visible area.
    if (!label.isNull())
        scroll_->verticalScrollBar()->setValue(label.top());
}

bool OverviewWindow::saveHeatmap(const QString& path, QString* error) const {
    // Truncate replaces an existing file; success needs the open, the PNG encoding and the flush
    // to work and close to leave no file error.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && image_.save(&file, "PNG") &&
        file.flush()) {
        file.close();
        if (file.error() == QFileDevice::NoError)
            return true;
    }
    // error may be null when the caller wants no reason.
    if (error)
        *error = file.errorString();
    return false;
}

void OverviewWindow::chooseFileAndSave() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Bild speichern"), QString(), QStringLiteral("PNG-Bild (*.png)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    QString error;
    if (!saveHeatmap(path, &error))
        QMessageBox::warning(
            this, QStringLiteral("WellixView"),
            QStringLiteral("Das Bild kann nicht gespeichert werden:\n%1").arg(error));
}
