// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/reportformats.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace Report {

namespace {

using Protokoll::ChannelFigures;
using Protokoll::RecordingAnalysis;

// Turns a RecordingAnalysis into a terminal text, a CSV table and a self-contained HTML page, all
// built from shared pieces. Columns gives the titles, Rows the observed channels in band and
// channel order, Cells one channel's values, and SummaryLines the lines above the table. Text, Csv
// and Html add units to fixed column indexes (4 for the share, 2 and 3 for durations, 10 and the
// last for board and product seconds). The order of kColumns, Columns and Cells must therefore
// stay the same. kColumns holds the nine columns that every table has.
const QStringList kColumns = {QStringLiteral("Kanal"),          QStringLiteral("Band"),
                              QStringLiteral("beobachtet"),     QStringLiteral("belegt"),
                              QStringLiteral("Anteil"),         QStringLiteral("Spitze"),
                              QStringLiteral("Warnungen"),      QStringLiteral("erste Belegung"),
                              QStringLiteral("letzte Belegung")};

}  // namespace

// The two board columns go between the fixed nine and the product column, so the product column is
// index 11 with the board and 9 without it; Cells appends its values in the same order.
QStringList Columns(bool board) {
    QStringList columns = kColumns;
    if (board)
        columns << QStringLiteral("Piloten") << QStringLiteral("ohne Anmeldung");
    return columns << QStringLiteral("davon Mischprodukt");
}

std::vector<const ChannelFigures*> Rows(const RecordingAnalysis& analysis) {
    // observed() comes by band and then slot; the stable sort reorders by band and channel number
    // and keeps slot order where both are equal.
    std::vector<const ChannelFigures*> rows = analysis.observed();
    std::stable_sort(
        rows.begin(), rows.end(), [](const ChannelFigures* a, const ChannelFigures* b) {
            return std::make_pair(a->band, a->channel) < std::make_pair(b->band, b->channel);
        });
    return rows;
}

