// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/testsupport.h"

#include <QDir>
#include <QImage>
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

#include <algorithm>

#include <sys/types.h>
#include <csignal>

namespace {

bool busy(const QJsonObject& band, int number) {
    return SnapshotChannel(band, number).value(QStringLiteral("busy")).toBool();
}

QString Shown(const QJsonValue& value) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

// The names under which the station's page is asked for through each phone's relay.
const QByteArray kPhoneHosts = [] {
    QByteArray hosts = "[Web]\nHosts=";
    for (int n = 2; n <= 17; ++n)
        hosts += "127.0.0." + QByteArray::number(n) + (n < 17 ? "," : "\n");
    return hosts;
}();

// Headless Chromium with one page, driven over its DevTools protocol on 127.0.0.1. Each browser
// has a profile of its own; a phone also reaches the station from an address of its own
// (127.0.0.2 to .17, one after another), as phones do at the field, so that no browser takes
// another's share of the station's connections.
class Browser {
public:
    // A file, or any address, opened directly.
    explicit Browser(const QString& url) : url_(url) { start(); }
    // A phone opening a page of the station on 127.0.0.1:STATIONPORT ("" for the live page,
    // "aushang", ...), through its own relay; the station accepts kPhoneHosts.
    Browser(quint16 stationPort, const QString& page) {
        static int next = 0;
        relay_ = std::make_unique<LoopbackRelay>(2 + next++ % 16, stationPort);
        url_ = relay_->url() + page;
        start();
    }
    ~Browser() {
        socket_.abort();
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(2000);
        // Chromium's helpers may still write into the profile for a moment after it ended.
        if (!ServeUntil([this] { return profile_.remove(); }, 5000))
            qWarning("the browser's profile %s could not be removed", qPrintable(profile_.path()));
    }

    // Where the page is: the station's page through the relay, or the address given.
    QString url() const { return url_; }

    // Connects to the page once the browser tells its DevTools port.
    bool attach() {
        const QString& url = url_;
        static const QRegularExpression listening(QStringLiteral("ws://127\\.0\\.0\\.1:(\\d+)/"));
        QString errors;
        quint16 port = 0;
        if (!ServeUntil(
                [&] {
                    errors += QString::fromLocal8Bit(process_.readAllStandardError());
                    const auto match = listening.match(errors);
                    port = match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
                    return port != 0;
                },
                30000)) {
            qWarning("Chromium did not tell its DevTools port: %s", qPrintable(errors));
            return false;
        }
        QString debuggerUrl;
        ServeUntil(
            [&] {
                const QJsonArray pages =
                    QJsonDocument::fromJson(LocalHttpGet(port, "/json/list")).array();
                // The page itself, not its service worker (whose address starts alike).
                for (const QJsonValue& page : pages) {
                    if (page.toObject().value(QStringLiteral("type")) == QStringLiteral("page") &&
                        page.toObject().value(QStringLiteral("url")).toString().startsWith(url))
                        debuggerUrl = page.toObject()
                                          .value(QStringLiteral("webSocketDebuggerUrl"))
                                          .toString();
                }
                return !debuggerUrl.isEmpty();
            },
            15000);
        if (debuggerUrl.isEmpty()) {
            qWarning("No DevTools page for %s on port %d", qPrintable(url), port);
            return false;
        }
        QObject::connect(
            &socket_, &QWebSocket::textMessageReceived, &socket_, [this](const QString& text) {
                const QJsonObject reply = QJsonDocument::fromJson(text.toUtf8()).object();
                if (reply.contains(QStringLiteral("id")))
                    replies_.insert(reply.value(QStringLiteral("id")).toInt(), reply);
            });
        socket_.open(QUrl(debuggerUrl));
        if (ServeUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState; }, 10000))
            return true;
        qWarning("DevTools connection to %s failed: %s", qPrintable(debuggerUrl),
                 qPrintable(socket_.errorString()));
        return false;
    }

    QJsonObject call(const QString& method, const QJsonObject& params = {}) {
        const int id = ++lastId_;
        socket_.sendTextMessage(
            QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("id"), id},
                                                        {QStringLiteral("method"), method},
                                                        {QStringLiteral("params"), params}})
                                  .toJson(QJsonDocument::Compact)));
        ServeUntil([&] { return replies_.contains(id); }, 10000);
        return replies_.take(id).value(QStringLiteral("result")).toObject();
    }

    // The value of a script expression in the page, as rendered now.
    QJsonValue evaluate(const QString& expression) {
        return call(QStringLiteral("Runtime.evaluate"), {{QStringLiteral("expression"), expression},
                                                         {QStringLiteral("returnByValue"), true}})
            .value(QStringLiteral("result"))
            .toObject()
            .value(QStringLiteral("value"));
    }

    // Waits until the expression has the wanted value; past the deadline, says what it waited
    // for and what the page showed last.
    bool evaluateUntil(const QString& expression, const QJsonValue& wanted, int deadlineMs) {
        QJsonValue seen;
        if (ServeUntil(
                [&] {
                    seen = evaluate(expression);
                    return seen == wanted;
                },
                deadlineMs))
            return true;
        qWarning("%s: waited %d ms for %s to be %s; last seen %s", qPrintable(url_), deadlineMs,
                 qPrintable(expression.left(300)), qPrintable(Shown(wanted)),
                 qPrintable(Shown(seen)));
        return false;
    }

    // The page at this size as a PNG, saved as NAME.png in the screenshots folder when one is
    // set; false when no picture came.
    bool screenshot(const QString& name, int width, int height, int scale, bool mobile) {
        call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
             {{QStringLiteral("width"), width},
              {QStringLiteral("height"), height},
              {QStringLiteral("deviceScaleFactor"), scale},
              {QStringLiteral("mobile"), mobile}});
        // The page has the new size and a frame has been painted at it.
        if (!evaluateUntil(QStringLiteral("window.innerWidth"), width, 5000))
            return false;
        call(QStringLiteral("Runtime.evaluate"),
             {{QStringLiteral("expression"),
               QStringLiteral("new Promise(done => requestAnimationFrame("
                              "() => requestAnimationFrame(() => done(true))))")},
              {QStringLiteral("awaitPromise"), true},
              {QStringLiteral("returnByValue"), true}});
        const QByteArray png = QByteArray::fromBase64(call(QStringLiteral("Page.captureScreenshot"))
                                                          .value(QStringLiteral("data"))
                                                          .toString()
                                                          .toLatin1());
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
    void start() {
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        // The flags keep Chromium from its own services on the internet, which this machine
        // does not reach.
        process_.start(QStringLiteral("chromium"),
                       {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                        QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                        QStringLiteral("--disable-background-networking"),
                        QStringLiteral("--disable-component-update"),
                        QStringLiteral("--disable-sync"), QStringLiteral("--hide-scrollbars"),
                        QStringLiteral("--remote-debugging-address=127.0.0.1"),
                        QStringLiteral("--remote-debugging-port=0"),
                        QStringLiteral("--remote-allow-origins=*"),
                        QStringLiteral("--user-data-dir=") + profile_.path(), url_});
    }

    std::unique_ptr<LoopbackRelay> relay_;
    QString url_;
    QTemporaryDir profile_;
    QProcess process_;
    QWebSocket socket_;
    QHash<int, QJsonObject> replies_;
    int lastId_ = 0;
};

// Headless Firefox (Debian's firefox-esr) with one page, driven over its own WebDriver BiDi
// protocol on 127.0.0.1 (no separate driver program), as a phone of its own through a relay
// like Browser's phones. The same questions as Browser: a script's value, waited for.
class Firefox {
public:
    Firefox(quint16 stationPort, int phone) : relay_(phone, stationPort) {
        // A profile of its own that asks nothing and checks for nothing at start.
        QFile prefs(profile_.filePath(QStringLiteral("user.js")));
        if (prefs.open(QIODevice::WriteOnly))
            prefs.write(
                "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                "user_pref(\"app.update.disabledForTesting\", true);\n");
        prefs.close();
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(
            QStringLiteral("firefox-esr"),
            {QStringLiteral("--headless"), QStringLiteral("--no-remote"),
             QStringLiteral("--profile"), profile_.path(),
             QStringLiteral("--remote-debugging-port"), QStringLiteral("0"), relay_.url()});
    }
    ~Firefox() {
        socket_.abort();
        process_.terminate();
        if (!process_.waitForFinished(10000))
            process_.kill();
        process_.waitForFinished(2000);
    }

    // A session on the page once Firefox tells where its BiDi server listens.
    bool attach() {
        static const QRegularExpression listening(
            QStringLiteral("WebDriver BiDi listening on (ws://127\\.0\\.0\\.1:\\d+)"));
        QString errors;
        QString server;
        if (!ServeUntil(
                [&] {
                    errors += QString::fromLocal8Bit(process_.readAllStandardError());
                    server = listening.match(errors).captured(1);
                    return !server.isEmpty();
                },
                60000)) {
            qWarning("Firefox did not tell its BiDi address: %s", qPrintable(errors.left(2000)));
            return false;
        }
        QObject::connect(
            &socket_, &QWebSocket::textMessageReceived, &socket_, [this](const QString& text) {
                const QJsonObject reply = QJsonDocument::fromJson(text.toUtf8()).object();
                if (reply.contains(QStringLiteral("id")))
                    replies_.insert(reply.value(QStringLiteral("id")).toInt(), reply);
            });
        socket_.open(QUrl(server + QStringLiteral("/session")));
        if (!ServeUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState; }, 10000))
            return false;
        if (call(QStringLiteral("session.new"), {{QStringLiteral("capabilities"), QJsonObject()}})
                .isEmpty())
            return false;
        // The page's own context (its address is the relay's).
        ServeUntil(
            [&] {
                for (const QJsonValue& c : call(QStringLiteral("browsingContext.getTree"))
                                               .value(QStringLiteral("contexts"))
                                               .toArray()) {
                    if (c[QStringLiteral("url")].toString().startsWith(relay_.url()))
                        context_ = c[QStringLiteral("context")].toString();
                }
                return !context_.isEmpty();
            },
            20000);
        return !context_.isEmpty();
    }

    QJsonObject call(const QString& method, const QJsonObject& params = {}) {
        const int id = ++lastId_;
        socket_.sendTextMessage(
            QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("id"), id},
                                                        {QStringLiteral("method"), method},
                                                        {QStringLiteral("params"), params}})
                                  .toJson(QJsonDocument::Compact)));
        ServeUntil([&] { return replies_.contains(id); }, 15000);
        const QJsonObject reply = replies_.take(id);
        if (reply.value(QStringLiteral("type")) == QStringLiteral("error"))
            qWarning("Firefox: %s: %s", qPrintable(method),
                     qPrintable(reply.value(QStringLiteral("message")).toString()));
        return reply.value(QStringLiteral("result")).toObject();
    }

    // The value of a script expression in the page (what JSON can carry of it).
    QJsonValue evaluate(const QString& expression) {
        const QJsonObject result =
            call(QStringLiteral("script.evaluate"),
                 {{QStringLiteral("expression"), expression},
                  {QStringLiteral("target"), QJsonObject{{QStringLiteral("context"), context_}}},
                  {QStringLiteral("awaitPromise"), true},
                  {QStringLiteral("resultOwnership"), QStringLiteral("none")}});
        return Plain(result.value(QStringLiteral("result")).toObject());
    }

    bool evaluateUntil(const QString& expression, const QJsonValue& wanted, int deadlineMs) {
        QJsonValue seen;
        if (ServeUntil(
                [&] {
                    seen = evaluate(expression);
                    return seen == wanted;
                },
                deadlineMs))
            return true;
        qWarning("Firefox: waited %d ms for %s to be %s; last seen %s", deadlineMs,
                 qPrintable(expression.left(300)), qPrintable(Shown(wanted)),
                 qPrintable(Shown(seen)));
        return false;
    }

    // A phone's screen.
    void setPhone(int width, int height) {
        call(QStringLiteral("browsingContext.setViewport"),
             {{QStringLiteral("context"), context_},
              {QStringLiteral("viewport"),
               QJsonObject{{QStringLiteral("width"), width}, {QStringLiteral("height"), height}}},
              {QStringLiteral("devicePixelRatio"), 2}});
    }

    // The key Enter (a phone's Go key) in the element with this id.
    void pressEnter(const QString& id) {
        evaluate(QStringLiteral("document.getElementById('%1').focus()").arg(id));
        const QString enter = QStringLiteral("\uE007");
        const auto key = [&enter](const char* type) {
            return QJsonObject{{QStringLiteral("type"), QLatin1String(type)},
                               {QStringLiteral("value"), enter}};
        };
        call(QStringLiteral("input.performActions"),
             {{QStringLiteral("context"), context_},
              {QStringLiteral("actions"),
               QJsonArray{QJsonObject{
                   {QStringLiteral("type"), QStringLiteral("key")},
                   {QStringLiteral("id"), QStringLiteral("keyboard")},
                   {QStringLiteral("actions"), QJsonArray{key("keyDown"), key("keyUp")}}}}}});
    }

