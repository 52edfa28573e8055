// SPDX-License-Identifier: GPL-3.0-or-later
// The recording overview on a full day: a 100000-line recording with readings of every channel,
// band changes and reception losses. Times (median of 11 runs, wall clock):
//  - reading the file with ReadProtokoll, and analysing its lines (goal: no longer than reading);
//  - the overview window ready: analysis, heatmap, table, and the window painted (goal 150 ms);
//  - a click moving the replay to line 90000, chart redrawn (goal 20 ms); the first click into a
//    file also builds the replay's checkpoints and is shown apart.
//
//   QT_QPA_PLATFORM=xcb build-rel/bench/bench_overview      (on a display or Xvfb)

#include "apps/wellixview/overviewwindow.h"
#include "apps/wellixview/viewermain.h"
#include "apps/wellixview/viewerwindow.h"
#include "common/settingsstore.h"
#include "protocol/protocolformat.h"
#include "protocol/protocolreader.h"
#include "replay/viewerstate.h"
#include "report/recordinganalysis.h"
#include "widgets/systembeeper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double MedianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QByteArray Day() {
    QByteArray bytes = Protokoll::kHeader.toLatin1() + "\r\n";
    QTime t(6, 0, 0);
    int band = 0;
    bytes += Protokoll::BandLine(t, band).toLatin1() + "\r\n";
    for (int i = 1; i < 100000; ++i) {
        if (i % 9000 == 0) {  // a band change: the left band's line, then the new one
            bytes += Protokoll::BandLine(t, band).toLatin1() + "\r\n";
            band = 1 - band;
            bytes += Protokoll::BandLine(t, band).toLatin1() + "\r\n";
            ++i;
        } else if (i % 4000 == 0) {
            bytes += Protokoll::ReceptionLine(t, false).toLatin1() + "\r\n";
            t = t.addSecs(30);
            bytes += Protokoll::ReceptionLine(t, true).toLatin1() + "\r\n";
            ++i;
        } else {
            const int channel = band == 0 ? 61 + i % 25 : 50 + i % 10;
            bytes += Protokoll::ReadingLine(t, channel, (i * 37) % 160).toLatin1() + "\r\n";
        }
        if (i % 2 == 0)
            t = t.addSecs(1);  // about 14 hours for the whole file
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PrepareViewerApplication(app);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    const QString path = home.path() + QStringLiteral("/day.dat");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(Day()) < 0)
            return 1;
    }

    Protokoll::ReadOutcome read;
    const double readMs = MedianMs(11, [&] { read = Protokoll::ReadProtokoll(path); });
    Protokoll::RecordingAnalysis analysis;
    const double analyseMs =
        MedianMs(11, [&] { analysis = Protokoll::AnalyseRecording(read.lines, 50); });
    std::printf("%lld lines: ReadProtokoll %.1f ms, AnalyseRecording %.1f ms (%.2f times)\n",
                static_cast<long long>(read.lines.size()), readMs, analyseMs, analyseMs / readMs);

    ViewerState state;
    SettingsStore settings(QStringLiteral("WellixView"));
    SystemBeeper beeper;
    View::frmMain window(state, settings, beeper);
    window.show();
    window.loadProtokoll(path);
    QCoreApplication::processEvents();

    OverviewWindow overview;
    overview.show();
    QCoreApplication::processEvents();
    const double overviewMs = MedianMs(11, [&] {
        overview.showRecording(state.ProtokollLines, 1, state.LineCount, path, state.WarningLevel,
                               state.MaxLevel);
        overview.repaint();
    });
    std::printf("overview ready (analysis, heatmap, table, painted): %.1f ms\n", overviewMs);

    QElapsedTimer first;
    first.start();
    window.engine().seekTo(90000);
    window.repaint();
    const double firstMs = double(first.nsecsElapsed()) / 1e6;
    int target = 90000;
    const double seekMs = MedianMs(11, [&] {
        target = target == 90000 ? 89000 : 90000;  // a real move each time
        window.engine().seekTo(target);
        window.repaint();
    });
    std::printf("click to line 90000: %.1f ms (the first in a file, with checkpoints: %.1f ms)\n",
                seekMs, firstMs);
    return 0;
}
