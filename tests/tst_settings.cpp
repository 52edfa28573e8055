// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/settingsstore.h"
#include "live/monitorstate.h"
#include "replay/viewerstate.h"
#include "tests/testsupport.h"

#include <QFile>
#include <QTest>

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void storeRoundTripsText();
    void absentKeysGiveDefaults();
    void storedValuesAreClamped_data();
    void storedValuesAreClamped();
    void truthWordsAndColours_data();
    void truthWordsAndColours();
    void viewerSettings_data();
    void viewerSettings();
};

// filePath lies inside the TempHome. An absent key gives the default passed to read().
void TestSettings::storeRoundTripsText() {
    TempHome home;
    SettingsStore store(QStringLiteral("Wellix"));
    QCOMPARE(store.filePath(), home.iniPath(QStringLiteral("Wellix")));
    QCOMPARE(store.read(QStringLiteral("Port"), QStringLiteral("0")), QStringLiteral("0"));
    QVERIFY(store.write(QStringLiteral("Port"), QStringLiteral("3")));
    // Blanks at both ends and a comma must come back unchanged.
    QVERIFY(store.write(QStringLiteral("Note"), QStringLiteral(" a, b ")));
    SettingsStore again(QStringLiteral("Wellix"));
    QCOMPARE(again.read(QStringLiteral("Port"), QStringLiteral("0")), QStringLiteral("3"));
    QCOMPARE(again.read(QStringLiteral("Note"), QString()), QStringLiteral(" a, b "));

    QFile file(store.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Keys are written under the [Init] section as key=value.
    QVERIFY2(text.contains("[Init]") && text.contains("Port=3"), text.constData());
}

void TestSettings::absentKeysGiveDefaults() {
    TempHome home;
    MonitorState state;
    // Zeroed first, so the values checked below can only come from LoadSettings.
    state.MaxLevel = 0;  // make sure every value is really set by the loader
    state.WarningLevel = 0;
    state.ChartColor = 0;
    LoadSettings(SettingsStore(QStringLiteral("Wellix")), state);
    QCOMPARE(state.PortNumber, qint16(0));
    QCOMPARE(state.BandIndex, qint16(0));
    QCOMPARE(state.ScreenLayout, qint16(0));
    QCOMPARE(state.ChartColor, 255);
    QCOMPARE(state.MaxLevel, qint16(150));
    QCOMPARE(state.Damping, qint16(5));
    QCOMPARE(state.SaveDifference, qint16(10));
    QCOMPARE(state.WarningLevel, qint16(50));
    QCOMPARE(state.BeepOn, false);
    QCOMPARE(state.ShowLevels, false);
}

// key is the INI key and stored its text. value is the field after loading, with a truth value
// read as 0 or 1.
void TestSettings::storedValuesAreClamped_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("value");
    QTest::newRow("Port 12") << "Port"
                             << "12" << 8;
    QTest::newRow("Port -3") << "Port"
                             << "-3" << 0;
    // 6.5 gives 6 and 7.5 gives 8, so halves round to even. 8.4 rounds to 8, the highest port.
    QTest::newRow("Port 6.5") << "Port"
                              << "6.5" << 6;
    QTest::newRow("Port 7.5") << "Port"
                              << "7.5" << 8;
    QTest::newRow("Port 8.4") << "Port"
                              << "8.4" << 8;
    QTest::newRow("Frequenz 1") << "Frequenz"
                                << "1" << 1;
    // Frequenz is 1 only for 1. Both 2 and 0.6 give 0.
    QTest::newRow("Frequenz 2") << "Frequenz"
                                << "2" << 0;
    QTest::newRow("Frequenz 0.6") << "Frequenz"
                                  << "0.6" << 0;
    QTest::newRow("Display 5") << "Display"
                               << "5" << 2;
    QTest::newRow("Dampfung 25") << "Dampfung"
                                 << "25" << 20;
    QTest::newRow("Max 90") << "Max"
                            << "90" << 100;
    QTest::newRow("Max 300") << "Max"
                             << "300" << 250;
    // A number that cannot be read gives the lower bound, 100, not the default 150. For Warnung it
    // gives 0.
    QTest::newRow("Max abc") << "Max"
                             << "abc" << 100;
    QTest::newRow("Differenz 101") << "Differenz"
                                   << "101" << 100;
    QTest::newRow("Warnung 150") << "Warnung"
                                 << "150" << 150;
    QTest::newRow("Warnung 250") << "Warnung"
                                 << "250" << 200;
    QTest::newRow("Warnung abc") << "Warnung"
                                 << "abc" << 0;
    // Blanks inside the number are ignored, so " 7 0" reads as 70.
    QTest::newRow("Warnung 70 blanks") << "Warnung"
                                       << " 7 0" << 70;
}

