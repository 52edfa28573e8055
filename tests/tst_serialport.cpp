// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/wellix/frmmain.h"
#include "apps/wellix/frmstart.h"
#include "apps/wellix/portlist.h"
#include "apps/wellix/wellixmain.h"
#include "common/settingsstore.h"
#include "live/monitorstate.h"
#include "runtime/monitorruntime.h"
#include "serial/receiverport.h"
#include "tests/testsupport.h"
#include "tests/testwidgets.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Com 1 and Com 3 are real pseudo-terminals; every other port names a device that is missing.
struct TwoFreePorts {
    // com1 and com3 stay open as long as the struct lives, so their device paths remain openable.
    PtyPair com1;
    PtyPair com3;

    // Writes Com1 to Com8. Com1 and Com3 point at the pseudo-terminals; for example Com2 becomes
    // /nonexistent/wellix-tty2.
    QByteArray portsSection() const {
        QByteArray text = "[Ports]\n";
        for (int n = 1; n <= 8; ++n) {
            const QString path = n == 1   ? com1.devicePath()
                                 : n == 3 ? com3.devicePath()
                                          : QStringLiteral("/nonexistent/wellix-tty%1").arg(n);
            text += "Com" + QByteArray::number(n) + '=' + path.toUtf8() + '\n';
        }
        return text;
    }
};

}  // namespace

class TestSerialPort : public QObject {
    Q_OBJECT
private slots:
    void portListHoldsOnlyPortsThatOpen();
    void openingMissingDeviceStaysClosed();
    void sendingOnClosedPortIsDropped();
    void deviceInUseIsSaidToBeBusy();
    void portEntryNumber_data();
    void portEntryNumber();
    void greetingIsAnsweredThroughRealPort();
    void startDialogSelectsPort_data();
    void startDialogSelectsPort();
    void startDialogLayoutPickSizesMainWindow();
    void noFreePortTellsUserAndEnds();
    void cancelEndsAndStoresBand();
    void reopenedPortIsTheLostDevice_data();
    void reopenedPortIsTheLostDevice();
};

// FillPortList tries all the ports and lists only those that open. The combo then holds "Com 1"
// and "Com 3", in port order.
void TestSerialPort::portListHoldsOnlyPortsThatOpen() {
    TempHome home;
    TwoFreePorts ports;
    home.writeIni(QStringLiteral("Wellix"), ports.portsSection());
    // The port map is read from the [Ports] section written just above.
    ReceiverPort port{PortMap(SettingsStore(QStringLiteral("Wellix")))};
    QComboBox combo;
    combo.setEditable(true);
    FillPortList(port, &combo);
    QCOMPARE(combo.count(), 2);
    QCOMPARE(combo.itemText(0), QStringLiteral("Com 1"));
    QCOMPARE(combo.itemText(1), QStringLiteral("Com 3"));
    // The tooltip of each entry holds the device path behind it.
    QCOMPARE(combo.itemData(1, Qt::ToolTipRole).toString(), ports.com3.devicePath());
    // Filling the list leaves the port closed again, so trying the ports does not keep one open.
    QVERIFY(!port.isOpen());
}

// A failed open still records the port number and an error text. Reading from the closed port
// gives nothing.
void TestSerialPort::openingMissingDeviceStaysClosed() {
    PortMap map;
    map.setDevicePath(2, QStringLiteral("/nonexistent/wellix-tty"));
    ReceiverPort port(map);
    OpenPort(port, 2);
    QVERIFY(!port.isOpen());
    QCOMPARE(port.portNumber(), 2);
    QVERIFY(!port.lastError().isEmpty());
    QVERIFY(port.readAll().isEmpty());
}

// A device another program holds is busy, not a matter of rights; it is tried again quietly.
void TestSerialPort::deviceInUseIsSaidToBeBusy() {
    // The first port keeps the pseudo-terminal open, so the second one finds it in use.
    PtyPair pty;
    PortMap map;
    map.setDevicePath(1, pty.devicePath());
    ReceiverPort holder(map);
    QVERIFY(holder.open(1));
    ReceiverPort second(map);
    QVERIFY(!second.open(1));
    // The error says the device is busy. The hint about the dialout group belongs only to refused
    // permission.
    QVERIFY2(second.lastError().contains(QStringLiteral("belegt")), qPrintable(second.lastError()));
    QVERIFY(!second.lastError().contains(QStringLiteral("dialout")));
    holder.close();
    // Once the holder lets go, the same ReceiverPort opens without being rebuilt.
    QVERIFY(second.open(1));
}