private:
    // A BiDi remote value as plain JSON.
    static QJsonValue Plain(const QJsonObject& remote) {
        const QString type = remote.value(QStringLiteral("type")).toString();
        const QJsonValue value = remote.value(QStringLiteral("value"));
        if (type == u"string" || type == u"boolean" || type == u"number")
            return value;
        if (type == u"array") {
            QJsonArray out;
            for (const QJsonValue& item : value.toArray())
                out.append(Plain(item.toObject()));
            return out;
        }
        if (type == u"object") {
            QJsonObject out;
            for (const QJsonValue& pair : value.toArray())
                out.insert(pair[0].toString(), Plain(pair[1].toObject()));
            return out;
        }
        return QJsonValue();  // null, undefined and what JSON cannot carry
    }

    LoopbackRelay relay_;
    QTemporaryDir profile_;
    QProcess process_;
    QWebSocket socket_;
    QString context_;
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
    void boardOnTwoPhones();
    void intermodulationOnTheBoard();
    void transmitterCheckOnAPhone();
    void sdrStickOnAPhone();
    void noticeAndQrCodeForTheBoard();
    void pageOpensWithoutTheStation();
    void bothBandsOnOnePhone();
    void anotherLinesClaimOnAPhone();
    void anotherLineHearsATransmitterOnAPhone();
    void announcementsOnThePage();
    void handbookOnAPhone();
    void boardInFirefox();
};

namespace {

// The lowest contrast ratios on the page, in its current colour scheme: the words on each tile
// state (busy, free, unknown) against its fill, each tile against the page (its fill or, for
// an outlined tile, its border), and the texts of the status lines. Measured on tiles made for
// the purpose, so every state is measured whatever the band shows.
const char* kContrastScript = R"(
(() => {
  const rgb = (c) => (c.match(/[\d.]+/g) || [0, 0, 0]).slice(0, 3).map(Number);
  const lum = (c) => {
    const v = rgb(c).map((x) => { x /= 255; return x <= 0.03928 ? x / 12.92 : Math.pow((x + 0.055) / 1.055, 2.4); });
    return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2];
  };
  const ratio = (a, b) => { const x = lum(a), y = lum(b); return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05); };
  const page = getComputedStyle(document.body).backgroundColor;
  const box = document.createElement('ol');
  box.className = 'tiles';
  document.body.append(box);
  const out = {};
  for (const s of ['busy', 'free', 'unknown']) {
    const li = document.createElement('li');
    li.className = 'tile ' + s;
    const b = document.createElement('button');
    b.textContent = '61';
    li.append(b);
    box.append(li);
    const st = getComputedStyle(b);
    out[s + 'Text'] = ratio(st.color, st.backgroundColor);
    out[s + 'Tile'] = Math.max(ratio(st.backgroundColor, page), ratio(st.borderTopColor, page));
  }
  box.remove();
  for (const [name, id, cls] of [['summaryBusy', 'summary', 'summary busy'], ['statusUnknown', 'status', 'status unknown'], ['summaryQuiet', 'summary', 'summary']]) {
    const el = document.getElementById(id);
    const old = el.className;
    el.className = cls;
    const st = getComputedStyle(el);
    const bg = st.backgroundColor === 'rgba(0, 0, 0, 0)' ? page : st.backgroundColor;
    out[name] = ratio(st.color, bg);
    el.className = old;
  }
  out.quietIsRed = getComputedStyle(document.getElementById('summary')).color;
  return out;
})()
)";

void CheckContrast(Browser& browser, const char* scheme) {
    browser.call(
        QStringLiteral("Emulation.setEmulatedMedia"),
        {{QStringLiteral("features"),
          QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("prefers-color-scheme")},
                                 {QStringLiteral("value"), QLatin1String(scheme)}}}}});
    const QJsonObject c = browser.evaluate(QLatin1String(kContrastScript)).toObject();
    const QByteArray seen = QJsonDocument(c).toJson(QJsonDocument::Compact);
    for (const char* text :
         {"busyText", "freeText", "unknownText", "summaryBusy", "statusUnknown", "summaryQuiet"})
        QVERIFY2(c.value(QLatin1String(text)).toDouble() >= 4.5,
                 (scheme + (": " + seen)).constData());
    for (const char* tile : {"busyTile", "freeTile", "unknownTile"})
        QVERIFY2(c.value(QLatin1String(tile)).toDouble() >= 3.0,
                 (scheme + (": " + seen)).constData());
}

// Tiles in a state other than unknown (what a glance would take as free or busy).
const QString kKnownTiles = QStringLiteral(
    "document.querySelectorAll('#channels li:not([data-state=\"unknown\"])').length");
const QString kTileState =
    QStringLiteral("document.querySelector('#channels li[data-channel=\"%1\"]').dataset.state");

}  // namespace

// The live band on a phone as a flyer sees it: busy and free as Wellix sees them now, and
// unknown whenever it does not know: the receiver silent, Wellix frozen or gone, the band not
// watched. All channels on one screen, readable in light and dark, and a banner for my channel.
void TestE2eWeb::pageAndSnapshotFollowTheSimulator() {
    TempHome home;
    Simulator sim({QStringLiteral("--commands"), QStringLiteral("--noise"), QStringLiteral("0"),
                   QStringLiteral("--busy"), QStringLiteral("61=80,70=60,75=30,405=120")});
    QVERIFY(!sim.devicePath().isEmpty());
    home.writeIni(QStringLiteral("Wellix"),
                  "[Ports]\nCom1=" + sim.devicePath().toUtf8() + '\n' + kPhoneHosts);
    const quint16 port = FreeLocalPort();
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(port);

    QProcess wellix;
    wellix.start(BinDir() + QStringLiteral("/Wellix"),
                 {QStringLiteral("--web"), QStringLiteral("127.0.0.1:%1").arg(port)});
    QVERIFY(wellix.waitForStarted(5000));
    QString out;
    QVERIFY2(ServeUntil(
                 [&] {
                     out += QString::fromLocal8Bit(wellix.readAllStandardOutput());
                     return out.contains(QStringLiteral("Live-Band im Browser: ") + url);
                 },
                 15000),
             qPrintable(out));

    // Damping 5, warning level 50: 61 (75) and 70 (55) are busy, 75 (25) is not.
    QJsonObject band;
    QVERIFY2(SnapshotUntil(
                 port,
                 [](const QJsonObject& b) {
                     return b.value(QStringLiteral("reception")) == QStringLiteral("ok") &&
                            busy(b, 61) && busy(b, 70) &&
                            SnapshotChannel(b, 75).value(QStringLiteral("level")).toInt() == 25;
                 },
                 &band),
             QJsonDocument(band).toJson());

    Browser browser(port, QString());
    QVERIFY(browser.attach());
    browser.call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
                 {{QStringLiteral("width"), 390},
                  {QStringLiteral("height"), 844},
                  {QStringLiteral("deviceScaleFactor"), 2},
                  {QStringLiteral("mobile"), true}});
    QVERIFY(browser.evaluateUntil(QStringLiteral("document.body.dataset.live"),
                                  QStringLiteral("yes"), 15000));
    QVERIFY(browser.evaluateUntil(kTileState.arg(61), QStringLiteral("busy"), 10000));
    QCOMPARE(browser.evaluate(kTileState.arg(70)), QJsonValue(QStringLiteral("busy")));
    QCOMPARE(browser.evaluate(kTileState.arg(75)), QJsonValue(QStringLiteral("free")));
    QCOMPARE(browser.evaluate(QStringLiteral("document.getElementById('summary').textContent")),
             QJsonValue(QStringLiteral("35 MHz belegt: 61, 70")));
    QCOMPARE(browser.evaluate(QStringLiteral("document.getElementById('other').textContent")),
             QJsonValue(QStringLiteral("40 MHz: noch nie beobachtet")));

    // One screen: every channel's tile lies within the phone's 390 x 844.
    const QString belowFold = QStringLiteral(
        "[...document.querySelectorAll('#channels li')].filter((t) => { const r = "
        "t.getBoundingClientRect();"
        " return r.bottom > innerHeight || r.right > innerWidth; }).length");
    QCOMPARE(browser.evaluate(QStringLiteral("document.querySelectorAll('#channels li').length")),
             QJsonValue(35));
    QCOMPARE(browser.evaluate(belowFold), QJsonValue(0));

    // Any light: the states and texts pass the contrast ratios in light and in dark.
    CheckContrast(browser, "light");
    QVERIFY(browser.screenshot(QStringLiteral("web-phone"), 390, 844, 2, true));
    CheckContrast(browser, "dark");
    QVERIFY(browser.screenshot(QStringLiteral("web-phone-dark"), 390, 844, 2, true));
    QVERIFY(browser.screenshot(QStringLiteral("web-desktop-dark"), 1280, 800, 1, false));
    CheckContrast(browser, "light");
    QVERIFY(browser.screenshot(QStringLiteral("web-desktop"), 1280, 800, 1, false));
    browser.call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
                 {{QStringLiteral("width"), 390},
                  {QStringLiteral("height"), 844},
                  {QStringLiteral("deviceScaleFactor"), 2},
                  {QStringLiteral("mobile"), true}});

    // My channel: 75, marked on this phone; it becomes busy and the page says so.
    browser.evaluate(
        QStringLiteral("localStorage.setItem('wellix.mine', '[\"35:75\"]'); location.reload(); 1"));
    QVERIFY(browser.evaluateUntil(
        QStringLiteral("document.querySelector('#mine li') ? document.querySelector('#mine "
                       "li').dataset.channel : ''"),
        QStringLiteral("75"), 15000));
    QCOMPARE(browser.evaluate(QStringLiteral("document.getElementById('alarm').hidden")),
             QJsonValue(true));
    sim.command("busy 75 90");
    QVERIFY(browser.evaluateUntil(QStringLiteral("document.getElementById('alarm').hidden"), false,
                                  10000));
    QCOMPARE(browser.evaluate(QStringLiteral("document.getElementById('alarm').textContent")),
             QJsonValue(QStringLiteral("Mein Kanal 75 ist belegt!")));
    QVERIFY(browser.screenshot(QStringLiteral("web-phone-my-channel"), 390, 844, 2, true));

    // The band changes: 40 MHz live, 35 MHz not watched, shown as it was last seen.
    sim.command("band 40");
    QVERIFY(browser.evaluateUntil(QStringLiteral("document.getElementById('band').textContent"),
                                  QStringLiteral("40 MHz"), 10000));
    QVERIFY(browser.evaluateUntil(kTileState.arg(405), QStringLiteral("busy"), 10000));
    QCOMPARE(browser.evaluate(QStringLiteral("document.querySelectorAll('#channels li').length")),
             QJsonValue(43));
    QCOMPARE(browser.evaluate(belowFold), QJsonValue(0));
    const QJsonValue other =
        browser.evaluate(QStringLiteral("document.getElementById('other').textContent"));
    QVERIFY2(
        other.toString().startsWith(QStringLiteral("35 MHz: nicht beobachtet – zuletzt vor ")) &&
            other.toString().endsWith(QStringLiteral(": 61, 70, 75 belegt")),
        qPrintable(other.toString()));
    QCOMPARE(browser.evaluate(QStringLiteral("document.getElementById('summary').textContent")),
             QJsonValue(QStringLiteral("40 MHz belegt: 405")));
    // My channel is on the band not watched now: its state is unknown, and the page says so.
    QCOMPARE(browser.evaluate(QStringLiteral("document.getElementById('alarm').textContent")),
             QJsonValue(QStringLiteral("Mein Kanal 75: unbekannt (35 MHz nicht beobachtet)")));

    // The receiver silent for eight seconds: nothing shows as free or busy, the reason is said,
    // and then the band is live again.
    sim.command("pause 8");
    QVERIFY(browser.evaluateUntil(QStringLiteral("document.body.dataset.live"),
                                  QStringLiteral("no"), 10000));
    QCOMPARE(browser.evaluate(kKnownTiles), QJsonValue(0));
    QVERIFY(browser
                .evaluate(QStringLiteral(
                    "['Empfang gestört!', 'keine aktuellen "
                    "Daten!'].includes(document.getElementById('reason').textContent)"))
                .toBool());
    QVERIFY(browser.evaluateUntil(QStringLiteral("document.body.dataset.live"),
                                  QStringLiteral("yes"), 15000));
    QVERIFY(browser.evaluate(kKnownTiles).toInt() > 0);

    // Wellix frozen (its connection open but silent): after three seconds the page no longer
    // trusts what it showed, and it comes back when Wellix does.
    ::kill(pid_t(wellix.processId()), SIGSTOP);
    QVERIFY(browser.evaluateUntil(QStringLiteral("document.getElementById('reason').textContent"),
                                  QStringLiteral("Keine Verbindung zu Wellix"), 8000));
    QCOMPARE(browser.evaluate(kKnownTiles), QJsonValue(0));
    ::kill(pid_t(wellix.processId()), SIGCONT);
    QVERIFY(browser.evaluateUntil(QStringLiteral("document.body.dataset.live"),
                                  QStringLiteral("yes"), 15000));

    // Wellix killed: unknown, with the reason and the age of the last good reading.
    wellix.kill();
    QVERIFY(wellix.waitForFinished(10000));
    QVERIFY(browser.evaluateUntil(QStringLiteral("document.getElementById('reason').textContent"),
                                  QStringLiteral("Keine Verbindung zu Wellix"), 4000));
    QCOMPARE(browser.evaluate(kKnownTiles), QJsonValue(0));
    QVERIFY(browser.evaluateUntil(
        QStringLiteral(
            "document.getElementById('age').textContent.startsWith('· letzte gute Messung vor ')"),
        true, 3000));
    QCOMPARE(browser.evaluate(QStringLiteral("document.getElementById('alarm').textContent")),
             QJsonValue(QStringLiteral("Mein Kanal 75: unbekannt (Keine Verbindung zu Wellix)")));
    QVERIFY(browser.screenshot(QStringLiteral("web-phone-disconnected"), 390, 844, 2, true));
}

