#include "testsupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

namespace {

bool busy(const QJsonObject& band, int number) {
    return SnapshotChannel(band, number).value(QStringLiteral("busy")).toBool();
}

// Headless Chromium with one page, driven over its DevTools protocol on 127.0.0.1.
class Browser {
public:
    explicit Browser(const QString& url) {
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(QStringLiteral("chromium"),
                       {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                        QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                        QStringLiteral("--hide-scrollbars"),
                        QStringLiteral("--remote-debugging-address=127.0.0.1"),
                        QStringLiteral("--remote-debugging-port=0"),
                        QStringLiteral("--remote-allow-origins=*"),
                        QStringLiteral("--user-data-dir=") + profile_.path(), url});
    }
    ~Browser() {
        socket_.abort();
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(2000);
    }

    // Connects to the page once the browser tells its DevTools port.
    bool attach(const QString& url) {
        static const QRegularExpression listening(QStringLiteral("ws://127\\.0\\.0\\.1:(\\d+)/"));
        QString errors;
        quint16 port = 0;
        if (!ServeUntil([&] {
                errors += QString::fromLocal8Bit(process_.readAllStandardError());
                const auto match = listening.match(errors);
                port = match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
                return port != 0;
            }, 30000)) {
            qWarning("Chromium did not tell its DevTools port: %s", qPrintable(errors));
            return false;
        }
        QString debuggerUrl;
        ServeUntil([&] {
            const QJsonArray pages = QJsonDocument::fromJson(LocalHttpGet(port, "/json/list")).array();
            for (const QJsonValue& page : pages) {
                if (page.toObject().value(QStringLiteral("url")).toString().startsWith(url))
                    debuggerUrl = page.toObject().value(QStringLiteral("webSocketDebuggerUrl")).toString();
            }
            return !debuggerUrl.isEmpty();
        }, 15000);
        if (debuggerUrl.isEmpty()) {
            qWarning("No DevTools page for %s on port %d", qPrintable(url), port);
            return false;
        }
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, &socket_,
                         [this](const QString& text) {
                             const QJsonObject reply = QJsonDocument::fromJson(text.toUtf8()).object();
                             if (reply.contains(QStringLiteral("id")))
                                 replies_.insert(reply.value(QStringLiteral("id")).toInt(), reply);
                         });
        socket_.open(QUrl(debuggerUrl));
        if (ServeUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState; }, 10000))
            return true;
        qWarning("DevTools connection to %s failed: %s", qPrintable(debuggerUrl), qPrintable(socket_.errorString()));
        return false;
    }

    QJsonObject call(const QString& method, const QJsonObject& params = {}) {
        const int id = ++lastId_;
        socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{
            {QStringLiteral("id"), id}, {QStringLiteral("method"), method},
            {QStringLiteral("params"), params}}).toJson(QJsonDocument::Compact)));
        ServeUntil([&] { return replies_.contains(id); }, 10000);
        return replies_.take(id).value(QStringLiteral("result")).toObject();
    }

    // The value of a script expression in the page, as rendered now.
    QJsonValue evaluate(const QString& expression) {
        return call(QStringLiteral("Runtime.evaluate"),
                    {{QStringLiteral("expression"), expression},
                     {QStringLiteral("returnByValue"), true}})
            .value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
    }

    bool evaluateUntil(const QString& expression, const QJsonValue& wanted, int deadlineMs) {
        return ServeUntil([&] { return evaluate(expression) == wanted; }, deadlineMs);
    }

    // The page at this size as a PNG, saved as NAME.png in the screenshots folder when one is
    // set; false when no picture came.
    bool screenshot(const QString& name, int width, int height, int scale, bool mobile) {
        call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
             {{QStringLiteral("width"), width}, {QStringLiteral("height"), height},
              {QStringLiteral("deviceScaleFactor"), scale}, {QStringLiteral("mobile"), mobile}});
        QTest::qWait(300);  // one frame at the new size before the picture is taken
        const QByteArray png = QByteArray::fromBase64(
            call(QStringLiteral("Page.captureScreenshot")).value(QStringLiteral("data")).toString().toLatin1());
        if (!png.startsWith("\x89PNG"))
            return false;
        const QString folder = QString::fromLocal8Bit(qgetenv("WELLIX_SCREENSHOTS"));
        if (folder.isEmpty())
            return true;
        QDir().mkpath(folder);
        QFile file(folder + u'/' + name + QStringLiteral(".png"));
        return file.open(QIODevice::WriteOnly) && file.write(png) == png.size();
    }

