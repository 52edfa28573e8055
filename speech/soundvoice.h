// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "speech/announcer.h"
#include "speech/announcesettings.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>

// The system's voice: Debian's espeak-ng synthesizes each text, PulseAudio's API plays it
// (PipeWire serves that API too), on a thread of its own, so that the station's event loop goes
// on while it speaks; where no sound server runs, ALSA's default device plays it. A missing or
// failing sound server is told by failed(), each time a text
// could not be said; the next text tries again.
class SoundVoice : public QObject, public Voice {
    Q_OBJECT
public:
    // A text beyond this many waiting is dropped: a voice that cannot keep up falls no further
    // behind.
    static constexpr int kMaxWaiting = 8;

    explicit SoundVoice(VoiceSettings settings, QObject* parent = nullptr);
    // Ends after the text being said; those still waiting are not said.
    ~SoundVoice() override;

    void say(const QString& text) override;

signals:
    void failed(const QString& reason);
    void spoke();

private:
    class Worker;
    QThread thread_;
    Worker* worker_;
    std::atomic<int> waiting_{0};
    std::atomic<bool> ending_{false};
};
