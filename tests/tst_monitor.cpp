// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/wellix/frmmain.h"
#include "apps/wellix/receiverwindow.h"
#include "live/monitorstate.h"
#include "live/session.h"
#include "runtime/monitorruntime.h"
#include "runtime/receivers.h"
#include "tests/testsupport.h"
#include "widgets/chartcanvas.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>

// The monitor's main window as the session's view: its event list and the recorder's boxes.
class TestMonitor : public QObject {
    Q_OBJECT
private slots:
    void windowEventListKeeps101();
    void windowErrorBoxAndCloseWritesAll();
    void furtherReceiverHasAChartWindow();
};

void TestMonitor::windowEventListKeeps101() {
    TempHome home;
    FakeClock clock;
    CountingBeeper beeper;
    MonitorRuntime runtime({}, beeper, &clock);
    runtime.load();
    frmMain window(runtime);
    auto* list = window.findChild<QListWidget*>(QStringLiteral("lstErreignis"));
    for (int i = 1; i <= 101; ++i)
        window.addEvent(QString::number(i));
    QCOMPARE(list->count(), 101);
    list->setCurrentRow(3);
    window.addEvent(QStringLiteral("102"));
    QCOMPARE(list->count(), 101);
    QCOMPARE(list->item(0)->text(), QStringLiteral("2"));
    QCOMPARE(list->currentRow(), 100);
    QCOMPARE(list->currentItem()->text(), QStringLiteral("102"));

    // The newest line is drawn where the list shows it, its text on the selection's colour
    // (the lines are painted from text laid out once).
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect row = list->visualItemRect(list->currentItem());
    QVERIFY(list->viewport()->rect().contains(row));
    const QImage shown = list->viewport()->grab(row).toImage();
    const QColor highlight = list->palette().color(QPalette::Highlight);
    int background = 0;
    int text = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            const int distance = std::abs(c.red() - highlight.red()) +
                                 std::abs(c.green() - highlight.green()) +
                                 std::abs(c.blue() - highlight.blue());
            background += distance < 30;
            text += distance > 200;
        }
    }
    QVERIFY2(background > shown.width() * shown.height() / 2,
             qPrintable(QString::number(background)));
    QVERIFY2(text > 10, qPrintable(QString::number(text)));

    // A board line, longer than the monitor's own lines: whole, to be scrolled to and in its
    // tooltip, never cut at the width of the lines before it.
    const QString board = QStringLiteral(
        "12:03:10  35 MHz Kanal 67 sendet – breite Anmeldung von Maximiliane Mustermann-K auf 66?");
    window.addEvent(board);
    QTRY_VERIFY(list->visualItemRect(list->currentItem()).width() >=
                list->fontMetrics().horizontalAdvance(board));
    QCOMPARE(list->currentItem()->toolTip(), board);
    QTRY_VERIFY(list->horizontalScrollBar()->maximum() > 0);
}

void TestMonitor::windowErrorBoxAndCloseWritesAll() {
    TempHome home;
    FakeClock clock;
    CountingBeeper beeper;
    MonitorRuntime runtime({}, beeper, &clock);
    runtime.load();
    runtime.state().ReceptionState = ReceptionPhase::Receiving;
    frmMain window(runtime);
    window.show();

    // The real box: its text, icon, title and default button; pressing Retry, then Cancel.
    QString seen;
    int boxes = 0;
    std::function<void()> answer = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(20, answer);
            return;
        }
        seen = box->text();
        QCOMPARE(box->windowTitle(), QStringLiteral("Wellix"));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(static_cast<QAbstractButton*>(box->defaultButton()),
                 box->button(QMessageBox::Retry));
        const bool retry = ++boxes == 1;
        box->button(retry ? QMessageBox::Retry : QMessageBox::Cancel)->click();
        if (retry)
            QTimer::singleShot(20, answer);
    };
    QTimer::singleShot(20, answer);
    window.recorder().start(QStringLiteral("/dev/full"));
    QCOMPARE(boxes, 2);
    QVERIFY(seen.endsWith(QStringLiteral(
        "\r\nBitte beheben sie diesen Fehler\r\noder brechen sie diese Aktion ab ?")));
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblProtokoll"))->text(),
             QStringLiteral(" keine Datenaufzeichnung"));

    // A recording that is still running when the window closes gets all its waiting lines.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/close.dat");
    window.recorder().start(path);
    for (int i = 0; i < 30; ++i)
        window.recorder().SaveProtokoll(100 + i, 1 + i % 25, 0);
    window.close();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Header, band line, the 30 readings and the band's state at the end (no level in the
    // table here: the lowest channel read, at 0).
    QCOMPARE(file.readAll().count("\r\n"), 1 + 1 + 30 + 1);
}

QTEST_MAIN(TestMonitor)
// A second receiver's band at the laptop: "Empfänger 2" in the menu bar opens its chart in a
// window of its own, titled with the receiver and the band its lines say, drawn as they come.
void TestMonitor::furtherReceiverHasAChartWindow() {
    TempHome home;
    FakeClock clock;
    CountingBeeper beeper;
    MonitorOptions options;
    options.receivers = {QStringLiteral("/dev/null")};  // never opened here: the test feeds it
    MonitorRuntime runtime(options, beeper, &clock);
    runtime.load();
    frmMain window(runtime);
    QCOMPARE(runtime.furtherReceivers().size(), size_t(1));
    FurtherReceiver& receiver = *runtime.furtherReceivers().front();
    auto* action = window.findChild<QAction*>(QStringLiteral("receiverAction2"));
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("Empfänger &2"));
    action->trigger();
    ReceiverWindow* shown = window.receiverWindow(0);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    const auto redPixels = [shown] {
        const QImage chart = shown->canvas()->grab().toImage();
        int red = 0;
        for (int y = 0; y < chart.height(); ++y)
            for (int x = 0; x < chart.width(); ++x)
                red += chart.pixelColor(x, y) == QColor(Qt::red);
        return red;
    };
    const int before = redPixels();
    receiver.session().setPause([](double) {});
    receiver.session().feed("<\r\nT:00 7F\r\nT:01 05\r\n");
    QCOMPARE(receiver.state().BandIndex, qint16(Band::Mhz40));
    QCOMPARE(shown->windowTitle(), QStringLiteral(" Wellix – Empfänger 2 (40 MHz)"));
    QVERIFY2(redPixels() > before + 100,
             qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(redPixels())));
    auto* events = shown->findChild<QListWidget*>(QStringLiteral("lstErreignis"));
    QVERIFY(!events->findItems(QStringLiteral("  Warnung!"), Qt::MatchEndsWith).isEmpty());
    // The main window's list is the first receiver's.
    auto* ownEvents = window.findChild<QListWidget*>(QStringLiteral("lstErreignis"));
    QVERIFY(ownEvents->findItems(QStringLiteral("  Warnung!"), Qt::MatchEndsWith).isEmpty());
}

#include "tst_monitor.moc"