// A reply sent while the port is closed goes nowhere: it is not kept for a later open.
void TestSerialPort::sendingOnClosedPortIsDropped() {
    // "=" is sent while the port is closed and "<" after it is opened again. Reading exactly "<"
    // shows that "=" was never queued.
    PtyPair pty;
    PortMap map;
    map.setDevicePath(1, pty.devicePath());
    ReceiverPort port(map);
    QVERIFY(port.open(1));
    port.close();
    port.send("=");
    QVERIFY(port.open(1));
    port.send("<");
    QByteArray seen;
    // Reads pile up until '<' arrives, because one read may return only part of the data.
    QTRY_VERIFY((seen += pty.readAvailable()).contains('<'));
    QCOMPARE(seen, QByteArray("<"));
}

// Only the digits 1 to 8 at the end name a port. 9, 0, no digit or an empty text give none.
void TestSerialPort::portEntryNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");  // 0 = none
    QTest::newRow("Com 3") << "Com 3" << 3;
    QTest::newRow("typed 8") << "8" << 8;
    QTest::newRow("no digit") << "Com " << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("Com 9") << "Com 9" << 0;
    QTest::newRow("Com 0") << "Com 0" << 0;
    // An Arabic-Indic three is a Unicode digit but is not taken as port 3.
    QTest::newRow("arabic-indic digit") << QString::fromUtf8("Com \u0663") << 0;
}

void TestSerialPort::portEntryNumber() {
    QFETCH(QString, text);
    QFETCH(int, number);
    // value_or(0) turns "no port" into the 0 used in the table.
    QCOMPARE(PortNumberOfEntry(text).value_or(0), number);
}

// The window is disabled first, to show that the greeting answer enables it.
void TestSerialPort::greetingIsAnsweredThroughRealPort() {
    TempHome home;
    PtyPair pty;
    QVERIFY(pty.isValid());
    MonitorOptions options;
    options.device = pty.devicePath();
    CountingBeeper beeper;
    MonitorRuntime runtime(options, beeper);
    runtime.load();
    const MonitorState& state = runtime.state();
    ReceiverPort& port = runtime.port();
    frmMain window(runtime);
    window.setEnabled(false);
    // The runtime's port is opened directly, with no start dialog.
    QVERIFY(port.open(1));

    // The receiver's "<" is answered with "=" and nothing else. The state then waits for level
    // lines.
    pty.write("<");
    QByteArray answer;
    QTRY_VERIFY((answer += pty.readAvailable()).contains('='));
    QCOMPARE(answer, QByteArray("="));
    QVERIFY(window.isEnabled());
    QCOMPARE(state.ReceptionState, ReceptionPhase::Waiting);

    // Channel 0A with 32. The level 45 and the stored 27 below are the hex values 0x32 and 0x20
    // less 5, the default Damping.
    pty.write("S:0A 32\r\n");
    auto* level = window.findChild<QLabel*>(QStringLiteral("lblPegelWert"));
    QTRY_COMPARE(level->text(), QStringLiteral("45"));
    QCOMPARE(state.ReceptionState, ReceptionPhase::Receiving);
    // The first line was drawn while still waiting, so its channel was not named; the next is.
    auto* channel = window.findChild<QLabel*>(QStringLiteral("lblKanalWert"));
    QCOMPARE(channel->text(), QString());
    pty.write("S:0B 20\r\n");
    QTRY_COMPARE(channel->text(), QStringLiteral("71"));
    // The level table is keyed by band and channel, here channel 0B as 11.
    QCOMPARE(state.LevelTable.level(Band::Mhz35, 11), qint16(27));
}

// stored is the Port in [Init]; selected and portNumber are what the start dialog must end with.
void TestSerialPort::startDialogSelectsPort_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("portNumber");
    QTest::newRow("stored Com 3 is free") << 3 << "Com 3" << 3;
    // Com 2 names a missing device, so the first free port, Com 1, is chosen instead.
    QTest::newRow("stored Com 2 is taken") << 2 << "Com 1" << 1;
    QTest::newRow("nothing stored") << 0 << "Com 1" << 1;
}