void TestE2eWeb::portInUseLeavesTheMonitorRunning() {
    TempHome home;
    Simulator sim({QStringLiteral("--busy"), QStringLiteral("70=50")});
    home.writeIni(QStringLiteral("Wellix"),
                  "[Ports]\nCom1=" + sim.devicePath().toUtf8() + "\n[Web]\nListen=127.0.0.1:1\n");
    QTcpServer occupant;
    QVERIFY(occupant.listen(QHostAddress(QHostAddress::LocalHost), 0));
    QProcess wellix;
    // The command line wins over the setting (port 1 would need privileges).
    wellix.start(
        BinDir() + QStringLiteral("/Wellix"),
        {QStringLiteral("--web"), QStringLiteral("127.0.0.1:%1").arg(occupant.serverPort())});
    QVERIFY(wellix.waitForStarted(5000));
    QString err;
    QVERIFY(ServeUntil(
        [&] {
            err += QString::fromLocal8Bit(wellix.readAllStandardError());
            return err.contains(QStringLiteral("Web-Ansicht aus"));
        },
        15000));
    QVERIFY2(err.contains(QStringLiteral("127.0.0.1:%1").arg(occupant.serverPort())),
             qPrintable(err));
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
    report.start(
        BinDir() + QStringLiteral("/wellix-report"),
        {QStringLiteral(WELLIX_TEST_DATA "/midnight-day.dat"), QStringLiteral("--html"), page});
    QVERIFY(report.waitForFinished(20000));
    QCOMPARE(report.exitCode(), 0);

    const QString url = QUrl::fromLocalFile(page).toString();
    Browser browser(url);
    QVERIFY(browser.attach());
    QVERIFY(browser.evaluateUntil(QStringLiteral("document.readyState"), QStringLiteral("complete"),
                                  15000));
    // Header row and 35 + 43 channels.
    QCOMPARE(browser.evaluate(QStringLiteral("document.querySelectorAll('table tr').length")),
             QJsonValue(1 + 35 + 43));
    QCOMPARE(browser.evaluate(QStringLiteral("document.querySelector('tr.busy td').textContent")),
             QJsonValue(QStringLiteral("61")));
    // The inline picture was decoded at its full width.
    QCOMPARE(browser.evaluate(QStringLiteral("document.getElementById('heatmap').naturalWidth")),
             QJsonValue(1000));
    QVERIFY(browser.screenshot(QStringLiteral("report-page"), 1100, 1000, 1, false));
    // On a phone: one legend (the picture's), and nothing wider than the screen.
    QVERIFY(browser.screenshot(QStringLiteral("report-page-phone"), 390, 844, 2, true));
    QCOMPARE(browser.evaluate(QStringLiteral("document.documentElement.scrollWidth <= innerWidth")),
             QJsonValue(true));
    QCOMPARE(browser.evaluate(QStringLiteral("document.querySelectorAll('.legend').length")),
             QJsonValue(0));
}

namespace {

// The field station with the board and the web view on 127.0.0.1:port, reading `device`.
// A flight line of the site "pokal" joined through the broker on `brokerPort`.
QByteArray VerbundIni(quint16 brokerPort, const char* station) {
    return QStringLiteral("[Verbund]\nBroker=127.0.0.1:%1\nPlatz=pokal\nStation=%2\nNamen=ja\n")
        .arg(brokerPort)
        .arg(QLatin1String(station))
        .toUtf8();
}

void StartBoardStation(QProcess& wellix, const QString& device, quint16 port) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    wellix.setProcessEnvironment(env);
    wellix.start(
        BinDir() + QStringLiteral("/Wellix"),
        {QStringLiteral("--headless"), QStringLiteral("--board"), QStringLiteral("--device"),
         device, QStringLiteral("--web"), QStringLiteral("127.0.0.1:%1").arg(port)});
}

// Sets a board code as a club would: one line on standard input, only its hash kept.
bool SetCode(const char* option, const QByteArray& code) {
    QProcess setCode;
    setCode.start(BinDir() + QStringLiteral("/Wellix"), {QLatin1String(option)});
    if (!setCode.waitForStarted(5000))
        return false;
    setCode.write(code + '\n');
    setCode.closeWriteChannel();
    return setCode.waitForFinished(20000) && setCode.exitCode() == 0 &&
           !setCode.readAll().contains(code);
}

// A script's promise, awaited in the page.
QJsonValue Await(Browser& browser, const QString& expression) {
    return browser
        .call(QStringLiteral("Runtime.evaluate"), {{QStringLiteral("expression"), expression},
                                                   {QStringLiteral("awaitPromise"), true},
                                                   {QStringLiteral("returnByValue"), true}})
        .value(QStringLiteral("result"))
        .toObject()
        .value(QStringLiteral("value"));
}

// A claim with the club's code "verein" from a phone on the address `from` (127.0.0.0/8):
// the answer's status, 0 when none came.
int ClaimFrom(quint16 port, const QString& from, int channel, const char* name) {
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("band"), 35},
                                                      {QStringLiteral("channel"), channel},
                                                      {QStringLiteral("name"), QLatin1String(name)},
                                                      {QStringLiteral("code"), "verein"}})
                                .toJson(QJsonDocument::Compact);
    return LocalHttpRequest(port, "POST", "/api/board/claim", body, from, 20000).first;
}

// The warden's code typed on a phone, and the release of a claim from his list (the first
// entry starting with `entry`): the question it asks, left open to be answered.
bool WardenReleases(Browser& phone, const QString& entry) {
    phone.evaluate(
        QStringLiteral("document.getElementById('wardenButton').click();"
                       "document.getElementById('wardenCode').value = 'leiter1';"
                       "document.getElementById('wardenEnter').click()"));
    if (!phone.evaluateUntil(QStringLiteral("document.getElementById('wardenPanel').hidden"), false,
                             10000))
        return false;
    phone.evaluate(QStringLiteral("[...document.querySelectorAll('#wardenClaims li')].find((l) => "
                                  "l.textContent.startsWith('%1')).querySelector('button').click()")
                       .arg(entry));
    return true;
}

// The key Enter (a phone's Go key) pressed in the element with this id.
void PressEnter(Browser& browser, const QString& id) {
    browser.evaluate(QStringLiteral("document.getElementById('%1').focus()").arg(id));
    for (const char* type : {"keyDown", "keyUp"})
        browser.call(QStringLiteral("Input.dispatchKeyEvent"),
                     {{QStringLiteral("type"), QLatin1String(type)},
                      {QStringLiteral("key"), QStringLiteral("Enter")},
                      {QStringLiteral("code"), QStringLiteral("Enter")},
                      {QStringLiteral("windowsVirtualKeyCode"), 13},
                      {QStringLiteral("text"), QStringLiteral("\r")}});
}

// A tap (a left click) in the middle of the element with this id.
void Tap(Browser& browser, const QString& id) {
    const QJsonObject at =
        browser
            .evaluate(QStringLiteral("(() => { const r = document.getElementById('%1')"
                                     ".getBoundingClientRect(); return {x: r.x + r.width / 2, "
                                     "y: r.y + r.height / 2}; })()")
                          .arg(id))
            .toObject();
    for (const char* type : {"mousePressed", "mouseReleased"})
        browser.call(QStringLiteral("Input.dispatchMouseEvent"),
                     {{QStringLiteral("type"), QLatin1String(type)},
                      {QStringLiteral("x"), at.value(QStringLiteral("x"))},
                      {QStringLiteral("y"), at.value(QStringLiteral("y"))},
                      {QStringLiteral("button"), QStringLiteral("left")},
                      {QStringLiteral("clickCount"), 1}});
}

void SetPhone(Browser& browser, int width, int height) {
    browser.call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
                 {{QStringLiteral("width"), width},
                  {QStringLiteral("height"), height},
                  {QStringLiteral("deviceScaleFactor"), 2},
                  {QStringLiteral("mobile"), true}});
}

// What does not fit a phone's screen, as a list of texts (empty: everything fits): the page
// scrolls sideways, a tile or its word lies outside the viewport or is cut, a tile of the
// watched band lies below the first screen (when `firstScreen`), the title takes two lines, a
// name's "(linie-a)" is split across lines, an event line is cut, or a hidden part shows.
const QString kMisfits = QStringLiteral(R"((() => {
  const out = [];
  const w = innerWidth, h = innerHeight;
  // On how many lines the letters from..to of an element's text lie.
  const lines = (e, from, to) => {
    const tops = new Set();
    let at = 0;
    const walk = document.createTreeWalker(e, NodeFilter.SHOW_TEXT);
    for (let n; (n = walk.nextNode());) {
      for (let i = 0; i < n.length; i++, at++) {
        if (at < from || at >= to || /\s/.test(n.data[i])) continue;
        const r = document.createRange();
        r.setStart(n, i);
        r.setEnd(n, i + 1);
        const box = r.getBoundingClientRect();
        if (box.width) tops.add(Math.round(box.top));
      }
    }
    return tops.size;
  };
  for (const e of document.querySelectorAll('.bar h1'))
    if (lines(e, 0, e.textContent.length) > 1) out.push('title wraps: ' + e.textContent);
  for (const e of document.querySelectorAll('.tile.held .level')) {
    const from = e.textContent.indexOf('('), to = e.textContent.indexOf(')', from);
    if (from >= 0 && to > from && lines(e, from, to + 1) > 1) out.push('split: ' + e.textContent);
  }
  for (const e of document.querySelectorAll('#events li'))
    if (e.getClientRects().length && (e.getBoundingClientRect().right > w + 0.5 ||
        e.scrollWidth > e.clientWidth + 1 || e.getBoundingClientRect().right >
        e.parentElement.getBoundingClientRect().right + 0.5)) out.push('event cut: ' + e.textContent);
  if (document.documentElement.scrollWidth > w) out.push('page ' + document.documentElement.scrollWidth);
  for (const t of document.querySelectorAll('#channels li, #otherTiles li')) {
    const r = t.getBoundingClientRect();
    if (r.left < 0 || r.right > w + 0.5) out.push('tile ' + t.dataset.channel + ' ' + r.left + '-' + r.right);
    const word = t.querySelector('.word');
    if (word.scrollWidth > word.clientWidth + 1) out.push('word ' + t.dataset.channel + ' ' + word.textContent);
    if (FIRST && t.closest('#channels') && r.bottom > h) out.push('below ' + t.dataset.channel);
  }
  // Words that must be read whole: the title, the summary, the alarm line, pilots' names.
  const cut = (e) => e.scrollWidth > e.clientWidth + 1 || e.scrollHeight > e.clientHeight + 1 ||
      e.getBoundingClientRect().right > w + 0.5;
  for (const e of document.querySelectorAll('.bar h1, #summary, #boardAlarmLine, .tile.held .level'))
    if (e.getClientRects().length && cut(e)) out.push('cut: ' + e.textContent);
  for (const e of document.querySelectorAll('[hidden]'))
    if (e.getClientRects().length) out.push('hidden shows: ' + e.id);
  // The claim form: a bare "Frei" beside a held or busy neighbour channel or a neighbouring
  // field's mark; an earlier claim's notice beside this one's caution.
  if (document.getElementById('claim').open) {
    const [band, channel] = (document.getElementById('claimTitle').textContent.match(/\d+/g) || []).map(Number);
    const tile = (c) => document.querySelector('li[data-band="' + band + '"][data-channel="' + c + '"]');
    const near = [channel - 1, channel + 1].map(tile).some((t) => t && (t.classList.contains('held') || t.dataset.state === 'busy'));
    if (document.getElementById('claimHolder').textContent === 'Frei' && (near || (tile(channel) && tile(channel).dataset.neighbour)))
      out.push('bare Frei: ' + channel);
    const notice = document.getElementById('notice');
    if (!notice.hidden && notice.textContent.startsWith('Angemeldet: ') &&
        document.getElementById('claimMessage').textContent.startsWith('Angemeldet. Achtung'))
      out.push('stale notice: ' + notice.textContent);
  }
  const d = document.querySelector('dialog[open]');
  if (d && d.getBoundingClientRect().right > w) out.push('dialog');
  return out.join('; ');
})())");

}  // namespace

