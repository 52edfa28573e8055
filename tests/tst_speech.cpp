// SPDX-License-Identifier: GPL-3.0-or-later
// Spoken alarms' logic: the German number words, the alarms' sentences, when the announcer says
// each alarm (once, again while it stands, never after it ended, not while silenced), and the
// [Ansage] settings read from a real INI file.

#include "common/chartstate.h"
#include "common/settingsstore.h"
#include "speech/announcementtexts.h"
#include "speech/announcer.h"
#include "speech/announcesettings.h"
#include "speech/numberwords.h"
#include "tests/testsupport.h"

#include <QTest>

#include <map>

namespace {

// Every number of the channel plans as a German speaker says it, written by hand.
const std::map<int, const char*> kWords = {
    {50, "fünfzig"},
    {51, "einundfünfzig"},
    {52, "zweiundfünfzig"},
    {53, "dreiundfünfzig"},
    {54, "vierundfünfzig"},
    {55, "fünfundfünfzig"},
    {56, "sechsundfünfzig"},
    {57, "siebenundfünfzig"},
    {58, "achtundfünfzig"},
    {59, "neunundfünfzig"},
    {60, "sechzig"},
    {61, "einundsechzig"},
    {62, "zweiundsechzig"},
    {63, "dreiundsechzig"},
    {64, "vierundsechzig"},
    {65, "fünfundsechzig"},
    {66, "sechsundsechzig"},
    {67, "siebenundsechzig"},
    {68, "achtundsechzig"},
    {69, "neunundsechzig"},
    {70, "siebzig"},
    {71, "einundsiebzig"},
    {72, "zweiundsiebzig"},
    {73, "dreiundsiebzig"},
    {74, "vierundsiebzig"},
    {75, "fünfundsiebzig"},
    {76, "sechsundsiebzig"},
    {77, "siebenundsiebzig"},
    {78, "achtundsiebzig"},
    {79, "neunundsiebzig"},
    {80, "achtzig"},
    {81, "einundachtzig"},
    {82, "zweiundachtzig"},
    {83, "dreiundachtzig"},
    {84, "vierundachtzig"},
    {85, "fünfundachtzig"},
    {86, "sechsundachtzig"},
    {87, "siebenundachtzig"},
    {88, "achtundachtzig"},
    {89, "neunundachtzig"},
    {90, "neunzig"},
    {91, "einundneunzig"},
    {92, "zweiundneunzig"},
    {182, "hundertzweiundachtzig"},
    {183, "hundertdreiundachtzig"},
    {184, "hundertvierundachtzig"},
    {185, "hundertfünfundachtzig"},
    {186, "hundertsechsundachtzig"},
    {187, "hundertsiebenundachtzig"},
    {188, "hundertachtundachtzig"},
    {189, "hundertneunundachtzig"},
    {190, "hundertneunzig"},
    {191, "hunderteinundneunzig"},
    {400, "vierhundert"},
    {401, "vierhunderteins"},
    {402, "vierhundertzwei"},
    {403, "vierhundertdrei"},
    {404, "vierhundertvier"},
    {405, "vierhundertfünf"},
    {406, "vierhundertsechs"},
    {407, "vierhundertsieben"},
    {408, "vierhundertacht"},
    {409, "vierhundertneun"},
    {410, "vierhundertzehn"},
    {411, "vierhundertelf"},
    {412, "vierhundertzwölf"},
    {413, "vierhundertdreizehn"},
    {414, "vierhundertvierzehn"},
    {415, "vierhundertfünfzehn"},
    {416, "vierhundertsechzehn"},
    {417, "vierhundertsiebzehn"},
    {418, "vierhundertachtzehn"},
    {419, "vierhundertneunzehn"},
    {420, "vierhundertzwanzig"},
};

// A voice that lists what it was asked to say.
class ListVoice : public Voice {
public:
    // Appends each text in the order it was asked for, so the tests can count how often the
    // announcer spoke and compare the exact sentences.
    void say(const QString& text) override { texts << text; }
    QStringList texts;
};

// An announcer on a clock the test moves, its log kept.
struct Station {
    // Station::at sets both of its fields, the running seconds and the wall time, so the announcer
    // always sees the two clocks agree.
    FakeClock clock;
    ListVoice voice;
    // Gets every line the announcer logs through the lambda passed in the constructor.
    QStringList log;
    // Declared after voice, clock and log: members are built in declaration order, so all three
    // exist before the announcer is built from them, and they are destroyed after it.
    Announcer announcer;
    // repeat is handed on to the announcer. schedule passes 10, 30 or 0 here, and the other tests
    // keep the default.
    explicit Station(int repeat = Announcer::kDefaultRepeatSeconds)
        : announcer(
              voice, clock, [this](const QString& line) { log << line; }, repeat) {}
    // Seconds from the start (12:34:56 by the clock).
    void at(int seconds, const std::vector<Announcement>& standing) {
        // The 1000 s offset keeps the running seconds positive even for the calm look at -5 s,
        // which gives 995.0.
        clock.seconds = 1000.0 + seconds;
        // Wall time follows the same offset. For example, at(600) gives 12:44:56, which the
        // silence test reads back.
        clock.time = QTime(12, 34, 56).addSecs(seconds);
        // standing lists every alarm that holds at this moment. An alarm missing from the list
        // counts as ended.
        announcer.update(standing);
    }
};

}  // namespace

