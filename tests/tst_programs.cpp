// SPDX-License-Identifier: GPL-3.0-or-later
// Every program as a user meets it on the command line: its version, its help in German, what
// it says where no display can be opened, and its man page.

#include "tests/testsupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

namespace {

// Result of one run: the exit code, plus the whole of standard output and standard error decoded
// as UTF-8.
struct Ran {
    // Stays -1 when the program timed out or did not exit normally, so a comparison with 0, 1 or 2
    // then fails.
    int status = -1;
    QString out;
    QString err;
};

// Runs a program of the build with this environment (the test's own, less display and
// language, plus `extra`).
Ran Run(const QString& program, const QStringList& args, const QStringList& extra = {}) {
    // Starts from the test's own environment, so variables set by the test process still reach the
    // program.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With display and locale variables gone, each run starts with no display and no language set;
    // a row that needs either adds it through `extra`.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "LC_ALL",
                             "LC_MESSAGES", "LANG"})
        env.remove(QLatin1String(name));
    // Each entry is split at its first '=': "DISPLAY=:59999" sets DISPLAY to ":59999". section(…,
    // 1) takes everything after that '=', so a value that itself holds '=' stays whole.
    for (const QString& pair : extra)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    QProcess process;
    process.setProcessEnvironment(env);
    // The program is started from BinDir() by its full path, not looked up through PATH.
    process.start(BinDir() + QLatin1Char('/') + program, args);
    Ran ran;
    // Waits at most 30 seconds. A program that hangs is killed and reported with status -1 and
    // empty output.
    if (!process.waitForFinished(30000)) {
        process.kill();
        // Gives the killed process up to 5 seconds to end before the QProcess goes out of scope.
        process.waitForFinished(5000);
        return ran;
    }
    // A crash counts as -1 rather than whatever exitCode() holds, so it can never pass as status
    // 0.
    ran.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.out = QString::fromUtf8(process.readAllStandardOutput());
    ran.err = QString::fromUtf8(process.readAllStandardError());
    return ran;
}

// Rows built from this list test every program alike; wrongUsage and noDisplay use shorter lists
// for cases that only some programs meet.
const QStringList kPrograms = {QStringLiteral("Wellix"), QStringLiteral("WellixView"),
                               QStringLiteral("wellix-report"), QStringLiteral("wellix-sim")};

}  // namespace

class TestPrograms : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void wrongUsage_data();
    void wrongUsage();
    void noDisplay_data();
    void noDisplay();
    void manPage_data();
    void manPage();
};

void TestPrograms::commandLine_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QString>("out");
    for (const QString& program : kPrograms) {
        // WELLIX_VERSION is joined to the literal at compile time. The trailing newline marks this
        // row for an exact comparison in commandLine.
        const QString version = program + QStringLiteral(" " WELLIX_VERSION "\n");
        QTest::addRow("%s -v", qPrintable(program))
            << program << QStringList{"-v"} << QStringList() << version;
        QTest::addRow("%s --version", qPrintable(program))
            << program << QStringList{"--version"} << QStringList() << version;
        // Qt's own headings in German, whether the language is German or not set.
        QTest::addRow("%s --help, language unset", qPrintable(program))
            << program << QStringList{"--help"} << QStringList() << QStringLiteral("Optionen:");
        // LANG alone selects German here, since Run removed LANGUAGE and the LC_ variables that
        // would override it.
        QTest::addRow("%s --help, German", qPrintable(program))
            << program << QStringList{"--help"} << QStringList{"LANG=de_DE.UTF-8"}
            << QStringLiteral("Aufruf: ");
    }
}

void TestPrograms::commandLine() {
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(QStringList, env);
    QFETCH(QString, out);
    const Ran ran = Run(program, args, env);
    QCOMPARE(ran.status, 0);
    // A trailing newline in the expected text asks for exact equality, as in the version rows;
    // other rows only need the text somewhere in the output.
    if (out.endsWith(QLatin1Char('\n')))
        QCOMPARE(ran.out, out);
    else
        QVERIFY2(ran.out.contains(out), qPrintable(ran.out));
    // For help, Qt's English headings must be absent and one of two German wordings of the version
    // option present, so the help is German as a whole, not just its headings.
    if (args.contains(QStringLiteral("--help"))) {
        QVERIFY2(!ran.out.contains(QStringLiteral("Usage:")) &&
                     !ran.out.contains(QStringLiteral("Options:")),
                 qPrintable(ran.out));
        QVERIFY2(ran.out.contains(QStringLiteral("Version zeigen")) ||
                     ran.out.contains(QStringLiteral("Versionsinformation")),
                 qPrintable(ran.out));
    }
}