private:
    QTemporaryDir profile_;
    QProcess process_;
    QWebSocket socket_;
    QHash<int, QJsonObject> replies_;
    int lastId_ = 0;
};

}  // namespace

class TestE2eWeb : public QObject {
    Q_OBJECT
private slots:
    void pageAndSnapshotFollowTheSimulator();
    void portInUseLeavesTheMonitorRunning();
    void reportPageInChromium();
};

void TestE2eWeb::pageAndSnapshotFollowTheSimulator() {
    TempHome home;
    Simulator sim({QStringLiteral("--commands"), QStringLiteral("--noise"), QStringLiteral("0"),
                   QStringLiteral("--busy"), QStringLiteral("61=80,70=50,405=120")});
    QVERIFY(!sim.devicePath().isEmpty());
    home.writeIni(QStringLiteral("Wellix"), "[Ports]\nCom1=" + sim.devicePath().toUtf8() + '\n');
    const quint16 port = FreeLocalPort();
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(port);

    QProcess wellix;
    wellix.start(BinDir() + QStringLiteral("/Wellix"),
                 {QStringLiteral("--web"), QStringLiteral("127.0.0.1:%1").arg(port)});
    QVERIFY(wellix.waitForStarted(5000));
    QString out;
    QVERIFY2(ServeUntil([&] {
                 out += QString::fromLocal8Bit(wellix.readAllStandardOutput());
                 return out.contains(QStringLiteral("Live-Band im Browser: ") + url);
             }, 15000),
             qPrintable(out));

    // Damping 5, warning level 50: 61 (75) is busy, 70 (45) is not.
    QJsonObject band;
    QVERIFY2(SnapshotUntil(port, [](const QJsonObject& b) {
                 return b.value(QStringLiteral("reception")) == QStringLiteral("ok") && busy(b, 61);
             }, &band),
             QJsonDocument(band).toJson());
    QVERIFY(!busy(band, 70));
    QCOMPARE(band.value(QStringLiteral("band")).toInt(), 35);

    Browser browser(url);
    QVERIFY(browser.attach(url));
    QVERIFY(browser.evaluateUntil(QStringLiteral("document.getElementById('band').textContent"),
                                  QStringLiteral("35 MHz"), 15000));
    QVERIFY(browser.evaluateUntil(
        QStringLiteral("document.querySelector('li[data-channel=\"61\"]').className"),
        QStringLiteral("busy"), 10000));
    QCOMPARE(browser.evaluate(QStringLiteral("document.querySelector('li[data-channel=\"70\"]').className")),
             QJsonValue(QStringLiteral("free")));
    QCOMPARE(browser.evaluate(QStringLiteral("document.getElementById('reception').textContent")),
             QJsonValue(QStringLiteral("Empfang OK")));

    // The page follows a band change without being reloaded.
    sim.command("band 40");
    QVERIFY(SnapshotUntil(port, [](const QJsonObject& b) {
        return b.value(QStringLiteral("band")).toInt() == 40 && busy(b, 405);
    }));
    QVERIFY(browser.evaluateUntil(QStringLiteral("document.getElementById('band').textContent"),
                                  QStringLiteral("40 MHz"), 10000));
    QVERIFY(browser.evaluateUntil(
        QStringLiteral("document.querySelector('li[data-channel=\"405\"]').className"),
        QStringLiteral("busy"), 10000));
    QVERIFY(browser.evaluateUntil(
        QStringLiteral("document.querySelectorAll('#channels li').length"), 43, 5000));

    // Reception lost for eight seconds, and back; the page says so too.
    sim.command("pause 8");
    // The page moves on to the notice once no data has come for a while, so it may skip
    // "disturbed" between two looks; either way it no longer says all is well.
    QVERIFY(SnapshotUntil(port, [](const QJsonObject& b) {
        return b.value(QStringLiteral("reception")) == QStringLiteral("disturbed");
    }));
    const QString receptionText = QStringLiteral("document.getElementById('reception').textContent");
    QVERIFY(browser.evaluateUntil(
        QStringLiteral("['Empfang gestört!', 'keine aktuellen Daten!'].includes(%1)").arg(receptionText),
        true, 10000));
    QVERIFY(SnapshotUntil(port, [](const QJsonObject& b) {
        return b.value(QStringLiteral("reception")) == QStringLiteral("ok");
    }));
    QVERIFY(browser.evaluateUntil(receptionText, QStringLiteral("Empfang OK"), 10000));

    // A phone held upright.
    QVERIFY(browser.screenshot(QStringLiteral("web-phone"), 390, 844, 2, true));

    // Wellix goes away: the page says it is disconnected.
    wellix.terminate();
    QVERIFY(wellix.waitForFinished(10000));
    QVERIFY(browser.evaluateUntil(QStringLiteral("document.getElementById('connection').hidden"),
                                  false, 10000));
}