// Lets Announcement be a QTest data column and a QFETCH target in alarmTexts.
Q_DECLARE_METATYPE(Announcement)

class TestSpeech : public QObject {
    Q_OBJECT
private slots:
    // Each *_data slot fills a table, and QtTest runs the slot of the same name once per row.
    void numberWords_data();
    void numberWords();
    void largerNumbers_data();
    void largerNumbers();
    void alarmTexts_data();
    void alarmTexts();
    void schedule_data();
    void schedule();
    void endedAlarmIsNeverSaidAgain();
    void wardenSilencesTenMinutes();
    void missingVoiceSaidOnce();
    void settings_data();
    void settings();
};

void TestSpeech::numberWords_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("words");
    // The channel numbers of both bands: 35 MHz 61-85 and 182-191, 40 MHz 50-92 and 400-420.
    for (const auto& [first, last] : {std::pair{61, 85}, {182, 191}, {50, 92}, {400, 420}}) {
        // 61–85 lies inside 50–92, so those numbers appear twice. The "first-last" prefix keeps
        // the row names apart. kWords.at throws for a number that is not in the table, so every
        // number in these ranges must be listed there.
        for (int n = first; n <= last; ++n)
            QTest::addRow("%d-%d: %d", first, last, n) << n << QString::fromUtf8(kWords.at(n));
    }
}

void TestSpeech::numberWords() {
    QFETCH(int, number);
    QFETCH(QString, words);
    // Checked against the handwritten words, not against a second number-to-words routine.
    QCOMPARE(NumberWords::German(number), words);
}

void TestSpeech::largerNumbers_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("words");
    // Numbers outside the channel plans: zero, a lone one ("eins"), the shortened teens, and
    // hundreds and thousands spoken without a leading "ein".
    QTest::newRow("0") << 0 << QStringLiteral("null");
    QTest::newRow("1") << 1 << QStringLiteral("eins");
    QTest::newRow("16") << 16 << QStringLiteral("sechzehn");
    QTest::newRow("17") << 17 << QStringLiteral("siebzehn");
    QTest::newRow("100") << 100 << QStringLiteral("hundert");
    QTest::newRow("1000") << 1000 << QStringLiteral("tausend");
    // A trailing one is "eins", while 101000 below has "ein" before "tausend".
    QTest::newRow("1001") << 1001 << QStringLiteral("tausendeins");
    QTest::newRow("2026") << 2026 << QStringLiteral("zweitausendsechsundzwanzig");
    QTest::newRow("101000") << 101000 << QStringLiteral("hunderteintausend");
    // A negative number is not put into words; its digits come back as they are.
    QTest::newRow("-3") << -3 << QStringLiteral("-3");
}

void TestSpeech::largerNumbers() {
    QFETCH(int, number);
    QFETCH(QString, words);
    QCOMPARE(NumberWords::German(number), words);
}