// The frequency board on two phones and the warden's phone (three browsers, each with its own
// storage) over the field station: phone A claims 61 in the page's form and 405 on the band not
// watched, phone B sees who holds them and is refused 61, a transmitter nobody claimed raises
// the alarm; the warden releases A's claim from his phone, and A is told so. Every tile fits
// every phone, and nothing is sent while the page has no connection.
void TestE2eWeb::boardOnTwoPhones() {
    TempHome home;
    home.writeIni(QStringLiteral("Wellix"), kPhoneHosts);
    QVERIFY(SetCode("--board-code", "verein"));
    QVERIFY(SetCode("--warden-code", "leiter1"));

    Simulator sim({QStringLiteral("--commands"), QStringLiteral("--noise"), QStringLiteral("0")});
    QVERIFY(!sim.devicePath().isEmpty());
    const quint16 port = FreeLocalPort();
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    QProcess wellix;
    StartBoardStation(wellix, sim.devicePath(), port);
    QVERIFY(wellix.waitForStarted(5000));
    QJsonObject band;
    QVERIFY2(SnapshotUntil(
                 port,
                 [](const QJsonObject& b) {
                     return b.value(QStringLiteral("reception")) == QStringLiteral("ok") &&
                            b.value(QStringLiteral("board")).toBool();
                 },
                 &band),
             QJsonDocument(band).toJson());

    Browser phoneA(port, QString()), phoneB(port, QString()), warden(port, QString());
    for (Browser* phone : {&phoneA, &phoneB, &warden}) {
        QVERIFY(phone->attach());
        SetPhone(*phone, 390, 844);
        QVERIFY(phone->evaluateUntil(QStringLiteral("document.body.dataset.live"),
                                     QStringLiteral("yes"), 15000));
    }

    // Phone A: a tap on 61, name and code in the form, "Anmelden".
    // With `enter`, the code box's Enter in place of the button.
    const auto claimOnA = [&](const char* tiles, int channel, bool enter = false) {
        phoneA.evaluate(QStringLiteral("document.querySelector('%1 li[data-channel=\"%2\"] "
                                       "button').click()")
                            .arg(QLatin1String(tiles))
                            .arg(channel));
        phoneA.evaluate(
            QStringLiteral("document.getElementById('claimName').value = 'Peter';"
                           "document.getElementById('claimCode').value = 'verein';"));
        if (enter)
            PressEnter(phoneA, QStringLiteral("claimCode"));
        else
            phoneA.evaluate(QStringLiteral("document.getElementById('claimSend').click()"));
    };
    claimOnA("#channels", 61);
    QVERIFY(phoneA.evaluateUntil(
        QStringLiteral("document.getElementById('myClaims').textContent.includes('Mein Kanal 61')"),
        true, 10000));
    // Peter switches on: his own claimed channel sends, and his phone stays calm.
    sim.command("busy 61 100");
    QVERIFY(phoneA.evaluateUntil(kTileState.arg(61), QStringLiteral("busy"), 10000));
    QCOMPARE(phoneA.evaluate(QStringLiteral("document.getElementById('alarm').hidden")),
             QJsonValue(true));
    QCOMPARE(phoneA.evaluate(QStringLiteral("document.getElementById('boardAlarm').hidden")),
             QJsonValue(true));
    sim.command("quiet 61");
    QVERIFY(phoneA.evaluateUntil(kTileState.arg(61), QStringLiteral("free"), 10000));
    // 405 on 40 MHz, never watched: claimable, with the caution that nobody knows.
    QCOMPARE(phoneA.evaluate(QStringLiteral(
                 "document.querySelector('#otherTiles li[data-channel=\"405\"]').dataset.state")),
             QJsonValue(QStringLiteral("unknown")));
    claimOnA("#otherTiles", 405, true);
    QVERIFY(phoneA.evaluateUntil(
        QStringLiteral("document.getElementById('claimMessage').textContent.includes("
                       "'ob 40 MHz Kanal 405 sendet, ist unbekannt')"),
        true, 10000));
    // The claim's caution stands alone: the earlier claim's "Angemeldet: …" is gone.
    QCOMPARE(phoneA.evaluate(QString(kMisfits).replace("FIRST", "false")), QJsonValue(QString()));
    phoneA.evaluate(QStringLiteral("document.getElementById('claim').close()"));
    // 40 MHz is not watched: "Sender prüfen" asks nothing and says why no check can run.
    phoneA.evaluate(QStringLiteral(
        "[...document.querySelectorAll('#myClaims > span')].find((s) => s.textContent.startsWith("
        "'Mein Kanal 405')).querySelector('button').click()"));
    QCOMPARE(phoneA.evaluate(QStringLiteral("document.getElementById('confirm').open")),
             QJsonValue(false));
    QCOMPARE(
        phoneA.evaluate(QStringLiteral("document.getElementById('notice').textContent")),
        QJsonValue(QStringLiteral("40 MHz wird gerade nicht beobachtet – keine Prüfung möglich.")));

    // Phone B: 61 held by Peter, said without colour too, and 405 on the other band's tiles.
    const QString held = QStringLiteral(
        "(() => { const t = document.querySelector('%1 li[data-channel=\"%2\"]');"
        " return t.classList.contains('held') + ' ' + t.querySelector('.word').textContent + ' ' +"
        " t.querySelector('.level').textContent; })()");
    QVERIFY2(phoneB.evaluateUntil(held.arg(QStringLiteral("#channels")).arg(61),
                                  QStringLiteral("true GEMELDET Peter"), 10000),
             qPrintable(phoneB.evaluate(held.arg(QStringLiteral("#channels")).arg(61)).toString()));
    // 405 was claimed after 61: its push may reach phone B a beat later.
    QVERIFY(phoneB.evaluateUntil(held.arg(QStringLiteral("#otherTiles")).arg(405),
                                 QStringLiteral("true ? Peter"), 10000));
    // 62 beside Peter's 61: free, with the caution before the claim, never a bare "Frei".
    phoneB.evaluate(QStringLiteral(
        "document.querySelector('#channels li[data-channel=\"62\"] button').click()"));
    QCOMPARE(phoneB.evaluate(QStringLiteral("document.getElementById('claimHolder').textContent")),
             QJsonValue(QStringLiteral("Frei – Achtung: Nachbarkanal 61 ist belegt")));
    QCOMPARE(phoneB.evaluate(QString(kMisfits).replace("FIRST", "false")), QJsonValue(QString()));
    phoneB.evaluate(QStringLiteral("document.getElementById('claim').close()"));
    const QString refusal =
        Await(phoneB, QStringLiteral("fetch('/api/board/claim', {method: 'POST', headers: "
                                     "{'Content-Type': 'application/json'}, body: JSON.stringify("
                                     "{band: 35, channel: 61, name: 'Anna', code: 'verein'})})"
                                     ".then(async (r) => r.status + ' ' + (await r.json()).error)"))
            .toString();
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^409 35 MHz Kanal 61 ist belegt von Peter seit \\d\\d:\\d\\d$"))
                 .match(refusal)
                 .hasMatch(),
             qPrintable(refusal));

    // 70 switched on with nobody holding it: the alarm in one line on both phones, with the
    // details behind it, and in the event list.
    sim.command("busy 70 100");
    const QString alarm = QStringLiteral(
        "!document.getElementById('boardAlarm').hidden && "
        "document.getElementById('boardAlarmLine').textContent === "
        "'Kanal 70 sendet ohne Anmeldung' && document.getElementById('boardAlarmDetails')"
        ".textContent.includes('35 MHz Kanal 70 sendet – nicht angemeldet!')");
    QVERIFY(phoneA.evaluateUntil(alarm, true, 10000));
    QVERIFY(phoneB.evaluateUntil(alarm, true, 10000));
    QVERIFY(phoneA.evaluateUntil(
        QStringLiteral("[...document.querySelectorAll('#events li')].some((e) => "
                       "e.textContent.endsWith('35 MHz Kanal 70  nicht angemeldet!'))"),
        true, 5000));
    QVERIFY(phoneA.screenshot(QStringLiteral("board-phone"), 390, 844, 2, true));

    // The warden on his phone: the code, then 61 released after a question naming it. Enter in
    // the code box checks the code as "Weiter" does: a wrong one is said and the box stays.
    QVERIFY(!warden.evaluate(QStringLiteral("document.getElementById('wardenButton').hidden"))
                 .toBool());
    warden.evaluate(
        QStringLiteral("document.getElementById('wardenButton').click();"
                       "document.getElementById('wardenCode').value = 'falsch'"));
    PressEnter(warden, QStringLiteral("wardenCode"));
    QVERIFY(
        warden.evaluateUntil(QStringLiteral("document.getElementById('wardenMessage').textContent"),
                             QStringLiteral("Falscher Code"), 15000));
    QCOMPARE(warden.evaluate(QStringLiteral("document.getElementById('wardenLogin').open")),
             QJsonValue(true));
    warden.evaluate(QStringLiteral("document.getElementById('wardenCode').value = 'leiter1'"));
    PressEnter(warden, QStringLiteral("wardenCode"));
    QVERIFY(warden.evaluateUntil(QStringLiteral("document.getElementById('wardenPanel').hidden"),
                                 false, 15000));
    QCOMPARE(warden.evaluate(QStringLiteral("document.getElementById('wardenLogin').open")),
             QJsonValue(false));
    QVERIFY(WardenReleases(warden, QStringLiteral("35 MHz Kanal 61")));
    QCOMPARE(warden.evaluate(QStringLiteral("document.getElementById('confirmText').textContent")),
             QJsonValue(QStringLiteral("35 MHz Kanal 61 von Peter abmelden?")));
    warden.evaluate(QStringLiteral("document.getElementById('confirmYes').click()"));
    QVERIFY(phoneA.evaluateUntil(
        QStringLiteral(
            "/^Deine Anmeldung 35 MHz Kanal 61 wurde um \\d\\d:\\d\\d vom "
            "Flugleiter aufgehoben$/.test(document.getElementById('notice').textContent)"),
        true, 10000));
    QCOMPARE(phoneA.evaluate(QStringLiteral(
                 "document.getElementById('myClaims').textContent.includes('Mein Kanal 61')")),
             QJsonValue(false));

    // Every width, light and dark, with eight claims (405 the eighth) and eight alarms: nothing
    // cut off, and at
    // 390 x 844 every tile of the watched band on the first screen.
    // Seven pilots, each on a phone of his own (one phone holds at most two channels).
    for (int channel = 62; channel <= 68; ++channel)
        QCOMPARE(ClaimFrom(port, QStringLiteral("127.0.2.%1").arg(channel), channel,
                           "Maximiliane Mustermann-K"),
                 200);
    sim.command("busy 71 100");
    sim.command("busy 72 100");
    sim.command("busy 73 100");
    sim.command("busy 74 100");
    sim.command("busy 76 100");
    sim.command("busy 77 100");
    sim.command("busy 78 100");
    QVERIFY(phoneB.evaluateUntil(
        QStringLiteral("document.getElementById('boardAlarmLine').textContent.startsWith("
                       "'Kanäle 70, 71, 72, 73, 74, 76, 77, 78 senden ohne Anmeldung')"),
        true, 15000));
    phoneB.evaluate(QStringLiteral("localStorage.setItem('wellix.mine', '[\"35:70\"]'); 1"));
    for (const char* scheme : {"light", "dark"}) {
        phoneB.call(QStringLiteral("Emulation.setEmulatedMedia"),
                    {{QStringLiteral("features"),
                      QJsonArray{QJsonObject{
                          {QStringLiteral("name"), QStringLiteral("prefers-color-scheme")},
                          {QStringLiteral("value"), QLatin1String(scheme)}}}}});
        for (const int width : {320, 360, 390, 412, 430}) {
            const int height = width == 320 ? 640 : 844;
            SetPhone(phoneB, width, height);
            QVERIFY(phoneB.evaluateUntil(QStringLiteral("innerWidth"), width, 5000));
            const QString first = width >= 390 ? QStringLiteral("true") : QStringLiteral("false");
            const QString misfits =
                phoneB.evaluate(QString(kMisfits).replace("FIRST", first)).toString();
            QVERIFY2(
                misfits.isEmpty(),
                qPrintable(
                    QStringLiteral("%1 px %2: %3").arg(width).arg(QLatin1String(scheme), misfits)));
        }
    }
    // The club house's big screen: the event list beside the tiles, each board line whole.
    for (const int width : {1024, 1280, 1920}) {
        phoneB.call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
                    {{QStringLiteral("width"), width},
                     {QStringLiteral("height"), 800},
                     {QStringLiteral("deviceScaleFactor"), 1},
                     {QStringLiteral("mobile"), false}});
        QVERIFY(phoneB.evaluateUntil(QStringLiteral("innerWidth"), width, 5000));
        QVERIFY(phoneB.evaluate(QStringLiteral("document.querySelectorAll('#events li').length"))
                    .toInt() > 0);
        const QString misfits =
            phoneB.evaluate(QString(kMisfits).replace("FIRST", "false")).toString();
        QVERIFY2(misfits.isEmpty(),
                 qPrintable(QStringLiteral("%1 px: %2").arg(width).arg(misfits)));
    }
    QVERIFY(phoneB.screenshot(QStringLiteral("board-desktop"), 1280, 800, 1, false));

    // Phone A with its claim on the other band, its own channels' line and the news of the
    // warden at the top, every line whole: nothing cut, though the band may need a scroll.
    QVERIFY(phoneA.screenshot(QStringLiteral("board-phone-released"), 390, 844, 2, true));
    QCOMPARE(phoneA.evaluate(QString(kMisfits).replace("FIRST", "false")), QJsonValue(QString()));
    // The claim dialog inside a 320 px phone.
    SetPhone(phoneB, 320, 640);
    phoneB.evaluate(QStringLiteral(
        "document.querySelector('#channels li[data-channel=\"75\"] button').click()"));
    QCOMPARE(phoneB.evaluate(QString(kMisfits).replace("FIRST", "false")), QJsonValue(QString()));
    QVERIFY(phoneB.screenshot(QStringLiteral("board-phone-320"), 320, 640, 2, true));

    // Wellix gone: the page says so, and nothing is sent meanwhile.
    wellix.kill();
    QVERIFY(wellix.waitForFinished(10000));
    QVERIFY(phoneB.evaluateUntil(QStringLiteral("document.getElementById('claimSend').disabled"),
                                 true, 8000));
    QCOMPARE(phoneB.evaluate(QStringLiteral("document.getElementById('claimMessage').textContent")),
             QJsonValue(QStringLiteral(
                 "Keine Verbindung zu Wellix – erst wieder mit Verbindung möglich")));
    // The names stay on the tiles while nothing is known of the band.
    QCOMPARE(phoneB.evaluate(held.arg(QStringLiteral("#channels")).arg(62)),
             QJsonValue(QStringLiteral("true ? Maximiliane Mustermann-K")));
}