void TestE2eWeb::portInUseLeavesTheMonitorRunning() {
    TempHome home;
    Simulator sim({QStringLiteral("--busy"), QStringLiteral("70=50")});
    home.writeIni(QStringLiteral("Wellix"), "[Ports]\nCom1=" + sim.devicePath().toUtf8() +
                                                "\n[Web]\nListen=127.0.0.1:1\n");
    QTcpServer occupant;
    QVERIFY(occupant.listen(QHostAddress(QHostAddress::LocalHost), 0));
    QProcess wellix;
    // The command line wins over the setting (port 1 would need privileges).
    wellix.start(BinDir() + QStringLiteral("/Wellix"),
                 {QStringLiteral("--web"), QStringLiteral("127.0.0.1:%1").arg(occupant.serverPort())});
    QVERIFY(wellix.waitForStarted(5000));
    QString err;
    QVERIFY(ServeUntil([&] {
        err += QString::fromLocal8Bit(wellix.readAllStandardError());
        return err.contains(QStringLiteral("Web-Ansicht aus"));
    }, 15000));
    QVERIFY2(err.contains(QStringLiteral("127.0.0.1:%1").arg(occupant.serverPort())), qPrintable(err));
    QVERIFY(sim.waitForOutput(QStringLiteral("reply received"), 15000));
    QCOMPARE(wellix.state(), QProcess::Running);
    wellix.terminate();
    QVERIFY(wellix.waitForFinished(10000));
}

// The warden's report page as a browser shows it, with no network: the table and the picture.
void TestE2eWeb::reportPageInChromium() {
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("tag.html"));
    QProcess report;
    report.start(BinDir() + QStringLiteral("/wellix-report"),
                 {QStringLiteral(WELLIX_TEST_DATA "/midnight-day.dat"), QStringLiteral("--html"), page});
    QVERIFY(report.waitForFinished(20000));
    QCOMPARE(report.exitCode(), 0);

    const QString url = QUrl::fromLocalFile(page).toString();
    Browser browser(url);
    QVERIFY(browser.attach(url));
    QVERIFY(browser.evaluateUntil(QStringLiteral("document.readyState"), QStringLiteral("complete"), 15000));
    // Header row and 35 + 43 channels.
    QCOMPARE(browser.evaluate(QStringLiteral("document.querySelectorAll('table tr').length")),
             QJsonValue(1 + 35 + 43));
    QCOMPARE(browser.evaluate(QStringLiteral("document.querySelector('tr.busy td').textContent")),
             QJsonValue(QStringLiteral("61")));
    // The inline picture was decoded at its full width.
    QCOMPARE(browser.evaluate(QStringLiteral("document.getElementById('heatmap').naturalWidth")),
             QJsonValue(1000));
    QVERIFY(browser.screenshot(QStringLiteral("report-page"), 1100, 1000, 1, false));
}

QTEST_GUILESS_MAIN(TestE2eWeb)
#include "tst_e2e_web.moc"