// Every Announcement carries two texts. The spoken one opens with "Achtung!", says band and
// numbers in words and ends as a sentence. The logged one keeps digits and "MHz" and drops the
// "Achtung!".
void TestSpeech::alarmTexts_data() {
    QTest::addColumn<Announcement>("announcement");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<QString>("logged");
    // Band::Mhz35 with 63 becomes "Fünfunddreißig Megahertz, Kanal dreiundsechzig" when spoken and
    // "35 MHz Kanal 63" when logged.
    QTest::newRow("unclaimed 35")
        << AnnouncementTexts::Unclaimed(Band::Mhz35, 63)
        << QStringLiteral(
               "Achtung! Fünfunddreißig Megahertz, Kanal dreiundsechzig sendet ohne "
               "Anmeldung.")
        << QStringLiteral("35 MHz Kanal 63 sendet ohne Anmeldung");
    // A channel from the upper 35 MHz range, spoken with "hundert" in front.
    QTest::newRow("unclaimed 35 B")
        << AnnouncementTexts::Unclaimed(Band::Mhz35, 183)
        << QStringLiteral(
               "Achtung! Fünfunddreißig Megahertz, Kanal hundertdreiundachtzig sendet "
               "ohne Anmeldung.")
        << QStringLiteral("35 MHz Kanal 183 sendet ohne Anmeldung");
    QTest::newRow("unclaimed 41")
        << AnnouncementTexts::Unclaimed(Band::Mhz40, 411)
        << QStringLiteral(
               "Achtung! Vierzig Megahertz, Kanal vierhundertelf sendet ohne "
               "Anmeldung.")
        << QStringLiteral("40 MHz Kanal 411 sendet ohne Anmeldung");
    // The first name is the owner of the transmitter, the second the pilot the channel is held
    // for. Both names are taken into both texts unchanged.
    QTest::newRow("wrong crystal")
        << AnnouncementTexts::SenderOnHeld(Band::Mhz35, 63, QStringLiteral("Peter"),
                                           QStringLiteral("Anna"))
        << QStringLiteral(
               "Achtung! Fünfunddreißig Megahertz, Kanal dreiundsechzig: Sender von "
               "Peter auf dem Kanal von Anna!")
        << QStringLiteral("35 MHz Kanal 63: Sender von Peter auf dem Kanal von Anna!");
    // The logged text leaves out the "ist" of the spoken one.
    QTest::newRow("double claim")
        << AnnouncementTexts::DoubleClaim(Band::Mhz40, 55)
        << QStringLiteral(
               "Achtung! Vierzig Megahertz, Kanal fünfundfünfzig ist doppelt "
               "angemeldet.")
        << QStringLiteral("40 MHz Kanal 55 doppelt angemeldet");
    // The digit inside the receiver's name is spoken as a word, "zwei", while the logged text
    // keeps "Empfänger 2".
    QTest::newRow("receiver lost") << AnnouncementTexts::ReceiverLost(QStringLiteral("Empfänger 2"))
                                   << QStringLiteral("Achtung! Empfänger zwei: Empfang verloren.")
                                   << QStringLiteral("Empfänger 2: Empfang verloren");
}

void TestSpeech::alarmTexts() {
    QFETCH(Announcement, announcement);
    QFETCH(QString, spoken);
    QFETCH(QString, logged);
    // Both texts are fixed when the Announcement is made, before any announcer sees it.
    QCOMPARE(announcement.spoken, spoken);
    QCOMPARE(announcement.logged, logged);
}

// One alarm standing from second 0 on: how many times it has been said at each moment.
void TestSpeech::schedule_data() {
    QTest::addColumn<int>("repeat");
    QTest::addColumn<QList<int>>("seconds");
    QTest::addColumn<QList<int>>("saidSoFar");
    // With repeat 30: said at 0 (count 1), nothing more at 1 or 29, again at 30 (2), still 2 at 45
    // and 59, 3 at 60, and 4 at 95 once 90 has passed.
    QTest::newRow("every 30 s") << 30 << QList<int>{0, 1, 29, 30, 45, 59, 60, 95}
                                << QList<int>{1, 1, 1, 2, 2, 2, 3, 4};
    QTest::newRow("every 10 s") << 10 << QList<int>{0, 5, 10, 19, 20} << QList<int>{1, 1, 2, 2, 3};
    // Repeat 0 means the alarm is said only once, however long it stands.
    QTest::newRow("once only") << 0 << QList<int>{0, 30, 600, 3600} << QList<int>{1, 1, 1, 1};
}