void TestSerialPort::startDialogSelectsPort() {
    QFETCH(int, stored);
    QFETCH(QString, selected);
    QFETCH(int, portNumber);
    TempHome home;
    TwoFreePorts ports;
    // The stored port and the port map go into one INI file.
    home.writeIni(QStringLiteral("Wellix"),
                  "[Init]\nPort=" + QByteArray::number(stored) + '\n' + ports.portsSection());
    MonitorApp app;
    QVERIFY(app.start());
    QCOMPARE(app.startDialog().portList()->count(), 2);
    QCOMPARE(app.startDialog().portList()->currentText(), selected);
    QCOMPARE(app.state().PortNumber, qint16(portNumber));
    // The chosen port is already open while the start dialog shows. The main window stays disabled
    // behind it.
    QVERIFY(app.port().isOpen());
    QCOMPARE(app.port().portNumber(), portNumber);
    QVERIFY(!app.mainWindow().isEnabled());
    QVERIFY(app.startDialog().isVisible());

    // Picking the other port by its entry opens that one instead.
    app.startDialog().portList()->setCurrentText(selected == u"Com 1" ? "Com 3" : "Com 1");
    QCOMPARE(app.state().PortNumber, qint16(selected == u"Com 1" ? 3 : 1));
    QVERIFY(app.port().isOpen());
    // A text that ends in no port digit leaves the port as it is.
    app.startDialog().portList()->setEditText(QStringLiteral("Com"));
    QVERIFY(app.port().isOpen());
    QCOMPARE(app.state().PortNumber, qint16(selected == u"Com 1" ? 3 : 1));
}

void TestSerialPort::startDialogLayoutPickSizesMainWindow() {
    TempHome home;
    TwoFreePorts ports;
    // Display=1 selects the 800 x 600 layout at start.
    home.writeIni(QStringLiteral("Wellix"), "[Init]\nDisplay=1\n" + ports.portsSection());
    MonitorApp app;
    QVERIFY(app.start());
    QCOMPARE(app.startDialog().layoutList()->currentText(), QStringLiteral("800 x 600"));
    QWidget* area = app.mainWindow().centralWidget();
    QCOMPARE(area->size(), QSize(789, 543));  // (11950 - 120) x (8550 - 405) twips

    app.startDialog().layoutList()->setCurrentIndex(2);
    QCOMPARE(app.state().ScreenLayout, qint16(2));
    QCOMPARE(area->size(), QSize(1012, 712));  // (15300 - 120) x (11090 - 405) twips
    // The largest layout puts the main window at the top edge.
    QCOMPARE(app.mainWindow().y(), 0);
    app.startDialog().layoutList()->setCurrentIndex(0);
    QCOMPARE(area->size(), QSize(639, 432));  // (9712 - 120) x (6885 - 405) twips
}

void TestSerialPort::noFreePortTellsUserAndEnds() {
    TempHome home;
    // All eight ports point at a missing device, so no port can open.
    QByteArray missing = "[Ports]\n";
    for (int n = 1; n <= 8; ++n)
        missing += "Com" + QByteArray::number(n) + "=/nonexistent/wellix-tty\n";
    home.writeIni(QStringLiteral("Wellix"), missing);
    MonitorApp app;
    QString title, text;
    // The message box is answered before start() runs, and its title and text are kept for the
    // checks.
    AnswerNextMessageBox(&title, &text);
    QVERIFY(!app.start());
    QCOMPARE(title, QStringLiteral("Fehler"));
    QCOMPARE(text, QStringLiteral("Es ist keine freie Serielle Schnittstelle forhanden,\r\n"
                                  "oder die Schnittstellen sind von einem anderen Programm\r\n"
                                  "bereits in gebrauch!\r\n"
                                  "Das Programm wird nun beendet."));
    QVERIFY(!app.mainWindow().isVisible());
    // Ports refused for lack of permission: the same text and one line with the way in.
    QVERIFY(NoFreePortMessage(true).startsWith(text + QStringLiteral("\r\n")));
    QVERIFY(NoFreePortMessage(true).endsWith(
        QStringLiteral("Gruppe dialout (sudo adduser $USER dialout, danach neu anmelden).")));
}

// The band saved on cancel is the current one in the state, not the one loaded at start.
void TestSerialPort::cancelEndsAndStoresBand() {
    TempHome home;
    TwoFreePorts ports;
    // Frequenz=1 is loaded as BandIndex 1.
    home.writeIni(QStringLiteral("Wellix"), "[Init]\nFrequenz=1\n" + ports.portsSection());
    MonitorApp app;
    QVERIFY(app.start());
    QCOMPARE(app.state().BandIndex, qint16(1));
    app.state().BandIndex = Band::Mhz35;  // as if the receiver had switched band
    auto* cancel = app.startDialog().findChild<QPushButton*>(QStringLiteral("cmdBeenden"));
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("&Abbrechen"));
    cancel->click();
    QVERIFY(!app.mainWindow().isVisible());
    QVERIFY(!app.startDialog().isVisible());
    QVERIFY(!app.port().isOpen());
    // Band::Mhz35 is stored as "0". The default "x" would show that the key was never written.
    QCOMPARE(SettingsStore(QStringLiteral("Wellix")).read(QStringLiteral("Frequenz"), "x"),
             QStringLiteral("0"));
}

