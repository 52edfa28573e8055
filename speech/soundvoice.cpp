// SPDX-License-Identifier: GPL-3.0-or-later
#include "speech/soundvoice.h"

#include <QByteArray>
#include <QRegularExpression>

#include <alsa/asoundlib.h>
#include <espeak-ng/speak_lib.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <vector>

namespace {

// espeak-ng hands its samples here, a piece at a time; the text's own buffer comes back as the
// event's user data.
int TakeSamples(short* samples, int count, espeak_EVENT* events) {
    if (samples && count > 0 && events && events->user_data)
        static_cast<std::vector<short>*>(events->user_data)
            ->insert(static_cast<std::vector<short>*>(events->user_data)->end(), samples,
                     samples + count);
    return 0;  // go on
}

// ALSA's library would print its own complaints on standard error; the voice says why itself.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// Where no sound server runs (a board without one): the samples straight to ALSA's default
// device. The reason it failed, or empty.
QString PlayWithAlsa(const std::vector<short>& samples, int rate) {
    snd_lib_error_set_handler(QuietAlsa);
    snd_pcm_t* pcm = nullptr;
    int error = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0);
    if (error < 0)
        return QString::fromUtf8(snd_strerror(error));
    error = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                               unsigned(rate), 1, 500000);
    for (size_t done = 0; error >= 0 && done < samples.size();) {
        snd_pcm_sframes_t written =
            snd_pcm_writei(pcm, samples.data() + done, samples.size() - done);
        if (written < 0)
            written = snd_pcm_recover(pcm, int(written), 1);  // an underrun: on again
        if (written < 0)
            error = int(written);
        else
            done += size_t(written);
    }
    if (error >= 0)
        snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    return error < 0 ? QString::fromUtf8(snd_strerror(error)) : QString();
}

}  // namespace

// Lives on the voice's thread: synthesizes and plays one text after the other.
class SoundVoice::Worker : public QObject {
public:
    explicit Worker(VoiceSettings settings) : settings_(std::move(settings)) {}
    ~Worker() override {
        if (rate_ > 0)
            espeak_Terminate();
    }

    // The reason a text could not be said, or empty when it was.
    QString speak(const QString& text) {
        if (!ready())
            return why_;
        std::vector<short> samples;
        const QByteArray utf8 = text.toUtf8();
        const espeak_ERROR synth =
            espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                         espeakCHARS_UTF8, nullptr, &samples);
        if (synth != EE_OK || samples.empty())
            return QStringLiteral("espeak-ng spricht den Text nicht");
        const pa_sample_spec spec{PA_SAMPLE_S16NE, uint32_t(rate_), 1};
        int error = 0;
        pa_simple* stream = pa_simple_new(nullptr, "Wellix", PA_STREAM_PLAYBACK, nullptr, "Ansage",
                                          &spec, nullptr, nullptr, &error);
        if (!stream) {
            const QString alsa = PlayWithAlsa(samples, rate_);
            if (alsa.isEmpty())
                return alsa;
            return QStringLiteral("kein Tonserver (%1), ALSA: %2")
                .arg(QString::fromUtf8(pa_strerror(error)), alsa);
        }
        QString why;
        if (pa_simple_write(stream, samples.data(), samples.size() * sizeof(short), &error) < 0 ||
            pa_simple_drain(stream, &error) < 0)
            why =
                QStringLiteral("Tonserver versagt (%1)").arg(QString::fromUtf8(pa_strerror(error)));
        pa_simple_free(stream);
        return why;
    }

private:
    // The synthesizer started once, with the voice, speed and volume asked for.
    bool ready() {
        if (rate_ > 0)
            return true;
        if (!why_.isEmpty())
            return false;
        rate_ = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
        if (rate_ <= 0) {
            why_ = QStringLiteral("espeak-ng startet nicht (Daten von espeak-ng-data fehlen?)");
            return false;
        }
        espeak_SetSynthCallback(TakeSamples);
        if (espeak_SetVoiceByName(settings_.voice.toUtf8().constData()) != EE_OK)
            why_ = QStringLiteral("Stimme %1 fehlt in espeak-ng").arg(settings_.voice);
        espeak_SetParameter(espeakRATE, settings_.speed, 0);
        espeak_SetParameter(espeakVOLUME, settings_.volume, 0);
        if (!why_.isEmpty()) {
            espeak_Terminate();
            rate_ = 0;
            return false;
        }
        return true;
    }

    VoiceSettings settings_;
    int rate_ = 0;  // the synthesizer's sample rate once it runs
    QString why_;   // why it cannot run
};

SoundVoice::SoundVoice(VoiceSettings settings, QObject* parent)
    : QObject(parent), worker_(new Worker(std::move(settings))) {
    worker_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("Ansage"));
    thread_.start();
}

SoundVoice::~SoundVoice() {
    ending_ = true;
    thread_.quit();
    thread_.wait();
    delete worker_;
}

void SoundVoice::say(const QString& text) {
    if (waiting_ >= kMaxWaiting)
        return;
    ++waiting_;
    QMetaObject::invokeMethod(
        worker_,
        [this, text] {
            --waiting_;
            if (ending_)
                return;
            const QString why = worker_->speak(text);
            if (why.isEmpty())
                emit spoke();
            else
                emit failed(why);
        },
        Qt::QueuedConnection);
}