void TestSpeech::schedule() {
    QFETCH(int, repeat);
    QFETCH(QList<int>, seconds);
    QFETCH(QList<int>, saidSoFar);
    Station station(repeat);
    // A first look with nothing standing, five seconds before the alarm starts.
    station.at(-5, {});
    QVERIFY2(station.voice.texts.isEmpty(), "nothing is said while all is calm");
    const Announcement alarm = AnnouncementTexts::Unclaimed(Band::Mhz35, 63);
    // seconds and saidSoFar are read by the same index, so the two lists of a row must be equally
    // long.
    for (qsizetype i = 0; i < seconds.size(); ++i) {
        station.at(seconds[i], {alarm});
        QCOMPARE(station.voice.texts.size(), saidSoFar[i]);
    }
    // Every utterance is the same standing alarm, so the last one must be its spoken text.
    QCOMPARE(station.voice.texts.last(), alarm.spoken);
    // Each utterance is logged as "Ansage: " followed by the logged text.
    QCOMPARE(station.log.last(), QStringLiteral("Ansage: 35 MHz Kanal 63 sendet ohne Anmeldung"));
    // One log line per utterance. The calm look at -5 s logged nothing either.
    QCOMPARE(station.log.size(), station.voice.texts.size());
}

void TestSpeech::endedAlarmIsNeverSaidAgain() {
    Station station;
    const Announcement first = AnnouncementTexts::Unclaimed(Band::Mhz35, 63);
    const Announcement second = AnnouncementTexts::Unclaimed(Band::Mhz40, 411);
    // Default repeat interval.
    station.at(0, {first});
    // second starts at 5 s and is said at once, while first, said at 0 s, is not said again so
    // soon.
    station.at(5, {first, second});
    QCOMPARE(station.voice.texts, (QStringList{first.spoken, second.spoken}));
    // The pilot claims 63: it ends, the other stands and is said again in its own time.
    station.at(6, {second});
    // second is said again by 40 s, going by its own start at 5 s.
    station.at(40, {second});
    // With nothing standing, nothing is said, however much time passes.
    station.at(100, {});
    station.at(200, {});
    QCOMPARE(station.voice.texts, (QStringList{first.spoken, second.spoken, second.spoken}));
    // A transmitter switched on again later is a new alarm, said at once.
    station.at(201, {first});
    QCOMPARE(station.voice.texts.size(), 4);
    QCOMPARE(station.voice.texts.last(), first.spoken);
}

void TestSpeech::wardenSilencesTenMinutes() {
    Station station;
    const Announcement alarm = AnnouncementTexts::Unclaimed(Band::Mhz35, 63);
    station.at(0, {alarm});
    // The name given is put in parentheses in the log line.
    station.announcer.silence(QStringLiteral("Flugleiter"));
    QVERIFY(station.announcer.silenced());
    // Silence lasts 600 s from now: 12:34:56 plus 600 s is 12:44:56, and the log shows it as
    // "12:44".
    QCOMPARE(station.announcer.silencedUntil(), station.clock.time.addSecs(600));
    QCOMPARE(station.log.last(), QStringLiteral("Ansage stumm bis %1 (Flugleiter)")
                                     .arg(station.clock.time.addSecs(600).toString(u"HH:mm")));
    const Announcement other = AnnouncementTexts::DoubleClaim(Band::Mhz35, 70);
    // Looks every 30 s from 30 to 570, with the old alarm repeating and a new one added. While
    // silenced neither is said, so the count stays at the one utterance from 0 s.
    for (int s = 30; s < 600; s += 30)
        station.at(s, {alarm, other});
    QCOMPARE(station.voice.texts.size(), 1);
    // Ten minutes on, both are said again.
    station.at(600, {alarm, other});
    QVERIFY(!station.announcer.silenced());
    // Both are said at this one look, in the order they stand in the list.
    QCOMPARE(station.voice.texts, (QStringList{alarm.spoken, alarm.spoken, other.spoken}));
    // Silence that runs out by time is logged without a name.
    QVERIFY(station.log.contains(QStringLiteral("Ansage wieder an")));
    // Silenced and ended early by the warden: said at the next look.
    station.announcer.silence(QStringLiteral("Laptop"));
    // Still silenced at 631 s, so the standing alarm is not said.
    station.at(631, {alarm});
    QCOMPARE(station.voice.texts.size(), 3);
    station.announcer.endSilence(QStringLiteral("Laptop"));
    QCOMPARE(station.log.last(), QStringLiteral("Ansage wieder an (Laptop)"));
    // Once the silence is ended by hand, the next look says the standing alarm.
    station.at(632, {alarm});
    QCOMPARE(station.voice.texts.size(), 4);
}