// lostById is the by-id name of the first device and foundById that of the second. reopened says
// whether the port may open the second.
void TestSerialPort::reopenedPortIsTheLostDevice_data() {
    QTest::addColumn<QString>("lostById");   // the lost device's by-id name (empty: none)
    QTest::addColumn<QString>("foundById");  // the by-id name of the device found later
    QTest::addColumn<bool>("reopened");
    // With no by-id names the device nodes are compared. The second pseudo-terminal has another
    // node and is refused.
    QTest::newRow("another program's pseudo-terminal under the name") << ""
                                                                      << "" << false;
    QTest::newRow("another adapter") << "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"
                                     << "usb-Prolific_USB-Serial_Controller-if00-port0" << false;
    QTest::newRow("the same adapter plugged in again")
        << "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"
        << "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0" << true;
}

// The receiver's device goes away and, under the port's name, another device appears: only the
// device that was lost (its by-id name, else its device node) is opened again; another one is
// refused and said once, and the port waits on. Real pseudo-terminals; the by-id names are links
// in a folder of the test's own, as the system keeps them.
void TestSerialPort::reopenedPortIsTheLostDevice() {
    QFETCH(QString, lostById);
    QFETCH(QString, foundById);
    QFETCH(bool, reopened);
    QTemporaryDir dir;
    // name is a link standing for the port's device name. byId stands in for the system's by-id
    // folder.
    const QString name = dir.filePath(QStringLiteral("receiver"));
    const QString byId = dir.filePath(QStringLiteral("by-id"));
    QVERIFY(QDir().mkpath(byId));
    // Plugging points name at the new pseudo-terminal and empties the by-id folder. It then adds
    // the idName link, if there is one.
    const auto plug = [&](const PtyPair& pty, const QString& idName) {
        QFile::remove(name);
        QVERIFY(QFile::link(pty.devicePath(), name));
        // Links are listed under QDir::System, so the old link is removed even when its target is
        // gone.
        for (const QString& old : QDir(byId).entryList(QDir::System | QDir::NoDotAndDotDot))
            QFile::remove(byId + u'/' + old);
        if (!idName.isEmpty())
            QVERIFY(QFile::link(pty.devicePath(), byId + u'/' + idName));
    };
    // Kept in a unique_ptr so it can be closed partway through the test, as if unplugged.
    auto first = std::make_unique<PtyPair>();
    plug(*first, lostById);
    PortMap map;
    map.setDevicePath(1, name);
    ReceiverPort port(map);
    port.setByIdFolder(byId);
    QVERIFY(port.open(1));
    // The spies are made before the unplug, so they count only what follows.
    QSignalSpy refused(&port, &ReceiverPort::otherDeviceRefused);
    QSignalSpy back(&port, &ReceiverPort::reopened);
    QSignalSpy tried(&port, &ReceiverPort::reopenTried);

    first.reset();  // unplugged
    QTRY_VERIFY_WITH_TIMEOUT(port.isLost(), 5000);
    PtyPair second;
    plug(second, foundById);
    if (reopened) {
        // The same adapter reopens without a call from the test. reopened must have fired once
        // after the "<" is written, and nothing was refused.
        QTRY_VERIFY_WITH_TIMEOUT(port.isOpen(), 5000);
        second.write("<");
        QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, 5000);
        QCOMPARE(refused.count(), 0);
        return;
    }
    // Another device is refused and the refusal is signalled once. Later tries are counted by
    // reopenTried and are not signalled again.
    QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 5000);
    // Tried again and again, refused each time, said once.
    const int before = int(tried.count());
    QTRY_VERIFY_WITH_TIMEOUT(tried.count() >= before + 2, 5000);
    QCOMPARE(refused.count(), 1);
    QVERIFY(!port.isOpen());
    QVERIFY(port.isLost());
    QCOMPARE(back.count(), 0);
}

QTEST_MAIN(TestSerialPort)
#include "tst_serialport.moc"
