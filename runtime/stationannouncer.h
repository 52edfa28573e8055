// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "speech/announcer.h"
#include "speech/announcesettings.h"
#include "speech/soundvoice.h"

#include <QObject>
#include <QTime>
#include <QTimer>

#include <vector>

class LiveBandServer;
class MonitorRuntime;

// The alarms that stand at the station now, in the words it says them: a transmitter nobody
// claimed, a checked transmitter on another pilot's channel, a channel claimed at two flight
// lines, a receiver lost.
std::vector<Announcement> StandingAnnouncements(MonitorRuntime& runtime);
// The pages: the alarms' words (a phone may speak them itself), whether the station speaks
// and whether the warden silenced it and until when; the warden's silence from his phone.
void WireAnnouncements(MonitorRuntime& runtime, LiveBandServer& web);

// The station's spoken alarms ([Ansage] An=ja or --announce): twice a second it gathers the
// alarms that stand (a transmitter nobody claimed, a checked transmitter on another pilot's
// channel, a channel claimed at two flight lines, a receiver lost) and hands them to the
// announcer, which says them through the system's voice; what is said goes to the event list.
class StationAnnouncer : public QObject {
    Q_OBJECT
public:
    static constexpr int kLookMs = 500;

    StationAnnouncer(MonitorRuntime& runtime, const AnnounceSettings& settings);
    ~StationAnnouncer() override;

    // The warden (from his phone or the laptop's board window): silent for ten minutes, or on
    // again at once.
    void silence(const QString& by);
    void endSilence(const QString& by);
    bool silenced() const { return announcer_.silenced(); }
    QTime silencedUntil() const { return announcer_.silencedUntil(); }
    const Announcer& announcer() const { return announcer_; }

signals:
    // Silenced or on again (the pages show it).
    void changed();

private:
    void look();
    void log(const QString& line);

    MonitorRuntime& runtime_;
    SoundVoice voice_;
    Announcer announcer_;
    QTimer look_;
};
