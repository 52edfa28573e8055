// SPDX-License-Identifier: GPL-3.0-or-later
// bare-reader: the yardstick for the monitor's live path. It opens a serial device at 4800
// baud with QSerialPort and appends every line it reads to a QPlainTextEdit - nothing else.
// Usage: bare-reader DEVICE

#include <QApplication>
#include <QPlainTextEdit>
#include <QSerialPort>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    QPlainTextEdit view;
    view.setReadOnly(true);
    view.resize(640, 480);
    view.show();

    QSerialPort port;
    port.setPortName(QString::fromLocal8Bit(argv[1]));
    if (!port.open(QIODevice::ReadWrite))
        return 1;
    port.setBaudRate(QSerialPort::Baud4800);
    QByteArray pending;
    QObject::connect(&port, &QSerialPort::readyRead, [&] {
        pending += port.readAll();
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            view.appendPlainText(QString::fromLatin1(pending.left(end).trimmed()));
            pending.remove(0, end + 1);
        }
    });
    return app.exec();
}