void TestSpeech::missingVoiceSaidOnce() {
    Station station;
    // The same failure three times leads to one log line only.
    for (int i = 0; i < 3; ++i)
        station.announcer.voiceFailed(QStringLiteral("kein Tonserver (Connection refused)"));
    QCOMPARE(station.log,
             QStringList{QStringLiteral("Ansage nicht möglich: kein Tonserver (Connection "
                                        "refused); die Station läuft weiter")});
    // Two reports that the voice works add one line: only the change back is logged.
    station.announcer.voiceWorks();
    station.announcer.voiceWorks();
    QCOMPARE(station.log.size(), 2);
    // A failure after a recovery is a change again, so it is logged.
    station.announcer.voiceFailed(QStringLiteral("Tonserver versagt"));
    QCOMPARE(station.log.size(), 3);
}

void TestSpeech::settings_data() {
    // asked is the command-line request to announce. When true it switches announcements on
    // whatever An says, as the "--announce" and "An=Nein, asked" rows show.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("voice");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<int>("errors");
    // Without any [Ansage] section: voice "de", speed 150, volume 100, repeat 30 s, and off unless
    // asked.
    QTest::newRow("none") << QByteArray() << false << false << QStringLiteral("de") << 150 << 100
                          << 30 << 0;
    QTest::newRow("--announce") << QByteArray() << true << true << QStringLiteral("de") << 150
                                << 100 << 30 << 0;
    // Yes is accepted as "ja", "True" and "1" across the rows, and "Nein" as no.
    QTest::newRow("An=ja") << QByteArray("[Ansage]\nAn=ja\n") << false << true
                           << QStringLiteral("de") << 150 << 100 << 30 << 0;
    QTest::newRow("An=nein, asked")
        << QByteArray("[Ansage]\nAn=Nein\n") << true << true << "de" << 150 << 100 << 30 << 0;
    QTest::newRow("all set") << QByteArray(
                                    "[Ansage]\nAn=True\nStimme=de+f3\nTempo=170\n"
                                    "Lautstaerke=150\nWiederholen=45\n")
                             << false << true << QStringLiteral("de+f3") << 170 << 150 << 45 << 0;
    // Out-of-range numbers are clamped, not counted as faults: speed 9000 becomes 450, volume -4
    // becomes 0, and repeat 3 becomes 10.
    QTest::newRow("clamped") << QByteArray(
                                    "[Ansage]\nAn=1\nTempo=9000\nLautstaerke=-4\n"
                                    "Wiederholen=3\n")
                             << false << true << QStringLiteral("de") << 450 << 0 << 10 << 0;
    // Repeat 0 passes the clamping and stays 0, meaning said once only.
    QTest::newRow("once only") << QByteArray("[Ansage]\nAn=ja\nWiederholen=0\n") << false << true
                               << QStringLiteral("de") << 150 << 100 << 0 << 0;
    // Three unusable values give three errors, and each setting falls back to its default.
    // "vielleicht" leaves announcements off.
    QTest::newRow("faults") << QByteArray(
                                   "[Ansage]\nAn=vielleicht\nStimme=../../etc/x\n"
                                   "Tempo=schnell\n")
                            << false << false << QStringLiteral("de") << 150 << 100 << 30 << 3;
}

void TestSpeech::settings() {
    QFETCH(QByteArray, ini);
    QFETCH(bool, asked);
    QFETCH(bool, on);
    QFETCH(QString, voice);
    QFETCH(int, speed);
    QFETCH(int, volume);
    QFETCH(int, repeat);
    QFETCH(int, errors);
    TempHome home;
    // An empty QByteArray writes an INI without any [Ansage] section, which gives the "none" and
    // "--announce" rows.
    home.writeIni(QStringLiteral("Wellix"), ini);
    const AnnounceSettings s = ReadAnnounceSettings(SettingsStore(QStringLiteral("Wellix")), asked);
    QCOMPARE(s.on, on);
    QCOMPARE(s.voice.voice, voice);
    QCOMPARE(s.voice.speed, speed);
    QCOMPARE(s.voice.volume, volume);
    QCOMPARE(s.repeatSeconds, repeat);
    // On failure, the message shows all errors joined by '|'.
    QVERIFY2(s.errors.size() == errors, qPrintable(s.errors.join(u'|')));
}

// Only the core application is built; nothing here needs widgets.
QTEST_GUILESS_MAIN(TestSpeech)
#include "tst_speech.moc"