// Peter checks his transmitter on a 360 px phone: "Sender prüfen", the question, and his
// transmitter comes on with Anna's crystal (63). His phone says so in plain words and marks the
// claim "falscher Kanal"; Anna's phone, holding 63, shows the alarm naming both.
// A claim made on a phone through its tile and the claim form, with the club's code "verein":
// true once the phone lists it as its own.
bool ClaimOnPhone(Browser& phone, int channel, const char* name) {
    phone.evaluate(QStringLiteral("document.querySelector('#channels li[data-channel=\"%1\"] "
                                  "button').click();"
                                  "document.getElementById('claimName').value = '%2';"
                                  "document.getElementById('claimCode').value = 'verein';"
                                  "document.getElementById('claimSend').click()")
                       .arg(channel)
                       .arg(QLatin1String(name)));
    return phone.evaluateUntil(
        QStringLiteral("document.getElementById('myClaims').textContent.includes("
                       "'Mein Kanal %1')")
            .arg(channel),
        true, 10000);
}

// The pilot starts his claim's transmitter check on his phone: true once it runs.
bool StartCheckOnPhone(Browser& phone) {
    phone.evaluate(
        QStringLiteral("[...document.querySelectorAll('#myClaims button')].find((b) => "
                       "b.textContent === 'Sender prüfen').click()"));
    phone.evaluate(QStringLiteral("document.getElementById('confirmYes').click()"));
    return phone.evaluateUntil(
        QStringLiteral("document.querySelector('#myClaims .check.running') !== null"), true, 10000);
}

void TestE2eWeb::transmitterCheckOnAPhone() {
    TempHome home;
    home.writeIni(QStringLiteral("Wellix"), kPhoneHosts);
    QVERIFY(SetCode("--board-code", "verein"));
    Simulator sim({QStringLiteral("--commands"), QStringLiteral("--noise"), QStringLiteral("0")});
    QVERIFY(!sim.devicePath().isEmpty());
    const quint16 port = FreeLocalPort();
    QProcess wellix;
    StartBoardStation(wellix, sim.devicePath(), port);
    QVERIFY(wellix.waitForStarted(5000));
    QVERIFY(SnapshotUntil(port, [](const QJsonObject& b) {
        return b.value(QStringLiteral("reception")) == QStringLiteral("ok") &&
               b.value(QStringLiteral("board")).toBool();
    }));
    Browser peter(port, QString()), anna(port, QString());
    const auto claim = ClaimOnPhone;
    for (Browser* phone : {&peter, &anna}) {
        QVERIFY(phone->attach());
        SetPhone(*phone, 360, 740);
        QVERIFY(phone->evaluateUntil(QStringLiteral("document.body.dataset.live"),
                                     QStringLiteral("yes"), 15000));
    }
    QVERIFY2(claim(peter, 61, "Peter"),
             qPrintable(peter
                            .evaluate(QStringLiteral("document.getElementById('claimMessage')"
                                                     ".textContent"))
                            .toString()));
    QVERIFY(claim(anna, 63, "Anna"));
    peter.evaluate(QStringLiteral("document.getElementById('claim').close()"));

    peter.evaluate(
        QStringLiteral("[...document.querySelectorAll('#myClaims button')].find((b) => "
                       "b.textContent === 'Sender prüfen').click()"));
    QCOMPARE(peter.evaluate(QStringLiteral("document.getElementById('confirmText').textContent")),
             QJsonValue(QStringLiteral(
                 "Ist dein Sender aus? Nach „Ja“ hast du 20 Sekunden, um ihn einzuschalten.")));
    peter.evaluate(QStringLiteral("document.getElementById('confirmYes').click()"));
    QVERIFY(peter.evaluateUntil(
        QStringLiteral("document.querySelector('#myClaims .check.running') !== null && "
                       "document.querySelector('#myClaims .check').textContent.startsWith("
                       "'Jetzt den Sender einschalten (noch ')"),
        true, 10000));
    sim.command("busy 63 100");
    const QString wrong = QStringLiteral(
        "Achtung: Dein Sender sendet auf Kanal 63, nicht auf 61! Schalte ihn aus und prüfe Quarz "
        "oder Einstellung.");
    QVERIFY2(
        peter.evaluateUntil(
            QStringLiteral("(document.querySelector('#myClaims .check.wrong') || {}).textContent"),
            wrong, 10000),
        qPrintable(peter
                       .evaluate(QStringLiteral("document.getElementById('myClaims')."
                                                "textContent"))
                       .toString()));
    QVERIFY(peter.evaluate(QStringLiteral("document.getElementById('myClaims').textContent"))
                .toString()
                .contains(QStringLiteral("Mein Kanal 61 (35 MHz) – falscher Kanal")));
    QCOMPARE(peter.evaluate(
                 QStringLiteral("document.querySelector('#channels li[data-channel=\"61\"] button')"
                                ".getAttribute('aria-label')")),
             QJsonValue(QStringLiteral(
                 "35 MHz Kanal 61: frei, gemeldet von Peter, falscher Kanal, mein Kanal")));
    QVERIFY(anna.evaluateUntil(
        QStringLiteral("document.getElementById('boardAlarmLine').textContent"),
        QStringLiteral("Kanal 63: Sender von Peter (angemeldet auf 61) auf dem Kanal von Anna!"),
        10000));
    QCOMPARE(peter.evaluate(QString(kMisfits).replace("FIRST", "false")), QJsonValue(QString()));
    QVERIFY(peter.screenshot(QStringLiteral("check-wrong-crystal"), 360, 740, 2, true));
}

// The station on the simulator's rtl_tcp stick with a pilot's phone: a carrier nobody claimed
// raises the alarm there; the pilot's check of his claim measures his transmitter: confirmed with
// its figures, a crystal 3 kHz off its channel's centre found (in /api/band's check object too),
// and a transmitter too wide.
void TestE2eWeb::sdrStickOnAPhone() {
    TempHome home;
    home.writeIni(QStringLiteral("Wellix"), kPhoneHosts);
    QVERIFY(SetCode("--board-code", "verein"));
    QVERIFY(SetCode("--warden-code", "leiter1"));
    Simulator stick({QStringLiteral("--rtl-tcp"), QStringLiteral("0"), QStringLiteral("--duration"),
                     QStringLiteral("300")});
    QVERIFY(stick.devicePath().startsWith(QStringLiteral("rtltcp://127.0.0.1:")));
    const quint16 port = FreeLocalPort();
    QProcess wellix;
    StartBoardStation(wellix, stick.devicePath() + QStringLiteral("?band=35"), port);
    QVERIFY(wellix.waitForStarted(5000));
    QVERIFY(SnapshotUntil(port, [](const QJsonObject& b) {
        return b.value(QStringLiteral("reception")) == QStringLiteral("ok") &&
               b.value(QStringLiteral("board")).toBool();
    }));
    Browser peter(port, QString());
    QVERIFY(peter.attach());
    SetPhone(peter, 360, 740);
    QVERIFY(peter.evaluateUntil(QStringLiteral("document.body.dataset.live"), QStringLiteral("yes"),
                                15000));
    const auto carriers = [&stick](const QByteArray& list) {
        stick.command("carriers " + list);
        return stick.waitForOutput(
            QStringLiteral("rtl_tcp: carriers %1\n").arg(list.isEmpty() ? 0 : list.count(',') + 1),
            5000);
    };
    const auto quietAt = [port](int channel) {
        return SnapshotUntil(port, [channel](const QJsonObject& b) {
            return SnapshotChannel(b, channel).value(QStringLiteral("busy")) == QJsonValue(false);
        });
    };

    // A transmitter nobody claimed.
    QVERIFY(carriers("70:30"));
    QVERIFY(
        peter.evaluateUntil(QStringLiteral("document.getElementById('boardAlarmLine').textContent"),
                            QStringLiteral("Kanal 70 sendet ohne Anmeldung"), 10000));
    QVERIFY(carriers(""));
    QVERIFY(quietAt(70));

    // Peter's transmitter, 200 Hz above the centre of his channel.
    QVERIFY(ClaimOnPhone(peter, 75, "Peter"));
    peter.evaluate(QStringLiteral("document.getElementById('claim').close()"));
    QVERIFY(StartCheckOnPhone(peter));
    QVERIFY(carriers("75:30:200"));
    const QString said =
        QStringLiteral("((document.querySelector('#myClaims .check.%1') || {}).textContent || '')");
    QVERIFY2(
        peter.evaluateUntil(
            said.arg(QStringLiteral("confirmed")) +
                QStringLiteral(".startsWith('Geprüft: Dein Sender sendet auf 35 MHz Kanal 75 "
                               "– bestätigt, 0,2 kHz über der Mitte, ') && ") +
                said.arg(QStringLiteral("confirmed")) +
                QStringLiteral(".includes('(Ablage +0,2 kHz, Hub ')"),
            true, 10000),
        qPrintable(peter.evaluate(QStringLiteral("document.getElementById('myClaims').textContent"))
                       .toString()));

    // The warden checks it as a known-good transmitter: the stick's error and the ppm= to set.
    QVERIFY(carriers(""));
    QVERIFY(quietAt(75));
    const QByteArray warden = QJsonDocument(QJsonObject{{QStringLiteral("band"), 35},
                                                        {QStringLiteral("channel"), 75},
                                                        {QStringLiteral("code"), "leiter1"}})
                                  .toJson(QJsonDocument::Compact);
    QCOMPARE(LocalHttpRequest(port, "POST", "/api/board/check", warden, QString(), 20000).first,
             202);
    QVERIFY(carriers("75:30:200"));
    QJsonObject calibrated;
    QVERIFY2(
        SnapshotUntil(
            port,
            [](const QJsonObject& b) {
                const QJsonArray claims = b.value(QStringLiteral("claims")).toArray();
                const QString text =
                    claims.isEmpty()
                        ? QString()
                        : claims[0][QStringLiteral("check")][QStringLiteral("text")].toString();
                return text.contains(QStringLiteral("Als Bezugssender: Der Stick liegt ")) &&
                       text.contains(QStringLiteral("): ppm=")) &&
                       text.endsWith(QStringLiteral(" setzen."));
            },
            &calibrated),
        QJsonDocument(calibrated.value(QStringLiteral("claims")).toArray()).toJson().constData());

    // The same transmitter with a crystal 3 kHz off.
    QVERIFY(carriers(""));
    QVERIFY(quietAt(75));
    QVERIFY(StartCheckOnPhone(peter));
    QVERIFY(carriers("75:30:3000"));
    QVERIFY(peter.evaluateUntil(
        said.arg(QStringLiteral("offset")) +
            QStringLiteral(".startsWith('Dein Sender liegt 3,0 kHz über der Mitte von Kanal 75 – "
                           "Quarz prüfen lassen.')"),
        true, 10000));
    QVERIFY(peter.evaluate(QStringLiteral("document.getElementById('myClaims').textContent"))
                .toString()
                .contains(QStringLiteral("Mein Kanal 75 (35 MHz) – neben der Mitte")));
    QJsonObject band;
    QVERIFY(SnapshotUntil(
        port,
        [](const QJsonObject& b) {
            const QJsonArray claims = b.value(QStringLiteral("claims")).toArray();
            return !claims.isEmpty() &&
                   claims[0][QStringLiteral("check")][QStringLiteral("state")].toString() ==
                       QStringLiteral("offset");
        },
        &band));
    const QJsonObject check =
        band.value(QStringLiteral("claims")).toArray()[0][QStringLiteral("check")].toObject();
    QVERIFY2(std::abs(check.value(QStringLiteral("offsetHz")).toDouble() - 3000.0) <= 50.0,
             QJsonDocument(check).toJson().constData());
    QVERIFY(check.value(QStringLiteral("bandwidthHz")).toDouble() > 1000.0);
    QVERIFY(check.value(QStringLiteral("deviationHz")).toDouble() > 500.0);
    QVERIFY(peter.screenshot(QStringLiteral("check-sdr-offset"), 360, 740, 2, true));

    // A transmitter splattering 9.5 kHz wide: to be seen to.
    QVERIFY(carriers(""));
    QVERIFY(quietAt(75));
    QVERIFY(StartCheckOnPhone(peter));
    QVERIFY(carriers("75:30:0:2000:9500"));
    QVERIFY2(
        peter.evaluateUntil(said.arg(QStringLiteral("wide")) +
                                QStringLiteral(".includes(' kHz breit (mehr als 8 kHz) – "
                                               "Sender prüfen lassen.')"),
                            true, 10000),
        qPrintable(peter.evaluate(QStringLiteral("document.getElementById('myClaims').textContent"))
                       .toString()));
    wellix.terminate();
    QVERIFY(wellix.waitForFinished(10000));
}

