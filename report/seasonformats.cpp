// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/seasonformats.h"

#include "common/channelplan.h"
#include "common/chartstate.h"
#include "report/recordinganalysis.h"
#include "report/recordingdate.h"
#include "report/reportformats.h"

#include <QFileInfo>
#include <QPainter>

#include <algorithm>

namespace SeasonReport {

namespace {

using Season::SeasonAnalysis;

// Indexed Monday 0, the same as `dayOfWeek() - 1` and the rows of the week table.
const QStringList kWeekdays = {QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"),
                               QStringLiteral("Do"), QStringLiteral("Fr"), QStringLiteral("Sa"),
                               QStringLiteral("So")};
// Shared by both pictures and their legends.
const QColor kNotObserved(0x9e, 0x9e, 0x9e);
const QColor kQuiet(0xf4, 0xf8, 0xfc);

// Blends `a` and `b` linearly, one colour component at a time. `t` is clamped, so values below 0
// or above 1 give the end colours exactly. Example: `t` 0.5 gives each component halfway between
// the two colours.
QColor Mix(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

QString BandText(int band) {
    // Any band other than Mhz40 is labelled "35".
    return band == Band::Mhz40 ? QStringLiteral("40") : QStringLiteral("35");
}

QString DecimalText(double value) {
    // One decimal, with a comma as the decimal sign. Example: 1.5 becomes "1,5".
    return QString::number(value, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString DayText(const QDate& date, bool forCsv) {
    // An invalid date gives an empty cell. CSV gets ISO dates and the other formats get
    // Report::DateText.
    if (!date.isValid())
        return QString();
    return forCsv ? date.toString(Qt::ISODate) : Report::DateText(date);
}

// "35 MHz: 61, 63; 40 MHz: 81".
QString ChannelsText(const std::set<std::pair<int, int>>& channels) {
    // Lists the 35 MHz band first. Within a band the numbers come in the set's ascending order.
    // Channels of any other band are not listed.
    QStringList bands;
    for (int band : {Band::Mhz35, Band::Mhz40}) {
        QStringList numbers;
        for (const auto& [b, channel] : channels) {
            if (b == band)
                numbers << QString::number(channel);
        }
        if (!numbers.isEmpty())
            bands << QStringLiteral("%1 MHz: %2").arg(BandText(band), numbers.join(u", "));
    }
    return bands.join(QStringLiteral("; "));
}

// Lays the entries out from left to right on one line, each as a framed box followed by its text.
void PaintLegend(QPainter& p, const QRect& area,
                 const std::vector<std::pair<QBrush, QString>>& entries) {
    int x = area.left() + 4;
    const int box = 14;
    const int y = area.top() + (area.height() - box) / 2;
    for (const auto& [brush, text] : entries) {
        p.setPen(QColor(0x60, 0x60, 0x60));
        // The box is filled white first, so a pattern brush such as the hatch for "keine Aufnahme"
        // is drawn over white and not over what lay beneath.
        p.setBrush(Qt::white);
        p.drawRect(x, y, box, box);
        p.setBrush(brush);
        p.drawRect(x, y, box, box);
        x += box + 5;
        p.setPen(Qt::black);
        const int textWidth = p.fontMetrics().horizontalAdvance(text);
        p.drawText(QRect(x, area.top(), textWidth + 2, area.height()), Qt::AlignVCenter, text);
        x += textWidth + 18;
    }
}

}  // namespace

// Builds the same tables for the text, HTML and CSV output. `forCsv` switches durations to raw
// seconds, dates to ISO and adds units to the column headers. The tables always come in this
// order: channels, days, pilots, week, quiet, and skipped only when there is any. Csv relies on
// the channels coming first.
std::vector<Table> Tables(const SeasonAnalysis& season, bool forCsv) {
    const auto duration = [forCsv](qint64 s) {
        return forCsv ? QString::number(s) : Protokoll::DurationText(s);
    };
    // The unit goes into the header only for CSV, because the text output shows each duration as
    // formatted text.
    const QString unit = forCsv ? QStringLiteral(" (s)") : QString();
    std::vector<Table> tables;

    Table channels;
    channels.title = QStringLiteral("Kanäle");
    channels.columns = QStringList{
        QStringLiteral("Kanal"),
        QStringLiteral("Band"),
        QStringLiteral("beobachtet") + unit,
        QStringLiteral("belegt") + unit,
        QStringLiteral("Anteil") + (forCsv ? QStringLiteral(" (%)") : QStringLiteral(" %")),
        QStringLiteral("Spitze"),
        QStringLiteral("Warnungen"),
        QStringLiteral("erste Belegung"),
        QStringLiteral("letzte Belegung"),
        QStringLiteral("Tage beobachtet"),
        QStringLiteral("Tage belegt"),
        QStringLiteral("ohne Anmeldung") + unit,
        QStringLiteral("davon Mischprodukt") + unit};
    for (const Season::ChannelTotals& c : season.channels) {
        channels.rows.push_back(
            {QString::number(c.channel), BandText(c.band), duration(c.observedSeconds),
             duration(c.busySeconds), Report::PercentText(c.busyPercent()),
             QString::number(c.peakLevel), QString::number(c.warnings),
             DayText(c.firstBusyDay, forCsv), DayText(c.lastBusyDay, forCsv),
             QString::number(c.daysObserved), QString::number(c.daysBusy),
             // Without any journal nobody knows who held the channel: left empty, not 0.
             c.daysWithBoard > 0 ? duration(c.unclaimedBusySeconds) : QString(),
             duration(c.productBusySeconds)});
    }
    tables.push_back(channels);

    Table days;
    days.title = QStringLiteral("Tage");
    days.columns = QStringList{QStringLiteral("Datum"),
                               QStringLiteral("Wochentag"),
                               QStringLiteral("beobachtet") + unit,
                               QStringLiteral("belegt") + unit,
                               QStringLiteral("Kanäle belegt"),
                               QStringLiteral("Empfangsausfälle"),
                               QStringLiteral("Alarme"),
                               QStringLiteral("Datei")};
    for (const Season::DayFigures& d : season.days) {
        // The weekday and alarm cells stay empty when there is no valid date, and when the day had
        // no journal.
        days.rows.push_back({DayText(d.date, forCsv),
                             d.date.isValid() ? kWeekdays[d.date.dayOfWeek() - 1] : QString(),
                             duration(d.observedSeconds), duration(d.busySeconds),
                             QString::number(d.channelsBusy), QString::number(d.receptionLosses),
                             d.boardRead ? QString::number(d.alarms) : QString(),
                             QFileInfo(d.path).fileName()});
    }
    tables.push_back(days);

    Table pilots;
    pilots.title = QStringLiteral("Piloten");
    pilots.columns = QStringList{QStringLiteral("Pilot"), QStringLiteral("Tage"),
                                 QStringLiteral("angemeldet") + unit, QStringLiteral("Kanäle"),
                                 QStringLiteral("Sender zuletzt geprüft")};
    for (const Season::PilotTotals& p : season.pilots) {
        // Only the first five characters of the time text are shown. A pilot who was never checked
        // gets an empty cell.
        const QString checked =
            p.lastCheckDay.isValid()
                ? QStringLiteral("%1 %2: %3")
                      .arg(DayText(p.lastCheckDay, forCsv),
                           Protokoll::TimeOfDayText(p.lastCheckTime).left(5), p.lastCheckResult)
                : QString();
        pilots.rows.push_back({p.pilot, QString::number(p.days), duration(p.claimedSeconds),
                               ChannelsText(p.channels), checked});
    }
    tables.push_back(pilots);

    Table week;
    week.title = QStringLiteral("Mittlere Zahl belegter Kanäle je Wochentag und Stunde");
    week.columns << QStringLiteral("Wochentag");
    for (int hour = 0; hour < 24; ++hour)
        week.columns << QString::number(hour);
    // One row per weekday with 24 hour cells. A slot that was never observed stays empty instead
    // of showing 0.
    for (int weekday = 0; weekday < 7; ++weekday) {
        QStringList row{kWeekdays[weekday]};
        for (int hour = 0; hour < 24; ++hour) {
            const std::optional<double> mean = season.meanBusyChannels(weekday, hour);
            row << (mean ? DecimalText(*mean) : QString());
        }
        week.rows.push_back(row);
    }
    tables.push_back(week);

    Table quiet;
    quiet.title = QStringLiteral("Ruhigste Kanäle");
    quiet.columns = QStringList{QStringLiteral("Band"), QStringLiteral("Kanäle")};
    // A band with no observed channel gets no row. An observed band lists at most its ten quietest
    // channels.
    for (int band : {Band::Mhz35, Band::Mhz40}) {
        if (!season.observes(band))
            continue;
        const std::vector<int> order = season.quietest(band);
        QStringList best;
        for (size_t i = 0; i < order.size() && i < 10; ++i)
            best << QString::number(order[i]);
        quiet.rows.push_back({BandText(band), best.join(QStringLiteral(", "))});
    }
    tables.push_back(quiet);

    if (!season.skipped.empty()) {
        Table skipped;
        skipped.title = QStringLiteral("Übergangen");
        skipped.columns = QStringList{QStringLiteral("Datei"), QStringLiteral("Grund")};
        for (const Season::Skipped& s : season.skipped)
            skipped.rows.push_back({s.path, s.reason});
        tables.push_back(skipped);
    }
    return tables;
}

// Always returns at least two lines: the season or "Keine Aufnahme gelesen", then the warn level.
// Html uses the first line as the page title.
QStringList SummaryLines(const SeasonAnalysis& season) {
    QStringList lines;
    if (season.days.empty()) {
        lines << QStringLiteral("Keine Aufnahme gelesen");
    } else {
        const int count = int(season.days.size());
        // The days are in date order (Combine sorts them), so front and back are the first and
        // last dates.
        lines << QStringLiteral("Saison %1 bis %2, %3 %4 mit Aufnahme")
                     .arg(Report::DateText(season.days.front().date),
                          Report::DateText(season.days.back().date))
                     .arg(count)
                     .arg(count == 1 ? QStringLiteral("Tag") : QStringLiteral("Tage"));
    }
    lines << QStringLiteral("Belegt ab Pegel %1").arg(season.warnLevel);
    if (!season.skipped.empty())
        lines << QStringLiteral("%1 %2 übergangen")
                     .arg(season.skipped.size())
                     .arg(season.skipped.size() == 1 ? QStringLiteral("Datei")
                                                     : QStringLiteral("Dateien"));
    return lines;
}

QString Text(const SeasonAnalysis& season) {
    QString text = SummaryLines(season).join(QLatin1Char('\n')) + QLatin1Char('\n');
    // Each column is as wide as its longest cell or its header, counted in characters of the
    // string.
    for (const Table& table : Tables(season, false)) {
        std::vector<int> widths;
        for (const QString& column : table.columns)
            widths.push_back(int(column.size()));
        for (const QStringList& row : table.rows) {
            for (int i = 0; i < row.size(); ++i)
                widths[size_t(i)] = std::max(widths[size_t(i)], int(row[i].size()));
        }
        const auto line = [&widths](const QStringList& cells) {
            return Report::TextRow(cells, widths);
        };
        // Each table starts after a blank line, followed by its title and its header row.
        text += QLatin1Char('\n') + table.title + QLatin1Char('\n') + line(table.columns);
        for (const QStringList& row : table.rows)
            text += line(row);
    }
    return text;
}

// The output is semicolon-separated with CRLF line ends. It starts with one line holding the
// season's dates, the number of days and the warn level. Both dates are empty when no day was
// read.
QByteArray Csv(const SeasonAnalysis& season) {
    const QString first =
        season.days.empty() ? QString() : season.days.front().date.toString(Qt::ISODate);
    const QString last =
        season.days.empty() ? QString() : season.days.back().date.toString(Qt::ISODate);
    QString text = QStringLiteral("Saison;%1;bis;%2;Tage;%3;belegt ab Pegel;%4\r\n")
                       .arg(first, last)
                       .arg(season.days.size())
                       .arg(season.warnLevel);
    bool firstTable = true;
    for (const Table& table : Tables(season, true)) {
        // The channels come first, as a day's CSV has them; every other table after an empty
        // line and its title.
        if (!firstTable)
            text += QStringLiteral("\r\n") + table.title + QStringLiteral("\r\n");
        firstTable = false;
        text += table.columns.join(QLatin1Char(';')) + QStringLiteral("\r\n");
        for (const QStringList& row : table.rows)
            text += row.join(QLatin1Char(';')) + QStringLiteral("\r\n");
    }
    // Prefixed with the UTF-8 byte order mark.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// `days` and `week` are embedded in the page as base64 PNG data URIs, so the page needs no other
// files. Every title, header and cell is HTML-escaped.
QByteArray Html(const SeasonAnalysis& season, const QImage& days, const QImage& week) {
    const QStringList summary = SummaryLines(season);
    QString page = Report::PageHead(summary.first(),
                                    QStringLiteral("h2{margin-top:1.5em}\n"
                                                   "@media print{img{page-break-inside:avoid}}\n"));
    // The first summary line has already become the page head, so only the lines after it become
    // paragraphs.
    for (const QString& line : summary.mid(1))
        page += QStringLiteral("<p>%1</p>\n").arg(line.toHtmlEscaped());
    page += QStringLiteral(
                "<p><img id=\"season\" alt=\"Belegung je Tag und Kanal\" "
                "src=\"data:image/png;base64,%1\"></p>\n"
                "<p><img id=\"week\" alt=\"Belegte Kanäle je Wochentag und Stunde\" "
                "src=\"data:image/png;base64,%2\"></p>\n")
                .arg(QString::fromLatin1(Report::PngBytes(days).toBase64()),
                     QString::fromLatin1(Report::PngBytes(week).toBase64()));
    for (const Table& table : Tables(season, false)) {
        page += QStringLiteral("<h2>%1</h2>\n<div class=\"table\"><table>\n<tr>")
                    .arg(table.title.toHtmlEscaped());
        for (const QString& column : table.columns)
            page += QStringLiteral("<th>%1</th>").arg(column.toHtmlEscaped());
        page += QStringLiteral("</tr>\n");
        for (const QStringList& row : table.rows) {
            page += QStringLiteral("<tr>");
            for (const QString& cell : row)
                page += QStringLiteral("<td>%1</td>").arg(cell.toHtmlEscaped());
            page += QStringLiteral("</tr>\n");
        }
        page += QStringLiteral("</table></div>\n");
    }
    page += QStringLiteral("</body>\n</html>\n");
    return page.toUtf8();
}

// A share of 0 or less is drawn quiet. Above that, the colour runs from orange to deep red as the
// share rises. 1 or more gives the full red because Mix clamps the share. The legend uses this
// same function, so its samples always match the cells.
QColor SeasonPicture::shareColour(double share) {
    if (share <= 0)
        return kQuiet;
    // From orange for a little busy time to deep red for a channel busy all day.
    return Mix(QColor(0xff, 0xa0, 0x30), QColor(0xb0, 0x00, 0x10), share);
}

// Makes one row for each calendar day from the first day to the last, including days with no
// recording, which paint() draws hatched.
SeasonPicture::SeasonPicture(const SeasonAnalysis& season) : season_(season) {
    if (!season.days.empty()) {
        // A row a day; a folder spanning years (or a file with a strange date) shows its last
        // kMaxDays days, not a picture no screen or printer could take.
        const QDate last = season.days.back().date;
        // Limits the picture to kMaxDays rows ending at the last day. Example: if the days span
        // more than kMaxDays, `first_` becomes `last - (kMaxDays - 1)`, and `dayCount_` is exactly
        // kMaxDays.
        first_ = std::max(season.days.front().date, last.addDays(1 - kMaxDays));
        dayCount_ = int(first_.daysTo(last)) + 1;
    }
    // The bands observed, each channel in the chart's order.
    for (int band : {Band::Mhz35, Band::Mhz40}) {
        if (!season.observes(band))
            continue;
        // A `{-1, -1}` column is an empty gap between the two bands. paint() leaves it blank and
        // uses it to end the first band's label.
        if (!columns_.empty())
            columns_.push_back({-1, -1});
        // Slots that have no channel in the plan get no column.
        for (int slot = ChannelPlan::firstSlot(band); slot <= ChannelPlan::lastSlot(band); ++slot) {
            if (const std::optional<int> channel = ChannelPlan::channelOfSlot(band, slot))
                columns_.push_back({band, *channel});
        }
    }
    // The width never drops below 760, so a picture with few columns still has room for the
    // legend.
    width_ = std::max(kLabelWidth + int(columns_.size()) * kCell + 8, 760);
    height_ = kHeader + dayCount_ * kCell + 6 + kLegendHeight;
}

// Maps a point to the day of its row. It returns nothing above the header, outside the width,
// below the last row, or when there are no rows.
std::optional<QDate> SeasonPicture::dayAt(const QPoint& point) const {
    if (point.y() < kHeader || point.x() < 0 || point.x() >= width_ || dayCount_ == 0)
        return std::nullopt;
    const int row = (point.y() - kHeader) / kCell;
    if (row >= dayCount_)
        return std::nullopt;
    return first_.addDays(row);
}

// Does not check the range. A day before `first_` gives a rectangle above the header.
QRect SeasonPicture::rowRect(const QDate& day) const {
    return QRect(0, kHeader + int(first_.daysTo(day)) * kCell, width_, kCell);
}

QImage SeasonPicture::paint() const {
    QImage image(size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    // Looks up dates in a map so that each row finds its day, or sees that there was no recording
    // that day.
    std::map<QDate, const Season::DayFigures*> byDate;
    for (const Season::DayFigures& d : season_.days)
        byDate[d.date] = &d;

    // Band names above their columns, channel numbers turned upright.
    int bandStart = kLabelWidth;
    // Runs one step past the last column, so the last band's label is drawn too. A gap or the end
    // closes the current band. Its label is centred from `bandStart` to that point, and the next
    // band starts one cell after the gap.
    for (size_t i = 0; i <= columns_.size(); ++i) {
        const int x = kLabelWidth + int(i) * kCell;
        if (i == columns_.size() || columns_[i].first < 0) {
            if (i > 0 && columns_[i - 1].first >= 0)
                p.drawText(QRect(bandStart, 0, x - bandStart, 14), Qt::AlignCenter,
                           BandText(columns_[i - 1].first) + QStringLiteral(" MHz"));
            bandStart = x + kCell;
            continue;
        }
        p.save();
        // Turning the painter by −90 degrees writes each channel number upward, ending near the
        // bottom of the header above its own column.
        p.translate(x + kCell - 2, kHeader - 2);
        p.rotate(-90);
        p.drawText(0, 0, QString::number(columns_[i].second));
        p.restore();
    }
    for (int row = 0; row < dayCount_; ++row) {
        const QDate date = first_.addDays(row);
        const int y = kHeader + row * kCell;
        // Saturday and Sunday labels are drawn in red.
        p.setPen(date.dayOfWeek() >= 6 ? QColor(0xb0, 0x00, 0x10) : QColor(Qt::black));
        p.drawText(QRect(2, y, kLabelWidth - 6, kCell), Qt::AlignVCenter | Qt::AlignRight,
                   kWeekdays[date.dayOfWeek() - 1] + QLatin1Char(' ') +
                       date.toString(QStringLiteral("dd.MM.yy")));
        const auto day = byDate.find(date);
        for (size_t i = 0; i < columns_.size(); ++i) {
            if (columns_[i].first < 0)
                continue;
            const QRect cell(kLabelWidth + int(i) * kCell, y, kCell - 1, kCell - 1);
            if (day == byDate.end()) {
                p.fillRect(cell, QBrush(QColor(0xc8, 0xc8, 0xc8), Qt::BDiagPattern));
                continue;
            }
            const auto found = day->second->channels.find(columns_[i]);
            // A channel missing from the day, or with no observed seconds, is drawn as not
            // observed. This also keeps the share from dividing by zero.
            if (found == day->second->channels.end() || found->second.first <= 0)
                p.fillRect(cell, kNotObserved);
            else
                p.fillRect(cell,
                           shareColour(double(found->second.second) / double(found->second.first)));
        }
    }
    p.setPen(Qt::black);
    PaintLegend(
        p, QRect(2, kHeader + dayCount_ * kCell + 6, width_ - 6, kLegendHeight - 2),
        {{shareColour(0), QStringLiteral("ruhig")},
         {shareColour(0.05), QStringLiteral("kurz belegt")},
         {shareColour(0.5), QStringLiteral("halb belegt")},
         {shareColour(1), QStringLiteral("ganz belegt")},
         {kNotObserved, QStringLiteral("nicht beobachtet")},
         {QBrush(QColor(0xc8, 0xc8, 0xc8), Qt::BDiagPattern), QStringLiteral("keine Aufnahme")}});
    return image;
}

// Unlike SeasonPicture's absolute shares, the colours here scale against the busiest slot, `most`.
// Example: with `most` at 4, a mean of 2 is drawn halfway from orange to red.
QImage WeekPicture(const SeasonAnalysis& season) {
    constexpr int kLabel = 34;
    constexpr int kTop = 18;
    constexpr int kWidth = 30;
    constexpr int kHeight = 20;
    constexpr int kLegend = 26;
    double most = 0;
    for (int w = 0; w < 7; ++w)
        for (int h = 0; h < 24; ++h)
            most = std::max(most, season.meanBusyChannels(w, h).value_or(0));
    QImage image(kLabel + 24 * kWidth + 4, kTop + 7 * kHeight + 6 + kLegend, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    for (int h = 0; h < 24; ++h)
        p.drawText(QRect(kLabel + h * kWidth, 0, kWidth, kTop), Qt::AlignCenter,
                   QString::number(h));
    for (int w = 0; w < 7; ++w) {
        const int y = kTop + w * kHeight;
        p.setPen(Qt::black);
        p.drawText(QRect(2, y, kLabel - 6, kHeight), Qt::AlignVCenter | Qt::AlignRight,
                   kWeekdays[w]);
        for (int h = 0; h < 24; ++h) {
            const QRect cell(kLabel + h * kWidth, y, kWidth - 1, kHeight - 1);
            const std::optional<double> mean = season.meanBusyChannels(w, h);
            if (!mean) {
                p.fillRect(cell, kNotObserved);
                continue;
            }
            const QColor colour = *mean <= 0
                                      ? kQuiet
                                      : Mix(QColor(0xff, 0xa0, 0x30), QColor(0xb0, 0x00, 0x10),
                                            most > 0 ? *mean / most : 0);
            p.fillRect(cell, colour);
            // White text is used on dark cells so that the value stays readable.
            p.setPen(colour.lightnessF() < 0.45 ? Qt::white : Qt::black);
            p.drawText(cell, Qt::AlignCenter, DecimalText(*mean));
        }
    }
    p.setPen(Qt::black);
    // The red entry in the legend states the actual maximum, because the colour scale is relative
    // to it.
    PaintLegend(p, QRect(2, kTop + 7 * kHeight + 6, image.width() - 6, kLegend - 2),
                {{kQuiet, QStringLiteral("kein Kanal belegt")},
                 {QColor(0xb0, 0x00, 0x10),
                  QStringLiteral("die meisten (%1 Kanäle im Mittel)").arg(DecimalText(most))},
                 {kNotObserved, QStringLiteral("nie beobachtet")}});
    return image;
}

}  // namespace SeasonReport
