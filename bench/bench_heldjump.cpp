// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer with a jump button held: a 100000-line recording, a real left press on the forward
// jump button, and the CPU time the viewer's process spends over 30 seconds of repeats (100
// lines and one redraw every 200 ms).
//
//   QT_QPA_PLATFORM=xcb build-rel/bench/bench_heldjump [SECONDS]     (on a display or Xvfb)

#include "apps/wellixview/viewermain.h"
#include "apps/wellixview/viewerwindow.h"
#include "common/settingsstore.h"
#include "protocol/protocolformat.h"
#include "replay/viewerstate.h"
#include "widgets/systembeeper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <sys/resource.h>

#include <cstdio>

namespace {

// Sums the user and system time of the whole process, so the viewer's other threads count too; the
// microsecond parts are divided after adding, so 0.7 s plus 0.5 s correctly gives 1.2 s and not a
// wrapped value.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PrepareViewerApplication(app);
    // std::atoi returns 0 for text that is not a number, which leaves a measurement window of zero
    // seconds.
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;

    QTemporaryDir home;
    // Points the config home into the temporary folder, which QTemporaryDir removes when main
    // returns.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    const QString path = home.path() + QStringLiteral("/day.dat");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray bytes = Protokoll::kHeader.toLatin1() + "\r\n";
        QTime t(8, 0, 0);
        for (int i = 0; i < 100000; ++i) {
            // Channels cycle 61 to 85 and levels run 0 to 159; for example i = 5 gives channel 66
            // and level 185 % 160 = 25.
            bytes += Protokoll::ReadingLine(t, 61 + i % 25, (i * 37) % 160).toLatin1() + "\r\n";
            // One second passes every seven lines, so the 100000 lines span about 14286 s, roughly
            // four hours from 08:00.
            if (i % 7 == 0)
                t = t.addSecs(1);
        }
        file.write(bytes);
    }

    ViewerState state;
    state.ShowLevels = true;
    SettingsStore settings(QStringLiteral("WellixView"));
    SystemBeeper beeper;
    View::frmMain window(state, settings, beeper);
    window.show();
    window.loadProtokoll(path);
    auto* fwd = window.findChild<QToolButton*>(QStringLiteral("cmdFwd"));

    QElapsedTimer wall;
    double cpuStart = 0;
    // The delay lets the window show and the loading settle; the CPU and wall baselines are taken
    // just before the press, so startup is excluded.
    QTimer::singleShot(500, [&] {
        cpuStart = CpuSeconds();
        wall.start();
        // Only a press is sent and never a release, so the button stays held for the whole window;
        // (5, 5) is inside the button, with the global point derived from it.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), fwd->mapToGlobal(QPointF(5, 5)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(fwd, &press);
    });
    // Fires the chosen number of seconds after the press; for example 3 s of CPU over 30 s gives
    // 10 % of one core.
    QTimer::singleShot(500 + seconds * 1000, [&] {
        const double cpu = CpuSeconds() - cpuStart;
        const double elapsed = wall.elapsed() / 1000.0;
        std::printf(
            "held forward jump for %.1f s: line %d of %d, viewer CPU %.2f s = %.1f %% of "
            "one core\n",
            elapsed, state.CurrentLine, state.LineCount, cpu, 100.0 * cpu / elapsed);
        app.quit();
    });
    return app.exec();
}