// Two transmitters on 61 and 63 and their product on 65 (the simulator's --intermod): the alarm
// for 65 keeps its alarm and says what it probably is, in the snapshot and in the event list;
// the claim form on a phone counts the product as no transmitter (a claim on 67 would sit on a
// product only of it) and names the channels the board recommends.
void TestE2eWeb::intermodulationOnTheBoard() {
    TempHome home;
    home.writeIni(QStringLiteral("Wellix"), kPhoneHosts);
    QVERIFY(SetCode("--board-code", "verein"));
    Simulator sim({QStringLiteral("--commands"), QStringLiteral("--noise"), QStringLiteral("0"),
                   QStringLiteral("--busy"), QStringLiteral("61=130,63=130")});
    QVERIFY(!sim.devicePath().isEmpty());
    const quint16 port = FreeLocalPort();
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    QProcess wellix;
    StartBoardStation(wellix, sim.devicePath(), port);
    QVERIFY(wellix.waitForStarted(5000));
    // The products come once both transmitters are in the band's levels.
    QJsonObject band;
    QVERIFY2(SnapshotUntil(
                 port,
                 [](const QJsonObject& b) {
                     int busy = 0;
                     for (const QJsonValue& c : b.value(QStringLiteral("channels")).toArray())
                         busy += c[QStringLiteral("busy")].toBool() ? 1 : 0;
                     return busy == 2;
                 },
                 &band),
             QJsonDocument(band).toJson());
    sim.command("intermod 90");  // 40 below its transmitters

    const auto alarmOn65 = [](const QJsonObject& b) {
        for (const QJsonValue& a : b.value(QStringLiteral("alarms")).toArray()) {
            if (a[QStringLiteral("channel")].toInt() == 65)
                return a[QStringLiteral("intermod")].toArray() == QJsonArray{61, 63};
        }
        return false;
    };
    QVERIFY2(SnapshotUntil(port, alarmOn65, &band), QJsonDocument(band).toJson());
    QVERIFY2(SnapshotUntil(
                 port,
                 [](const QJsonObject& b) {
                     for (const QJsonValue& e : b.value(QStringLiteral("events")).toArray()) {
                         if (e.toString().endsWith(
                                 QStringLiteral("35 MHz Kanal 65  nicht angemeldet! (vermutlich "
                                                "Intermodulation von 61 und 63)")))
                             return true;
                     }
                     return false;
                 },
                 &band),
             QJsonDocument(band).toJson());

    Browser phone(port, QString());
    QVERIFY(phone.attach());
    SetPhone(phone, 390, 844);
    QVERIFY(phone.evaluateUntil(QStringLiteral("document.body.dataset.live"), QStringLiteral("yes"),
                                15000));
    QVERIFY(phone.evaluateUntil(
        QStringLiteral("document.getElementById('boardAlarmDetails').textContent.includes("
                       "'(vermutlich Intermodulation von 61 und 63)')"),
        true, 10000));
    phone.evaluate(QStringLiteral(
        "document.querySelector('#channels li[data-channel=\"67\"] button').click()"));
    const QString advice = QStringLiteral("document.getElementById('claimAdvice').textContent");
    // 65 is the product, no transmitter: nothing on 67 is made with it.
    QVERIFY2(phone.evaluateUntil(advice + QStringLiteral(" === 'Empfohlen: 191, 190 oder 189.'"),
                                 true, 10000),
             qPrintable(phone.evaluate(advice).toString()));
    QVERIFY(phone.screenshot(QStringLiteral("board-advice"), 390, 844, 2, true));
}

// The page's address for the board at the field: /qr.svg is a QR code that a reader decodes
// back to the address (zbarimg, on the modules drawn as a picture), and /aushang prints on one
// A4 page in Chromium with the code, the address and the Wi-Fi named in Wellix.ini.
void TestE2eWeb::noticeAndQrCodeForTheBoard() {
    TempHome home;
    home.writeIni(QStringLiteral("Wellix"), kPhoneHosts + "WifiName=Wellix-Platz\n");
    Simulator sim({QStringLiteral("--noise"), QStringLiteral("0")});
    QVERIFY(!sim.devicePath().isEmpty());
    const quint16 port = FreeLocalPort();
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    QProcess wellix;
    StartBoardStation(wellix, sim.devicePath(), port);
    QVERIFY(wellix.waitForStarted(5000));
    QVERIFY(SnapshotUntil(
        port, [](const QJsonObject& b) { return !b.isEmpty(); }, nullptr));

    // Each dark module of the SVG ("M x y h1v1h-1z") as 8 x 8 black pixels on white.
    const QString svg = QString::fromUtf8(LocalHttpGet(port, "/qr.svg"));
    const QRegularExpressionMatch side =
        QRegularExpression(QStringLiteral("viewBox=\"0 0 (\\d+) ")).match(svg);
    QVERIFY2(side.hasMatch(), qPrintable(svg));
    const int modules = side.captured(1).toInt();
    QImage picture(modules * 8, modules * 8, QImage::Format_Grayscale8);
    picture.fill(255);
    const QRegularExpression module(QStringLiteral("M(\\d+) (\\d+)h1v1h-1z"));
    int dark = 0;
    for (auto it = module.globalMatch(svg); it.hasNext(); ++dark) {
        const QRegularExpressionMatch m = it.next();
        for (int y = 0; y < 8; ++y)
            std::fill_n(picture.scanLine(m.captured(2).toInt() * 8 + y) + m.captured(1).toInt() * 8,
                        8, uchar(0));
    }
    QVERIFY(dark > 100);
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("qr.png"));
    QVERIFY(picture.save(png));
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
    QVERIFY2(zbar.waitForFinished(20000), "zbarimg (Debian zbar-tools) did not finish");
    QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), url);

    Browser browser(port, QStringLiteral("aushang"));
    QVERIFY(browser.attach());
    QVERIFY(browser.evaluateUntil(QStringLiteral("document.readyState"), QStringLiteral("complete"),
                                  15000));
    QCOMPARE(
        browser.evaluate(QStringLiteral("document.body.innerText.includes('WLAN: Wellix-Platz') "
                                        "&& document.body.innerText.includes('%1')")
                             .arg(url)),
        QJsonValue(true));
    // Its style sheet is the station's own file (the page's policy allows no other).
    QCOMPARE(browser.evaluate(QStringLiteral("getComputedStyle(document.querySelector('main'))"
                                             ".textAlign")),
             QJsonValue(QStringLiteral("center")));
    const QByteArray pdf = QByteArray::fromBase64(
        browser
            .call(QStringLiteral("Page.printToPDF"), {{QStringLiteral("preferCSSPageSize"), true}})
            .value(QStringLiteral("data"))
            .toString()
            .toLatin1());
    QVERIFY2(pdf.startsWith("%PDF"), "no PDF from Chromium");
    QCOMPARE(
        QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b"))), 1);
    QVERIFY(browser.screenshot(QStringLiteral("board-notice"), 794, 1123, 1, false));
    wellix.terminate();
    QVERIFY(wellix.waitForFinished(10000));
}

// The page keeps its own files on the phone: with the station gone, reloading shows the page
// (never the browser's error page) with every channel of the band last seen unknown and the
// reason, never a level kept from before.
void TestE2eWeb::pageOpensWithoutTheStation() {
    TempHome home;
    home.writeIni(QStringLiteral("Wellix"), kPhoneHosts);
    // --busy given twice: both transmitters send.
    Simulator sim({QStringLiteral("--noise"), QStringLiteral("0"), QStringLiteral("--busy"),
                   QStringLiteral("70=120"), QStringLiteral("--busy"), QStringLiteral("75=120")});
    QVERIFY(!sim.devicePath().isEmpty());
    const quint16 port = FreeLocalPort();
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    QProcess wellix;
    StartBoardStation(wellix, sim.devicePath(), port);
    QVERIFY(wellix.waitForStarted(5000));
    QJsonObject band;
    QVERIFY2(SnapshotUntil(
                 port, [](const QJsonObject& b) { return busy(b, 70) && busy(b, 75); }, &band),
             QJsonDocument(band).toJson());
    Browser phone(port, QString());
    QVERIFY(phone.attach());
    QVERIFY(phone.evaluateUntil(QStringLiteral("document.body.dataset.live"), QStringLiteral("yes"),
                                15000));
    QVERIFY2(
        phone.evaluateUntil(QStringLiteral("!!navigator.serviceWorker.controller"), true, 15000),
        "the service worker did not take the page");
    const QString tiles =
        QStringLiteral("[...document.querySelectorAll('#channels [data-state]')]");
    QVERIFY(phone.evaluateUntil(tiles + QStringLiteral(".some((t) => t.dataset.state === 'busy')"),
                                true, 15000));

    wellix.terminate();
    QVERIFY(wellix.waitForFinished(10000));
    phone.call(QStringLiteral("Page.reload"), {{QStringLiteral("ignoreCache"), false}});
    QVERIFY(phone.evaluateUntil(
        QStringLiteral(
            "document.readyState === 'complete' && !!document.getElementById('channels')"),
        true, 15000));
    QVERIFY(phone.evaluateUntil(tiles + QStringLiteral(".length"), 35, 15000));
    QCOMPARE(phone.evaluate(tiles + QStringLiteral(".every((t) => t.dataset.state === 'unknown')")),
             QJsonValue(true));
    QCOMPARE(phone.evaluate(QStringLiteral("document.body.dataset.live")),
             QJsonValue(QStringLiteral("no")));
    QVERIFY2(phone.evaluate(QStringLiteral("document.body.innerText"))
                 .toString()
                 .contains(QStringLiteral("Keine Verbindung zu Wellix")),
             qPrintable(phone.evaluate(QStringLiteral("document.body.innerText")).toString()));
    // The band it last saw is named, unknown, with the time since.
    QCOMPARE(phone.evaluate(QStringLiteral("document.getElementById('band').textContent")),
             QJsonValue(QStringLiteral("35 MHz")));
    const QString summary =
        phone.evaluate(QStringLiteral("document.getElementById('summary').textContent")).toString();
    QVERIFY2(summary.startsWith(QStringLiteral("35 MHz: unbekannt, zuletzt gesehen vor ")) &&
                 summary.endsWith(QStringLiteral(" – nicht als frei ansehen!")),
             qPrintable(summary));
    QVERIFY(phone.screenshot(QStringLiteral("page-without-station"), 390, 844, 2, true));
}

