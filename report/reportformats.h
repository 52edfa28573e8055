// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "report/recordinganalysis.h"
#include "report/recordingdate.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QString>

// The recording overview as text for people, as a table for spreadsheets and as one
// self-contained web page. German like the programs.
namespace Report {

// The recording's summary and the table of every observed channel, for a terminal.
QString Text(const Protokoll::RecordingAnalysis& analysis, const QString& fileName);

// The same table as semicolon-separated values with a header row, as German spreadsheet
// programs open it: UTF-8 with a byte order mark, CR LF, durations in whole seconds, the busy
// share in percent with a decimal comma, times of day HH:MM:SS, empty where there is none.
// A first row names the file, the recording's date and the warning level.
QByteArray Csv(const Protokoll::RecordingAnalysis& analysis, const QString& fileName);

// One page with the summary, the table and the heatmap inline; it needs no network.
QByteArray Html(const Protokoll::RecordingAnalysis& analysis, const QString& fileName,
                const QImage& heatmap);

// The busy share as the table shows it: "44,4".
QString PercentText(double percent);

// The pieces every table is made of: the summary lines, the column titles, the observed
// channels by band and channel number, and a channel's cells (durations as H:MM:SS, or in
// whole seconds).
QStringList SummaryLines(const Protokoll::RecordingAnalysis& analysis, const QString& fileName);

// With the board's journal read, also "Piloten" and "ohne Anmeldung"; always last "davon
// Mischprodukt" (busy while a product of channels busy at the same moment).
QStringList Columns(bool board = false);
std::vector<const Protokoll::ChannelFigures*> Rows(const Protokoll::RecordingAnalysis& analysis);
QStringList Cells(const Protokoll::ChannelFigures& channel, bool secondsOnly, bool board = false);

// A table row for a terminal: each cell right-justified to its column's width, two blanks
// between, no blanks at the end, and the line end.
QString TextRow(const QStringList& cells, const std::vector<int>& widths);
// A self-contained page's start up to its heading: the title (escaped here), the common style
// and `style` added to it.
QString PageHead(const QString& title, const QString& style = QString());
// A picture as PNG bytes (for a page or a file).
QByteArray PngBytes(const QImage& image);

}  // namespace Report
