// SPDX-License-Identifier: GPL-3.0-or-later
// The German handbook: served by the field station under /handbuch with its three parts, every
// page and picture it links to reachable, nothing else answered; and its printed PDF, A4, each
// page rendered with text and pictures on it.

#include "tests/testsupport.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The handbook's own links of a page: its pages ("/handbuch/piloten#…") and its pictures.
QStringList HandbookLinks(const QByteArray& html) {
    static const QRegularExpression link(
        QStringLiteral("(?:href|src)=\"(/handbuch[^\"#]*)(#[^\"]*)?\""));
    QStringList links;
    for (const QRegularExpressionMatch& m : link.globalMatch(QString::fromUtf8(html)))
        links << m.captured(1) + m.captured(2);
    return links;
}

}  // namespace

class TestHandbook : public QObject {
    Q_OBJECT
private slots:
    void servedWithEveryPageReachable();
    void onlyTheHandbooksNames_data();
    void onlyTheHandbooksNames();
    void printedToA4();

private:
    // One field station for the served tests.
    void startStation();
    TempHome home_;
    QProcess station_;
    quint16 port_ = 0;
};

void TestHandbook::startStation() {
    if (station_.state() == QProcess::Running)
        return;
    port_ = FreeLocalPort();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    station_.setProcessEnvironment(env);
    station_.start(BinDir() + QStringLiteral("/Wellix"),
                   {QStringLiteral("--headless"), QStringLiteral("--device"),
                    QStringLiteral("/nonexistent/receiver"), QStringLiteral("--web"),
                    QStringLiteral("127.0.0.1:%1").arg(port_)});
    QVERIFY(station_.waitForStarted(5000));
    QVERIFY2(ServeUntil([this] { return !LocalHttpGet(port_, "/api/band").isEmpty(); }, 15000),
             "the station does not answer");
}

// From /handbuch every link of the handbook is followed: each page and picture answers, each
// page has its title, and each #part a link names is on its page.
void TestHandbook::servedWithEveryPageReachable() {
    startStation();
    const auto [status, index] = LocalHttpRequest(port_, "GET", "/handbuch");
    QCOMPARE(status, 200);
    const QString start = QString::fromUtf8(index);
    QVERIFY(start.contains(QStringLiteral("<h1>Wellix – Handbuch</h1>")));
    for (const char* part : {"/handbuch/piloten", "/handbuch/flugleiter", "/handbuch/veranstalter"})
        QVERIFY2(HandbookLinks(index).contains(QLatin1String(part)), part);

    QStringList waiting{QStringLiteral("/handbuch")};
    QSet<QString> seen{QStringLiteral("/handbuch")};
    QMap<QString, QString> pages;  // path -> its HTML
    QStringList anchors;           // "path#id" as linked
    while (!waiting.isEmpty()) {
        const QString path = waiting.takeFirst();
        const auto [code, body] = LocalHttpRequest(port_, "GET", path.toUtf8());
        QVERIFY2(code == 200, qPrintable(path + QStringLiteral(": %1").arg(code)));
        if (path.endsWith(u".png")) {
            QVERIFY2(!QImage::fromData(body, "PNG").isNull(), qPrintable(path));
            continue;
        }
        if (path.endsWith(u".css"))
            continue;
        pages[path] = QString::fromUtf8(body);
        QVERIFY2(pages[path].contains(QStringLiteral("<h1")), qPrintable(path));
        for (const QString& link : HandbookLinks(body)) {
            const QString target = link.section(u'#', 0, 0);
            if (link.contains(u'#'))
                anchors << link;
            if (!seen.contains(target)) {
                seen.insert(target);
                waiting << target;
            }
        }
    }
    // The three parts and the start, the style sheet, and the pictures of the page and windows.
    QCOMPARE(pages.size(), 4);
    QVERIFY(seen.contains(QStringLiteral("/handbuch/handbuch.css")));
    QVERIFY(seen.contains(QStringLiteral("/handbuch/bilder/board-phone.png")));
    QVERIFY(seen.contains(QStringLiteral("/handbuch/bilder/monitor-board.png")));
    for (const QString& anchor : anchors) {
        const QString id = anchor.section(u'#', 1);
        QVERIFY2(
            pages.value(anchor.section(u'#', 0, 0)).contains(QStringLiteral("id=\"%1\"").arg(id)),
            qPrintable(anchor));
    }
    // Each part has its sections.
    QVERIFY(pages[QStringLiteral("/handbuch/piloten")].contains(
        QStringLiteral("<h2 id=\"sender-prüfen\">Sender prüfen</h2>")));
    QVERIFY(pages[QStringLiteral("/handbuch/flugleiter")].contains(
        QStringLiteral("<h2 id=\"die-ansagen\">Die Ansagen</h2>")));
    QVERIFY(pages[QStringLiteral("/handbuch/veranstalter")].contains(
        QStringLiteral("<h2 id=\"flugleinien-und-nachbarplätze\">Flugleinien und "
                       "Nachbarplätze</h2>")));
    // The printed notice names it.
    QVERIFY(QString::fromUtf8(LocalHttpGet(port_, "/aushang"))
                .contains(QStringLiteral("http://127.0.0.1:%1/handbuch").arg(port_)));
}