QTEST_GUILESS_MAIN(TestE2eWeb)
// A station with two receivers, one on each band: an unclaimed transmitter on each raises both
// alarms at once on a phone, both bands' tiles are live; the second receiver unplugged turns its
// band unknown with the reason while the first goes on; each receiver keeps its own day file,
// and the report of one day names both bands.
void TestE2eWeb::bothBandsOnOnePhone() {
    TempHome home;
    home.writeIni(QStringLiteral("Wellix"), kPhoneHosts);
    QVERIFY(SetCode("--board-code", "verein"));
    QTemporaryDir records;
    Simulator first({QStringLiteral("--noise"), QStringLiteral("0"), QStringLiteral("--busy"),
                     QStringLiteral("61=100")});
    auto second = std::make_unique<Simulator>(
        QStringList{QStringLiteral("--band"), QStringLiteral("40"), QStringLiteral("--noise"),
                    QStringLiteral("0"), QStringLiteral("--busy"), QStringLiteral("50=100")});
    QVERIFY(!first.devicePath().isEmpty() && !second->devicePath().isEmpty());
    const quint16 port = FreeLocalPort();
    QProcess wellix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    wellix.setProcessEnvironment(env);
    wellix.start(
        BinDir() + QStringLiteral("/Wellix"),
        {QStringLiteral("--headless"), QStringLiteral("--device"), first.devicePath(),
         QStringLiteral("--receiver"), second->devicePath(), QStringLiteral("--record"),
         records.path(), QStringLiteral("--web"), QStringLiteral("127.0.0.1:%1").arg(port)});
    QVERIFY(wellix.waitForStarted(5000));
    QJsonObject band;
    QVERIFY2(SnapshotUntil(
                 port,
                 [](const QJsonObject& b) {
                     return b.value(QStringLiteral("reception")) == QStringLiteral("ok") &&
                            b[QStringLiteral("other")][QStringLiteral("live")].toBool() &&
                            b.value(QStringLiteral("alarms")).toArray().size() == 2;
                 },
                 &band),
             QJsonDocument(band).toJson());
    QCOMPARE(band[QStringLiteral("other")][QStringLiteral("receiver")].toString(),
             QStringLiteral("Empfänger 2"));

    Browser phone(port, QString());
    QVERIFY(phone.attach());
    SetPhone(phone, 390, 844);
    QVERIFY(phone.evaluateUntil(QStringLiteral("document.body.dataset.live"), QStringLiteral("yes"),
                                15000));
    QVERIFY(phone.evaluateUntil(
        QStringLiteral("!document.getElementById('boardAlarm').hidden && "
                       "document.getElementById('boardAlarmLine').textContent"),
        QStringLiteral("Kanäle 35 MHz 61, 40 MHz 50 senden ohne Anmeldung"), 15000));
    const QString otherTile = QStringLiteral(
        "document.querySelector('#otherTiles li[data-channel=\"%1\"]').dataset.state");
    QVERIFY(phone.evaluateUntil(otherTile.arg(50), QStringLiteral("busy"), 10000));
    QVERIFY(phone.evaluateUntil(otherTile.arg(52), QStringLiteral("free"), 10000));
    QVERIFY(phone.evaluateUntil(kTileState.arg(61), QStringLiteral("busy"), 10000));
    QVERIFY(phone.evaluateUntil(QStringLiteral("document.getElementById('summary').textContent"),
                                QStringLiteral("35 MHz belegt: 61 · 40 MHz belegt: 50"), 10000));
    QVERIFY(phone.evaluateUntil(QString(kMisfits).replace("FIRST", "true"), QString(), 5000));
    QVERIFY(phone.screenshot(QStringLiteral("both-bands"), 390, 844, 2, true));

    // The page opened anew with the alarms standing: the browser lets it vibrate only after a
    // tap, and the first tap does.
    phone.call(QStringLiteral("Page.enable"));
    phone.call(QStringLiteral("Page.addScriptToEvaluateOnNewDocument"),
               {{QStringLiteral("source"),
                 QStringLiteral("window.vibrations = []; navigator.vibrate = () => { "
                                "vibrations.push(navigator.userActivation.hasBeenActive); "
                                "return true; };")}});
    phone.call(QStringLiteral("Page.reload"), {{QStringLiteral("ignoreCache"), false}});
    QVERIFY(phone.evaluateUntil(
        QStringLiteral("!!window.vibrations && !document.getElementById('boardAlarm').hidden"),
        true, 15000));
    QCOMPARE(phone.evaluate(QStringLiteral("vibrations.includes(true)")), QJsonValue(false));
    Tap(phone, QStringLiteral("summary"));
    QVERIFY(phone.evaluateUntil(QStringLiteral("vibrations.includes(true)"), true, 5000));

    // Receiver 2 unplugged: 40 MHz unknown with the reason, 35 MHz live as before.
    second.reset();
    QVERIFY(phone.evaluateUntil(otherTile.arg(50), QStringLiteral("unknown"), 10000));
    QVERIFY(phone.evaluateUntil(otherTile.arg(52), QStringLiteral("unknown"), 10000));
    QVERIFY(
        phone.evaluateUntil(QStringLiteral("document.getElementById('other').textContent.includes("
                                           "'Empfänger 2 getrennt')"),
                            true, 10000));
    QCOMPARE(phone.evaluate(kTileState.arg(61)), QJsonValue(QStringLiteral("busy")));
    QCOMPARE(phone.evaluate(QStringLiteral("document.body.dataset.live")),
             QJsonValue(QStringLiteral("yes")));
    // Its alarm is of the past, said so, and not watched in /api/band; 35 MHz's stands.
    QVERIFY(phone.evaluateUntil(
        QStringLiteral("document.getElementById('boardAlarmLine').textContent"),
        QStringLiteral("Kanal 61 sendet ohne Anmeldung · Zuletzt bekannt: 40 MHz 50 sendete ohne "
                       "Anmeldung"),
        10000));
    QVERIFY(phone.evaluateUntil(
        QStringLiteral(
            "/^40 MHz Kanal 50: zuletzt gesendet \\d\\d:\\d\\d – nicht angemeldet!$/"
            ".test(document.getElementById('boardAlarmDetails').children[1].textContent)"),
        true, 5000));
    const QJsonObject gone = QJsonDocument::fromJson(LocalHttpGet(port, "/api/band")).object();
    for (const QJsonValue& a : gone.value(QStringLiteral("alarms")).toArray())
        QCOMPARE(a[QStringLiteral("watched")].toBool(), a[QStringLiteral("band")].toInt() == 35);
    QVERIFY(phone.screenshot(QStringLiteral("both-bands-second-lost"), 390, 844, 2, true));

    ::kill(pid_t(wellix.processId()), SIGTERM);
    QVERIFY(wellix.waitForFinished(10000));
    QCOMPARE(wellix.exitCode(), 0);
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QVERIFY(QFile::exists(records.filePath(day + QStringLiteral(".dat"))));
    QVERIFY(QFile::exists(records.filePath(day + QStringLiteral(".2.dat"))));
    // One day file named, both receivers' bands in its report.
    QProcess report;
    report.start(BinDir() + QStringLiteral("/wellix-report"),
                 {QStringLiteral("--csv"), records.filePath(day + QStringLiteral(".dat"))});
    QVERIFY(report.waitForFinished(20000));
    const QString csv = QString::fromUtf8(report.readAllStandardOutput());
    QVERIFY2(csv.contains(QRegularExpression(QStringLiteral("\\n61;35;\\d+;[1-9]"))),
             qPrintable(csv));
    QVERIFY2(csv.contains(QRegularExpression(QStringLiteral("\\n50;40;\\d+;[1-9]"))),
             qPrintable(csv));
}

// Two flight lines of one site, each its own field station, joined through a broker: Peter
// claims 61 at line A, and a phone at line B shows 61 held by him at line A, refuses it, and
// says when the link to the other lines is lost.
void TestE2eWeb::anotherLinesClaimOnAPhone() {
    const quint16 brokerPort = FreeLocalPort();
    MqttBroker broker(brokerPort);
    const auto verbund = [brokerPort](const char* station) {
        return VerbundIni(brokerPort, station);
    };
    // Stations without a receiver: the board takes claims all the same.
    const auto start = [](QProcess& wellix, quint16 port) {
        StartBoardStation(wellix, QStringLiteral("/nonexistent/receiver"), port);
        return wellix.waitForStarted(5000);
    };
    // Each station has a home of its own (its Wellix.ini and codes); the second home is the
    // environment from its making on.
    TempHome homeA;
    homeA.writeIni(QStringLiteral("Wellix"), verbund("linie-a"));
    QVERIFY(SetCode("--board-code", "verein"));
    // Every line of an event gets the same warden's code: a release crosses lines with its proof.
    QVERIFY(SetCode("--warden-code", "leiter1"));
    const quint16 portA = FreeLocalPort();
    QProcess lineA;
    QVERIFY(start(lineA, portA));
    TempHome homeB;
    homeB.writeIni(QStringLiteral("Wellix"), verbund("linie-b") + kPhoneHosts);
    QVERIFY(SetCode("--board-code", "verein"));
    QVERIFY(SetCode("--warden-code", "leiter1"));
    const quint16 portB = FreeLocalPort();
    QProcess lineB;
    QVERIFY(start(lineB, portB));
    for (quint16 port : {portA, portB})
        QVERIFY(SnapshotUntil(port, [](const QJsonObject& b) {
            return b[QStringLiteral("link")][QStringLiteral("connected")].toBool();
        }));

    const auto [status, body] =
        LocalHttpRequest(portA, "POST", "/api/board/claim",
                         R"({"band":35,"channel":61,"name":"Peter","code":"verein"})");
    QVERIFY2(status == 200, body.constData());

    Browser phone(portB, QString());
    QVERIFY(phone.attach());
    SetPhone(phone, 390, 844);
    const QString held = QStringLiteral(
        "(() => { const t = document.querySelector('#channels li[data-channel=\"61\"]');"
        " return t.classList.contains('held') + ' ' + t.querySelector('.level').textContent; })()");
    QVERIFY(phone.evaluateUntil(held, QStringLiteral("true Peter (linie-a)"), 15000));
    // The line's part of the name whole at every width.
    for (const int width : {320, 360, 390, 412, 430}) {
        SetPhone(phone, width, 844);
        QVERIFY(phone.evaluateUntil(QStringLiteral("innerWidth"), width, 5000));
        const QString misfits =
            phone.evaluate(QString(kMisfits).replace("FIRST", "false")).toString();
        QVERIFY2(misfits.isEmpty(),
                 qPrintable(QStringLiteral("%1 px: %2").arg(width).arg(misfits)));
    }
    SetPhone(phone, 390, 844);
    const QString refusal =
        Await(phone, QStringLiteral("fetch('/api/board/claim', {method: 'POST', headers: "
                                    "{'Content-Type': 'application/json'}, body: JSON.stringify("
                                    "{band: 35, channel: 61, name: 'Anna', code: 'verein'})})"
                                    ".then(async (r) => r.status + ' ' + (await r.json()).error)"))
            .toString();
    QVERIFY2(refusal.startsWith(QStringLiteral("409 35 MHz Kanal 61 ist belegt von Peter seit ")) &&
                 refusal.endsWith(QStringLiteral("(Linie linie-a)")),
             qPrintable(refusal));
    QVERIFY(phone.screenshot(QStringLiteral("another-lines-claim"), 390, 844, 2, true));

    // The warden at line B releases line A's claim from his list: line A releases it, and the
    // tile here is free again.
    QVERIFY(WardenReleases(phone, QStringLiteral("35 MHz Kanal 61")));
    QCOMPARE(phone.evaluate(QStringLiteral("document.getElementById('confirmText').textContent")),
             QJsonValue(QStringLiteral("35 MHz Kanal 61 von Peter (Linie linie-a) abmelden?")));
    phone.evaluate(QStringLiteral("document.getElementById('confirmYes').click()"));
    QVERIFY(phone.evaluateUntil(held, QStringLiteral("false –"), 15000));  // no receiver: "–"
    QVERIFY(SnapshotUntil(portA, [](const QJsonObject& b) {
        return b[QStringLiteral("claims")].toArray().isEmpty();
    }));
    phone.evaluate(QStringLiteral("document.getElementById('wardenLeave').click()"));

    broker.stop();
    QVERIFY(phone.evaluateUntil(
        QStringLiteral("!document.getElementById('linkState').hidden && document.getElementById("
                       "'linkState').textContent.startsWith('Verbindung zum Verbund fehlt seit ')"),
        true, 15000));
    for (QProcess* wellix : {&lineA, &lineB}) {
        ::kill(pid_t(wellix->processId()), SIGTERM);
        QVERIFY(wellix->waitForFinished(10000));
    }
}