void TestPrograms::wrongUsage_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said");
    for (const QString& program : kPrograms) {
        // Every program must reject an unknown option, and its first error line must name the
        // option.
        QTest::addRow("%s --nosuch", qPrintable(program))
            << program << QStringList{"--nosuch"} << QStringLiteral("nosuch");
    }
    // Those that take no file name.
    for (const QString& program : {QStringLiteral("Wellix"), QStringLiteral("wellix-sim")}) {
        // Only these two get a stray positional argument, since the other programs take a file
        // name there.
        QTest::addRow("%s extra", qPrintable(program))
            << program << QStringList{"extra"} << QStringLiteral("unbekanntes Argument: extra");
    }
}

// A command line the program cannot take: what is wrong, and where help is, status 2.
void TestPrograms::wrongUsage() {
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    TempHome home;
    const Ran ran = Run(program, args);
    // Status 2 separates wrong usage from 1 (no display) and 0 (success).
    QCOMPARE(ran.status, 2);
    // trimmed() drops the final newline, so two printed lines split into exactly two entries.
    const QStringList lines = ran.err.trimmed().split(u'\n');
    QVERIFY2(lines.size() == 2 && lines[0].contains(said), qPrintable(ran.err));
    const QString path = BinDir() + u'/' + program;
    // The help hint names the program by the same full path that Run started it with, e.g. "Hilfe:
    // <BinDir>/Wellix --help".
    QCOMPARE(lines[1], QStringLiteral("Hilfe: ") + path + QStringLiteral(" --help"));
}

void TestPrograms::noDisplay_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QString>("said");
    for (const QString& program : {QStringLiteral("Wellix"), QStringLiteral("WellixView")}) {
        // Wellix must point to its --headless option; WellixView only has to say that it needs a
        // window.
        const QString said = program == u"Wellix"
                                 ? QStringLiteral("Wellix --headless")
                                 : QStringLiteral("WellixView braucht ein Fenster");
        QTest::addRow("%s without DISPLAY", qPrintable(program))
            << program << QStringList() << said;
        // A display number nobody serves: here the connection fails rather than DISPLAY being
        // absent, and the program must end the same way.
        QTest::addRow("%s with a display nobody serves", qPrintable(program))
            << program << QStringList{"DISPLAY=:59999"} << said;
    }
}

// No display: one German line and status 1, not Qt's abort.
void TestPrograms::noDisplay() {
    QFETCH(QString, program);
    QFETCH(QStringList, env);
    QFETCH(QString, said);
    TempHome home;
    const Ran ran = Run(program, {}, env);
    QCOMPARE(ran.status, 1);
    QVERIFY2(
        ran.err.contains(QStringLiteral("kein Bildschirm erreichbar")) && ran.err.contains(said),
        qPrintable(ran.err));
    // Zero newlines in the trimmed error text means exactly one line, so no other message comes
    // with it.
    QCOMPARE(ran.err.trimmed().count(QLatin1Char('\n')), 0);
}

void TestPrograms::manPage_data() {
    QTest::addColumn<QString>("program");
    for (const QString& program : kPrograms)
        QTest::newRow(qPrintable(program)) << program;
}

// Each man page, as man shows it, has the sections a user looks for, English with the
// programs' German texts quoted.
void TestPrograms::manPage() {
    QFETCH(QString, program);
    // groff with the man macros and UTF-8 output renders the page as man shows it. -ww turns on
    // all warnings, which must then be empty.
    QProcess groff;
    groff.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    groff.start(QStringLiteral("groff"),
                {QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral("-ww"),
                 QStringLiteral(WELLIX_MAN_DIR "/") + program + QStringLiteral(".1")});
    QVERIFY(groff.waitForFinished(30000));
    QCOMPARE(groff.exitCode(), 0);
    // Terminal output marks bold and underline as character, backspace, character. Removing every
    // character that is followed by a backspace leaves plain text, so "N\bN" becomes "N".
    const QString page = QString::fromUtf8(groff.readAllStandardOutput())
                             .remove(QRegularExpression(QStringLiteral(".\b")));
    const QString warnings = QString::fromUtf8(groff.readAllStandardError());
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    // Each heading must stand alone on its line, with a newline before and after, as a section
    // heading does in the rendered page.
    for (const char* section :
         {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "EXIT STATUS", "EXAMPLES"})
        QVERIFY2(
            page.contains(QStringLiteral("\n") + QLatin1String(section) + QStringLiteral("\n")),
            qPrintable(QStringLiteral("%1: no %2").arg(program, QLatin1String(section))));
    // groff may render the hyphens of --version as U+2010 hyphens, so either form counts.
    QVERIFY(page.contains(QStringLiteral("--version")) ||
            page.contains(QStringLiteral("‐‐version")));
    QVERIFY(page.contains(QStringLiteral(WELLIX_VERSION)));
}

// Runs without a GUI application object, since the tests only start other processes.
QTEST_GUILESS_MAIN(TestPrograms)
#include "tst_programs.moc"
