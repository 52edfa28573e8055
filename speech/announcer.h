// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "speech/announcementtexts.h"

#include <QString>
#include <QTime>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class Clock;

// Whatever speaks a text aloud (the synthesizer into the sound server; tests list the texts).
class Voice {
public:
    virtual ~Voice() = default;
    // Says the text after those said before it; never blocks the caller.
    virtual void say(const QString& text) = 0;
};

// When the station says which alarm: each alarm once when it comes and again every
// `repeatSeconds` while it stands (0: once only), never after it ended (its pilot claimed the
// channel, the transmitter went off); nothing while all is calm. The warden silences it for a
// while. Each announcement goes to the log as it is said. Plain logic: the alarms standing, the
// clock and the voice come from outside.
class Announcer {
public:
    using Log = std::function<void(const QString& line)>;
    static constexpr int kDefaultRepeatSeconds = 30;
    static constexpr int kSilenceMinutes = 10;

    Announcer(Voice& voice, const Clock& clock, Log log, int repeatSeconds = kDefaultRepeatSeconds);

    // The alarms standing now: a new one is said at once, one said `repeatSeconds` ago again,
    // one no longer standing is forgotten (when it comes back it is new).
    void update(const std::vector<Announcement>& standing);

    // The warden: nothing is said for `minutes` (again: from now on); what stands when the
    // silence ends is said then. `by` names who asked, for the log.
    void silence(const QString& by, int minutes = kSilenceMinutes);
    // The warden ends the silence early.
    void endSilence(const QString& by);
    bool silenced() const;
    // The time of day the silence ends (invalid when there is none).
    QTime silencedUntil() const;

    // The voice could not speak (no sound server, it failed): said in the log once, until the
    // voice speaks again.
    void voiceFailed(const QString& reason);
    void voiceWorks();

    int repeatSeconds() const { return repeatSeconds_; }
    // What was said, in order (for the pages' list and tests): at most kSaidKept.
    static constexpr size_t kSaidKept = 20;
    const std::vector<QString>& said() const { return said_; }

private:
    Voice& voice_;
    const Clock& clock_;
    Log log_;
    int repeatSeconds_;
    // Standing alarms by key: when each was last said (none: not yet).
    std::map<QString, std::optional<double>> lastSaid_;
    std::optional<double> silenceEnds_;  // monotonic seconds
    QTime silenceEndsAt_;
    bool failureSaid_ = false;
    std::vector<QString> said_;
};