// Line A's receiver hears an unclaimed transmitter on 79: a phone at line B shows 79 busy (never
// "frei"), heard at line A, with A's alarm; with the broker gone, 79 is unknown there, never
// free, while the quiet channels stay as B's own receiver hears them.
void TestE2eWeb::anotherLineHearsATransmitterOnAPhone() {
    const quint16 brokerPort = FreeLocalPort();
    MqttBroker broker(brokerPort);
    const auto verbund = [brokerPort](const char* station) {
        return VerbundIni(brokerPort, station);
    };
    Simulator atA({QStringLiteral("--noise"), QStringLiteral("0"), QStringLiteral("--busy"),
                   QStringLiteral("79=90")});
    Simulator atB({QStringLiteral("--noise"), QStringLiteral("0")});
    TempHome homeA;
    homeA.writeIni(QStringLiteral("Wellix"), verbund("linie-a"));
    QVERIFY(SetCode("--board-code", "verein"));
    const quint16 portA = FreeLocalPort();
    QProcess lineA;
    StartBoardStation(lineA, atA.devicePath(), portA);
    QVERIFY(lineA.waitForStarted(5000));
    TempHome homeB;
    homeB.writeIni(QStringLiteral("Wellix"), verbund("linie-b") + kPhoneHosts);
    QVERIFY(SetCode("--board-code", "verein"));
    const quint16 portB = FreeLocalPort();
    QProcess lineB;
    StartBoardStation(lineB, atB.devicePath(), portB);
    QVERIFY(lineB.waitForStarted(5000));

    Browser phone(portB, QString());
    QVERIFY(phone.attach());
    SetPhone(phone, 390, 844);
    const QString tile = QStringLiteral(
        "(() => { const t = document.querySelector('#channels li[data-channel=\"%1\"]');"
        " return t ? t.dataset.state + ' ' + t.querySelector('.word').textContent + ' ' +"
        " t.querySelector('.level').textContent : ''; })()");
    // Until line A is heard the page may not yet know: but never "frei" for 79 once it does.
    QVERIFY(phone.evaluateUntil(tile.arg(79), QStringLiteral("busy BELEGT linie-a"), 30000));
    QVERIFY(phone.evaluateUntil(
        QStringLiteral("document.getElementById('summary').textContent.includes("
                       "'79 (sendet – Linie linie-a)')"),
        true, 5000));
    QCOMPARE(phone.evaluate(tile.arg(80)).toString().left(11), QStringLiteral("free frei 0"));
    // The line's name on the tile and in the summary whole at every width.
    for (const int width : {320, 360, 390, 412, 430}) {
        SetPhone(phone, width, 844);
        QVERIFY(phone.evaluateUntil(QStringLiteral("innerWidth"), width, 5000));
        const QString misfits =
            phone.evaluate(QString(kMisfits).replace("FIRST", "false")).toString();
        QVERIFY2(misfits.isEmpty(),
                 qPrintable(QStringLiteral("%1 px: %2").arg(width).arg(misfits)));
    }
    SetPhone(phone, 390, 844);
    QVERIFY(phone.screenshot(QStringLiteral("another-line-hears"), 390, 844, 2, true));
    const auto [status, body] =
        LocalHttpRequest(portB, "POST", "/api/board/claim",
                         R"({"band":35,"channel":79,"name":"Bernd","code":"verein"})");
    QCOMPARE(status, 409);
    QVERIFY2(QString::fromUtf8(body).contains(QStringLiteral("sendet gerade (Linie linie-a)")),
             body.constData());

    // The broker stops: line A's transmitter is unknown at B, never free; A is unknown.
    broker.stop();
    QVERIFY(phone.evaluateUntil(tile.arg(79).append(QStringLiteral(".split(' ')[0]")),
                                QStringLiteral("unknown"), 15000));
    QVERIFY(phone.evaluateUntil(
        QStringLiteral("document.getElementById('linkState').textContent.includes("
                       "'Linie linie-a: Stand unbekannt seit ')"),
        true, 5000));
    QCOMPARE(phone.evaluate(tile.arg(80)).toString().left(9), QStringLiteral("free frei"));
    // A's alarm stays, as last known with its line and time: no all-clear.
    QVERIFY(phone.evaluateUntil(
        QStringLiteral("/^Zuletzt bekannt \\(Linie linie-a, \\d\\d:\\d\\d\\): 79 sendet ohne "
                       "Anmeldung$/.test(document.getElementById('boardAlarmLine').textContent)"),
        true, 5000));
    QVERIFY(phone.screenshot(QStringLiteral("another-line-out-of-reach"), 390, 844, 2, true));
    for (QProcess* wellix : {&lineA, &lineB}) {
        ::kill(pid_t(wellix->processId()), SIGTERM);
        QVERIFY(wellix->waitForFinished(10000));
    }
}

// The station's spoken alarms on the phones: the warden silences them from his phone with his
// code and the page says until when; a pilot who allows it hears each new alarm in the
// browser's own voice, once, in the station's words. (The station's own voice has no sound
// server here and ALSA a null device: nothing is heard from this machine.)
void TestE2eWeb::announcementsOnThePage() {
    TempHome home;
    QFile asoundrc(home.path() + QStringLiteral("/.asoundrc"));
    QVERIFY(asoundrc.open(QIODevice::WriteOnly));
    asoundrc.write("pcm.!default { type null }\n");
    asoundrc.close();
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(home.path() + QStringLiteral("/none")));
    home.writeIni(QStringLiteral("Wellix"), kPhoneHosts + "[Ansage]\nAn=ja\n");
    QVERIFY(SetCode("--warden-code", "leiter1"));
    Simulator sim({QStringLiteral("--commands"), QStringLiteral("--noise"), QStringLiteral("0"),
                   QStringLiteral("--busy"), QStringLiteral("61=90")});
    const quint16 port = FreeLocalPort();
    QProcess wellix;
    StartBoardStation(wellix, sim.devicePath(), port);
    QVERIFY(wellix.waitForStarted(5000));
    Browser phone(port, QString());
    QVERIFY(phone.attach());
    SetPhone(phone, 390, 844);
    QVERIFY(phone.evaluateUntil(QStringLiteral("document.body.dataset.live"), QStringLiteral("yes"),
                                15000));
    // The browser's voice listened to: what the page asks it to say.
    phone.evaluate(
        QStringLiteral("window.said = []; window.speechSynthesis.speak = "
                       "(u) => window.said.push(u.text)"));
    QCOMPARE(phone.evaluate(QStringLiteral("document.getElementById('speak').textContent")),
             QJsonValue(QStringLiteral("Sprache aus")));
    Tap(phone, QStringLiteral("speak"));
    QCOMPARE(phone.evaluate(QStringLiteral("window.said.join('|')")),
             QJsonValue(QStringLiteral("Sprache an")));
    // 61 stood before: not read again. 70 comes: read once.
    sim.command("busy 70 90");
    const QString said70 =
        QStringLiteral("Achtung! Fünfunddreißig Megahertz, Kanal siebzig sendet ohne Anmeldung.");
    QVERIFY(phone.evaluateUntil(QStringLiteral("window.said.join('|')"),
                                QStringLiteral("Sprache an|") + said70, 15000));

    // The warden: his code, then the announcements off for ten minutes.
    phone.evaluate(
        QStringLiteral("document.getElementById('wardenButton').click();"
                       "document.getElementById('wardenCode').value = 'leiter1';"
                       "document.getElementById('wardenEnter').click()"));
    QVERIFY(phone.evaluateUntil(QStringLiteral("document.getElementById('wardenPanel').hidden"),
                                false, 15000));
    QCOMPARE(phone.evaluate(QStringLiteral("document.getElementById('wardenSilence').textContent")),
             QJsonValue(QStringLiteral("Ansagen 10 Minuten aus")));
    const QString until = QTime::currentTime().addSecs(600).toString(QStringLiteral("HH:mm"));
    phone.evaluate(QStringLiteral("document.getElementById('wardenSilence').click()"));
    QVERIFY(
        phone.evaluateUntil(QStringLiteral("document.getElementById('announceState').hidden ? '' : "
                                           "document.getElementById('announceState').textContent"),
                            QStringLiteral("Ansagen aus bis ") + until, 15000));
    QCOMPARE(phone.evaluate(QStringLiteral("document.getElementById('wardenSilence').textContent")),
             QJsonValue(QStringLiteral("Ansagen wieder an")));
    QCOMPARE(phone.evaluate(QString(kMisfits).replace("FIRST", "false")), QJsonValue(QString()));
    QVERIFY(phone.screenshot(QStringLiteral("board-phone-announcements-off"), 390, 844, 2, true));
    phone.evaluate(QStringLiteral("document.getElementById('wardenSilence').click()"));
    QVERIFY(phone.evaluateUntil(QStringLiteral("document.getElementById('announceState').hidden"),
                                true, 15000));
    ::kill(pid_t(wellix.processId()), SIGTERM);
    QVERIFY(wellix.waitForFinished(10000));
    qunsetenv("PULSE_SERVER");
    qputenv("HOME", oldHome);
}

// The handbook on a phone 390 px wide: each part loads with its pictures, nothing is cut or
// runs beyond the screen (tables, commands and long words wrap), the parts link to each other.
void TestE2eWeb::handbookOnAPhone() {
    TempHome home;
    home.writeIni(QStringLiteral("Wellix"), kPhoneHosts);
    const quint16 port = FreeLocalPort();
    QProcess wellix;
    StartBoardStation(wellix, QStringLiteral("/nonexistent/receiver"), port);
    QVERIFY(wellix.waitForStarted(5000));
    QVERIFY(ServeUntil([port] { return !LocalHttpGet(port, "/handbuch").isEmpty(); }, 15000));
    const QString misfits = QStringLiteral(R"((() => {
  const out = [];
  const w = innerWidth;
  if (document.documentElement.scrollWidth > w) out.push('page ' + document.documentElement.scrollWidth);
  for (const e of document.querySelectorAll('h1, h2, h3, p, li, th, td, pre, a, img')) {
    const r = e.getBoundingClientRect();
    if (r.right > w + 0.5 || r.left < 0) out.push('beyond: ' + e.tagName + ' ' + e.textContent.slice(0, 40));
    if (e.tagName !== 'IMG' && e.scrollWidth > e.clientWidth + 1 && getComputedStyle(e).display !== 'inline')
      out.push('cut: ' + e.tagName + ' ' + e.textContent.slice(0, 40));
  }
  for (const i of document.images)
    if (!i.complete || i.naturalWidth === 0) out.push('picture: ' + i.src);
  return out.join('; ');
})())");
    for (const char* part :
         {"handbuch", "handbuch/piloten", "handbuch/flugleiter", "handbuch/veranstalter"}) {
        Browser phone(port, QLatin1String(part));
        QVERIFY(phone.attach());
        SetPhone(phone, 390, 844);
        QVERIFY(phone.evaluateUntil(QStringLiteral("document.readyState === 'complete' && "
                                                   "[...document.images].every((i) => i.complete)"),
                                    true, 15000));
        QVERIFY(phone.evaluateUntil(QStringLiteral("window.innerWidth"), 390, 5000));
        QCOMPARE(phone.evaluate(QStringLiteral("document.querySelectorAll('nav a').length")),
                 QJsonValue(4));
        QVERIFY(phone.evaluateUntil(misfits, QString(), 5000));
        QVERIFY(phone.screenshot(
            QStringLiteral("handbook-phone-") + QString::fromLatin1(part).section(u'/', -1), 390,
            844, 2, true));
    }
    ::kill(pid_t(wellix.processId()), SIGTERM);
    QVERIFY(wellix.waitForFinished(10000));
}

// The board on a phone's Firefox as on Chromium: the band live, an unclaimed transmitter's alarm,
// a claim and the warden's code each sent with the code box's Enter (the phone's Go key), a wrong
// code said with the box still open, and nothing cut at any phone's width.
void TestE2eWeb::boardInFirefox() {
    TempHome home;
    home.writeIni(QStringLiteral("Wellix"), kPhoneHosts);
    QVERIFY(SetCode("--board-code", "verein"));
    QVERIFY(SetCode("--warden-code", "leiter1"));
    Simulator sim({QStringLiteral("--commands"), QStringLiteral("--noise"), QStringLiteral("0")});
    QVERIFY(!sim.devicePath().isEmpty());
    const quint16 port = FreeLocalPort();
    QProcess wellix;
    StartBoardStation(wellix, sim.devicePath(), port);
    QVERIFY(wellix.waitForStarted(5000));
    QVERIFY(SnapshotUntil(port, [](const QJsonObject& b) {
        return b.value(QStringLiteral("reception")) == QStringLiteral("ok") &&
               b.value(QStringLiteral("board")).toBool();
    }));

    Firefox phone(port, 17);
    QVERIFY(phone.attach());
    phone.setPhone(390, 844);
    QVERIFY(phone.evaluateUntil(QStringLiteral("document.body.dataset.live"), QStringLiteral("yes"),
                                30000));
    sim.command("busy 70 100");
    QVERIFY(
        phone.evaluateUntil(QStringLiteral("document.getElementById('boardAlarmLine').textContent"),
                            QStringLiteral("Kanal 70 sendet ohne Anmeldung"), 15000));

    phone.evaluate(
        QStringLiteral("document.querySelector('#channels li[data-channel=\"61\"] button').click();"
                       "document.getElementById('claimName').value = 'Peter';"
                       "document.getElementById('claimCode').value = 'verein'"));
    phone.pressEnter(QStringLiteral("claimCode"));
    QVERIFY(phone.evaluateUntil(
        QStringLiteral("document.getElementById('myClaims').textContent.includes('Mein Kanal 61')"),
        true, 15000));

    phone.evaluate(
        QStringLiteral("document.getElementById('wardenButton').click();"
                       "document.getElementById('wardenCode').value = 'falsch'"));
    phone.pressEnter(QStringLiteral("wardenCode"));
    QVERIFY(
        phone.evaluateUntil(QStringLiteral("document.getElementById('wardenMessage').textContent"),
                            QStringLiteral("Falscher Code"), 15000));
    QCOMPARE(phone.evaluate(QStringLiteral("document.getElementById('wardenLogin').open")),
             QJsonValue(true));
    phone.evaluate(QStringLiteral("document.getElementById('wardenCode').value = 'leiter1'"));
    phone.pressEnter(QStringLiteral("wardenCode"));
    QVERIFY(phone.evaluateUntil(QStringLiteral("document.getElementById('wardenPanel').hidden"),
                                false, 15000));

    for (const int width : {320, 360, 390, 412, 430}) {
        phone.setPhone(width, width == 320 ? 640 : 844);
        QVERIFY(phone.evaluateUntil(QStringLiteral("innerWidth"), width, 5000));
        const QString misfits =
            phone.evaluate(QString(kMisfits).replace("FIRST", "false")).toString();
        QVERIFY2(misfits.isEmpty(),
                 qPrintable(QStringLiteral("%1 px: %2").arg(width).arg(misfits)));
    }
    ::kill(pid_t(wellix.processId()), SIGTERM);
    QVERIFY(wellix.waitForFinished(10000));
}

#include "tst_e2e_web.moc"