// Maps an INI key to its field. Unknown keys give -999, which no row expects.
static int valueOf(const MonitorState& s, const QString& key) {
    if (key == u"Port")
        return s.PortNumber;
    if (key == u"Frequenz")
        return s.BandIndex;
    if (key == u"Display")
        return s.ScreenLayout;
    if (key == u"Dampfung")
        return s.Damping;
    if (key == u"Max")
        return s.MaxLevel;
    if (key == u"Differenz")
        return s.SaveDifference;
    if (key == u"Warnung")
        return s.WarningLevel;
    if (key == u"Ton")
        return s.BeepOn;
    if (key == u"Pegel")
        return s.ShowLevels;
    if (key == u"ForeColor")
        return s.ChartColor;
    return -999;
}

void TestSettings::storedValuesAreClamped() {
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(int, value);
    TempHome home;
    // A one-line INI holding only the key under test. Every other field keeps its default.
    home.writeIni(QStringLiteral("Wellix"),
                  "[Init]\n" + key.toUtf8() + '=' + stored.toUtf8() + '\n');
    MonitorState state;
    LoadSettings(SettingsStore(QStringLiteral("Wellix")), state);
    QCOMPARE(valueOf(state, key), value);
}

void TestSettings::truthWordsAndColours_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("value");
    // True, wahr and -1 count as true. Falsch and other words count as false.
    QTest::newRow("Ton True") << "Ton"
                              << "True" << 1;
    QTest::newRow("Ton Wahr") << "Ton"
                              << "wahr" << 1;
    QTest::newRow("Ton -1") << "Ton"
                            << "-1" << 1;
    QTest::newRow("Pegel Falsch") << "Pegel"
                                  << "Falsch" << 0;
    QTest::newRow("Pegel nonsense") << "Pegel"
                                    << "vielleicht" << 0;
    QTest::newRow("ForeColor green") << "ForeColor"
                                     << "65280" << 65280;
    // A colour that is not a number gives the default 255.
    QTest::newRow("ForeColor text") << "ForeColor"
                                    << "blau" << 255;
}

void TestSettings::truthWordsAndColours() {
    // QFETCH reads the current row of whichever _data function ran, and both tables have the same
    // columns, so the body is shared.
    storedValuesAreClamped();
}

void TestSettings::viewerSettings_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QList<int>>(
        "values");  // StepTime, Band, Layout, Max, Warnung, Ton, Pegel, Colour
    QTest::newRow("defaults") << QByteArray() << QList<int>{5, 0, 0, 150, 50, 0, 0, 255};
    // Zeit 0 becomes 1 and 25 becomes 20. 12.5 rounds to even, and text after the number keeps the
    // default 5.
    QTest::newRow("Zeit 0") << QByteArray("Zeit=0") << QList<int>{1, 0, 0, 150, 50, 0, 0, 255};
    QTest::newRow("Zeit 25") << QByteArray("Zeit=25") << QList<int>{20, 0, 0, 150, 50, 0, 0, 255};
    QTest::newRow("Zeit 12.5 rounds to even")
        << QByteArray("Zeit=12.5") << QList<int>{12, 0, 0, 150, 50, 0, 0, 255};
    QTest::newRow("Zeit with trailing text keeps default")
        << QByteArray("Zeit=7x") << QList<int>{5, 0, 0, 150, 50, 0, 0, 255};
    QTest::newRow("Max 90, Warnung 150")
        << QByteArray("Max=90\nWarnung=150") << QList<int>{5, 0, 0, 100, 150, 0, 0, 255};
    // Max and Warnung follow the same rules as in the monitor's settings.
    QTest::newRow("Max 300, Warnung abc")
        << QByteArray("Max=300\nWarnung=abc") << QList<int>{5, 0, 0, 250, 0, 0, 0, 255};
    QTest::newRow("Max abc") << QByteArray("Max=abc") << QList<int>{5, 0, 0, 100, 50, 0, 0, 255};
    // Display 7 becomes 2 and -1 becomes 0.
    QTest::newRow("Display 7") << QByteArray("Display=7")
                               << QList<int>{5, 0, 2, 150, 50, 0, 0, 255};
    QTest::newRow("Display -1") << QByteArray("Display=-1")
                                << QList<int>{5, 0, 0, 150, 50, 0, 0, 255};
    QTest::newRow("Frequenz 2") << QByteArray("Frequenz=2")
                                << QList<int>{5, 0, 0, 150, 50, 0, 0, 255};
    QTest::newRow("Frequenz 1, truths, colour")
        << QByteArray("Frequenz=1\nTon=True\nPegel=-1\nForeColor=16711680")
        << QList<int>{5, 1, 0, 150, 50, 1, 1, 16711680};
}

void TestSettings::viewerSettings() {
    QFETCH(QByteArray, ini);
    QFETCH(QList<int>, values);
    TempHome home;
    // The viewer reads its own file, WellixView, not the monitor's Wellix.
    home.writeIni(QStringLiteral("WellixView"), "[Init]\n" + ini + '\n');
    ViewerState s;
    LoadSettings(SettingsStore(QStringLiteral("WellixView")), s);
    // Compared as one list, so a failure shows all eight values at once.
    QCOMPARE((QList<int>{s.StepTime, s.BandIndex, s.ScreenLayout, s.MaxLevel, s.WarningLevel,
                         s.BeepOn, s.ShowLevels, s.ChartColor}),
             values);
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