void TestHandbook::onlyTheHandbooksNames_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("start, slash") << QByteArray("/handbuch/") << 200;
    QTest::newRow("a part") << QByteArray("/handbuch/flugleiter") << 200;
    QTest::newRow("no such part") << QByteArray("/handbuch/kochbuch") << 404;
    QTest::newRow("the file's name") << QByteArray("/handbuch/piloten.html") << 404;
    QTest::newRow("upper case") << QByteArray("/handbuch/Piloten") << 404;
    QTest::newRow("index by name") << QByteArray("/handbuch/index") << 404;
    QTest::newRow("up a folder") << QByteArray("/handbuch/../web/index.html") << 404;
    QTest::newRow("encoded dots") << QByteArray("/handbuch/%2e%2e/etc/passwd") << 404;
    QTest::newRow("no such picture") << QByteArray("/handbuch/bilder/fehlt.png") << 404;
    QTest::newRow("the Markdown") << QByteArray("/handbuch/piloten.md") << 404;
}

void TestHandbook::onlyTheHandbooksNames() {
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    startStation();
    QCOMPARE(LocalHttpRequest(port_, "GET", path).first, status);
}

// The PDF the package installs: A4, one part after the other, every page rendered and not
// empty, the parts' titles in its text.
void TestHandbook::printedToA4() {
    const QString pdf = QStringLiteral(WELLIX_HANDBOOK_PDF);
    QVERIFY2(QFile::exists(pdf), qPrintable(pdf));
    QString info;
    QVERIFY(RunWithin(QStringLiteral("pdfinfo"), {pdf}, 20000, &info));
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts \\(A4\\)"))
            .match(info);
    QVERIFY2(size.hasMatch(), qPrintable(info));
    const int pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    QVERIFY2(pages >= 4, qPrintable(info));
    QString text;
    QVERIFY(RunWithin(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, 20000, &text));
    for (const char* title : {"Wellix – Handbuch", "Für Piloten", "Für den Flugleiter",
                              "Für Veranstalter", "Sender prüfen", "Die Ansagen"})
        QVERIFY2(text.contains(QString::fromUtf8(title)), title);
    QTemporaryDir pictures;
    QVERIFY(RunWithin(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"), pdf,
                       pictures.filePath(QStringLiteral("seite"))},
                      60000));
    const QStringList rendered = QDir(pictures.path()).entryList({QStringLiteral("*.png")});
    QCOMPARE(rendered.size(), pages);
    for (const QString& name : rendered) {
        const QImage page(pictures.filePath(name));
        QVERIFY2(!page.isNull(), qPrintable(name));
        // A4 upright, and ink on it: at least one row in a hundred has dark pixels.
        QVERIFY(page.height() > page.width());
        int inked = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                if (qGray(page.pixel(x, y)) < 128) {
                    ++inked;
                    break;
                }
            }
        }
        QVERIFY2(inked * 100 >= page.height(), qPrintable(name));
    }
}

QTEST_GUILESS_MAIN(TestHandbook)
#include "tst_handbook.moc"