QString Counted(qint64 count, const QString& one, const QString& many) {
    // Only a count of exactly 1 takes the singular: "0 Zeilen", "1 Zeile", "2 Zeilen".
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

QStringList SummaryLines(const RecordingAnalysis& a, const QString& path) {
    QStringList lines;
    if (const QDate date = RecordingDate(path); date.isValid())
        lines << QStringLiteral("Aufnahme vom %1").arg(DateText(date));
    if (a.firstTime) {
        // lastTime is read unchecked, so it must be set whenever firstTime is. The end subtracts
        // the seconds the clock was set back, because later times run ahead of the file's by that
        // much: 80000 with 3600 stepped shows 21:13:20.
        lines << QStringLiteral("Beginn %1, Ende %2, Dauer %3")
                     .arg(Protokoll::TimeOfDayText(*a.firstTime),
                          Protokoll::TimeOfDayText(*a.lastTime - a.clockStepSeconds),
                          Protokoll::DurationText(a.lengthSeconds()));
    } else {
        lines << QStringLiteral("Keine Zeile mit lesbarer Zeit");
    }
    lines << QStringLiteral("%1, %2, %3 (zusammen %4)")
                 .arg(Counted(a.lineCount, QStringLiteral("Zeile"), QStringLiteral("Zeilen")),
                      Counted(a.bandChanges, QStringLiteral("Bandwechsel"),
                              QStringLiteral("Bandwechsel")),
                      Counted(a.receptionLosses, QStringLiteral("Empfangsausfall"),
                              QStringLiteral("Empfangsausfälle")),
                      Protokoll::DurationText(a.lostSeconds));
    if (a.firstClockStep) {
        // Said once: what the analysis did with the time the clock went back.
        lines << QStringLiteral("Uhr um %1 auf %2 zurückgestellt%3: darüber keine Zeit gezählt")
                     .arg(Protokoll::TimeOfDayText(a.firstClockStep->first),
                          Protokoll::TimeOfDayText(a.firstClockStep->second),
                          a.clockSteps > 1
                              ? QStringLiteral(" (und %1 weitere Male)").arg(a.clockSteps - 1)
                              : QString());
    }
    // A station with further receivers wrote a file per receiver that day.
    if (const QStringList siblings = DayFileSiblings(path); !siblings.isEmpty()) {
        // With siblings present, the named file is itself a day file; it is listed with them and
        // all are sorted by receiver number.
        std::vector<std::pair<int, QString>> files{{ReceiverOfDayFile(path).value_or(1), path}};
        for (const QString& sibling : siblings)
            files.emplace_back(ReceiverOfDayFile(sibling).value_or(1), sibling);
        std::sort(files.begin(), files.end());
        QStringList named;
        for (const auto& [receiver, file] : files)
            named << QStringLiteral("%1 (%2)").arg(receiver).arg(QFileInfo(file).fileName());
        lines << QStringLiteral("Empfänger des Tages: %1").arg(named.join(QStringLiteral(", ")));
    }
    lines << QStringLiteral("Belegt ab Pegel %1").arg(a.warnLevel);
    // The field's time, each second once: the channels' own times are in the table.
    const Protokoll::FieldTime field = Protokoll::FieldTimeOf(a);
    lines << QStringLiteral("Beobachtet %1, belegt %2 (ein Kanal oder mehr)")
                 .arg(Protokoll::DurationText(field.watchedSeconds),
                      Protokoll::DurationText(field.busySeconds));
    return lines;
}

namespace {

QString Escaped(const QString& text) {
    return text.toHtmlEscaped();
}

QString BandText(int band) {
    // Band value 1 shows as 40, and every other value as 35.
    return band == 1 ? QStringLiteral("40") : QStringLiteral("35");
}

QString OptionalTime(const std::optional<qint64>& time) {
    return time ? Protokoll::TimeOfDayText(*time) : QString();
}

}  // namespace

QStringList Cells(const ChannelFigures& c, bool secondsOnly, bool board) {
    // Durations are plain seconds for the CSV table and H:MM:SS otherwise.
    const auto duration = [secondsOnly](qint64 s) {
        return secondsOnly ? QString::number(s) : Protokoll::DurationText(s);
    };
    QStringList cells{QString::number(c.channel),   BandText(c.band),
                      duration(c.observedSeconds),  duration(c.busySeconds),
                      PercentText(c.busyPercent()), QString::number(c.peakLevel),
                      QString::number(c.warnings),  OptionalTime(c.firstBusyStart),
                      OptionalTime(c.lastBusyEnd)};
    if (board)
        cells << c.pilots.join(QStringLiteral(", ")) << duration(c.unclaimedBusySeconds);
    return cells << duration(c.productBusySeconds);
}

QString TextRow(const QStringList& cells, const std::vector<int>& widths) {
    QStringList padded;
    for (int i = 0; i < cells.size(); ++i)
        padded << cells[i].rightJustified(widths[size_t(i)]);
    QString line = padded.join(QStringLiteral("  "));
    // Empty cells at the end would leave blanks behind them; these are cut off.
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    return line + QLatin1Char('\n');
}

QByteArray PngBytes(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QString PercentText(double percent) {
    // One decimal, with the point turned into a comma: 44.44 gives "44,4".
    return QString::number(percent, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString Text(const RecordingAnalysis& analysis, const QString& fileName) {
    QString text = QStringLiteral("Protokoll %1\n").arg(fileName);
    for (const QString& line : SummaryLines(analysis, fileName))
        text += line + QLatin1Char('\n');
    text += QLatin1Char('\n');
    // One width for each column: the nine fixed ones, the two board ones, then the product column,
    // matching Columns.
    std::vector<int> widths = {5, 4, 10, 10, 7, 6, 9, 14, 15};
    if (analysis.boardRead)
        widths.insert(widths.end(), {20, 14});
    widths.push_back(18);
    const auto row = [&widths](const QStringList& cells) { return TextRow(cells, widths); };
    QStringList header = Columns(analysis.boardRead);
    // The header and each row get " %" in column 4, so the share reads "44,4 %".
    header[4] += QStringLiteral(" %");
    text += row(header);
    for (const ChannelFigures* c : Rows(analysis)) {
        QStringList cells = Cells(*c, false, analysis.boardRead);
        cells[4] += QStringLiteral(" %");
        text += row(cells);
    }
    return text;
}

QByteArray Csv(const RecordingAnalysis& analysis, const QString& fileName) {
    // Which recording the table is of, in a row of its own above the column titles.
    const QDate date = RecordingDate(fileName);
    // Only the file's name is shown, not its folder; the date is ISO (2026-06-13) and left empty
    // when unknown.
    QString text = QStringLiteral("Datei;%1;Datum;%2;belegt ab Pegel;%3\r\n")
                       .arg(QFileInfo(fileName).fileName(),
                            date.isValid() ? date.toString(Qt::ISODate) : QString())
                       .arg(analysis.warnLevel);
    QStringList header = Columns(analysis.boardRead);
    header[2] += QStringLiteral(" (s)");
    header[3] += QStringLiteral(" (s)");
    header[4] += QStringLiteral(" (%)");
    if (analysis.boardRead)
        header[10] += QStringLiteral(" (s)");
    header.last() += QStringLiteral(" (s)");
    text += header.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    for (const ChannelFigures* c : Rows(analysis))
        text += Cells(*c, true, analysis.boardRead).join(QLatin1Char(';')) + QStringLiteral("\r\n");
    // The three bytes are the UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QString PageHead(const QString& title, const QString& style) {
    // %1 fills both the title and the heading; style is inserted as it stands, without escaping,
    // so it must be CSS.
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
               "<title>%1</title>\n<style>\n"
               "body{font-family:sans-serif;margin:1.5em;color:#222}\n"
               "@media (max-width:600px){body{margin:.5em}}\n"
               "img{max-width:100%;height:auto;border:1px solid #ccc}\n"
               ".table{overflow-x:auto;max-width:100%}\n"
               "table{border-collapse:collapse;margin-top:1em}\n"
               "th,td{padding:.2em .6em;border-bottom:1px solid #ddd;text-align:right}\n"
               "th{background:#f0f0f0}\n%2</style>\n</head>\n<body>\n<h1>%1</h1>\n")
        .arg(Escaped(title), style);
}

QByteArray Html(const RecordingAnalysis& analysis, const QString& fileName, const QImage& heatmap) {
    // The picture goes into the page as a base64 data URI, so the page needs no second file.
    const QByteArray png = PngBytes(heatmap);

    const QString date = DateText(RecordingDate(fileName));
    const QString title = QStringLiteral("Übersicht %1").arg(QFileInfo(fileName).fileName()) +
                          (date.isEmpty() ? QString() : QStringLiteral(" vom ") + date);
    QString page = PageHead(title, QStringLiteral("tr.busy td{background:#fff0e0}\n"));
    for (const QString& line : SummaryLines(analysis, fileName))
        page += QStringLiteral("<p>%1</p>\n").arg(Escaped(line));
    page += QStringLiteral(
                "<p><img id=\"heatmap\" alt=\"Belegung über die Zeit\" "
                "src=\"data:image/png;base64,%1\"></p>\n")
                .arg(QString::fromLatin1(png.toBase64()));
    // The picture carries its one legend; the table scrolls in its own box on a phone.
    page += QStringLiteral("<div class=\"table\"><table>\n<tr>");
    for (const QString& column : Columns(analysis.boardRead))
        page += QStringLiteral("<th>%1</th>").arg(Escaped(column));
    page += QStringLiteral("</tr>\n");
    for (const ChannelFigures* c : Rows(analysis)) {
        QStringList cells = Cells(*c, false, analysis.boardRead);
        cells[4] += QStringLiteral(" %");
        // Rows with busy time get the class that the style given to PageHead tints.
        page += c->busySeconds > 0 ? QStringLiteral("<tr class=\"busy\">") : QStringLiteral("<tr>");
        for (const QString& cell : cells)
            page += QStringLiteral("<td>%1</td>").arg(Escaped(cell));
        page += QStringLiteral("</tr>\n");
    }
    page += QStringLiteral("</table></div>\n</body>\n</html>\n");
    return page.toUtf8();
}

}  // namespace Report
