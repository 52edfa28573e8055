// SPDX-License-Identifier: GPL-3.0-or-later
// The SDR path measured, side by side in one run:
//  1. CPU per second of samples at 2.048 MS/s: a bare loop that only converts the same cu8
//     samples and runs the same FFTs (8192 points, Hann, half overlap, FFTW single precision)
//     against the channel analyser (every channel, noise floor, offsets, widths, spill);
//  2. the whole receiver at the stick's pace (a cu8 file read at 2.048 MS/s, the worker thread,
//     the sweeps handed to the main thread): the process's CPU share of one core, one band and
//     both bands in turn;
//  3. a carrier's first sample to the first sweep that shows it busy;
//  4. offset accuracy against the signal-to-noise ratio;
//  5. memory over ten minutes of samples.
//   bench_sdr [SECONDS_AT_PACE]   (default 10)

#include "common/chartstate.h"
#include "sdr/channelanalyser.h"
#include "sdr/iqsynth.h"
#include "sdr/sdraddress.h"
#include "sdr/sdrbands.h"
#include "sdr/sdrreceiver.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <fftw3.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// Every sample count below is seconds times this rate.
constexpr double kRate = SdrBands::kRateHz;
// Frames step by half of this, giving half overlap.
constexpr int kFft = 8192;

// CPU of the calling thread only, so the analyser measurements leave out any other thread.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// CPU of the whole process, including the receiver's worker thread, for the paced runs.
double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// A busy 35 MHz band: eight transmitters of different strength and offset.
std::vector<SynthCarrier> BusyBand() {
    std::vector<SynthCarrier> carriers;
    const int channels[] = {61, 64, 67, 70, 75, 80, 183, 189};
    for (int i = 0; i < 8; ++i) {
        SynthCarrier c;
        c.channel = channels[i];
        // Levels rise from 15 to 50 dB in 5 dB steps and offsets from -1500 to +1300 Hz in 400 Hz
        // steps; i = 3 gives 30 dB at -300 Hz.
        c.levelDb = 15.0 + 5.0 * i;
        c.offsetHz = -1500.0 + 400.0 * i;
        c.deviationHz = 2000.0;
        carriers.push_back(c);
    }
    return carriers;
}

std::vector<std::uint8_t> Cu8Of(const std::vector<SynthCarrier>& carriers, double seconds) {
    SynthSettings s;
    IqSynth synth(s, carriers);
    const auto count = size_t(seconds * kRate);
    std::vector<std::uint8_t> bytes(2 * count);
    synth.generateCu8(bytes.data(), count);
    return bytes;
}

// 1. The bare loop: the same conversion and FFTs, nothing else.
double BareLoopCpu(const std::vector<std::uint8_t>& bytes, int rounds) {
    const size_t count = bytes.size() / 2;
    std::vector<IqSample> samples(count);
    fftwf_complex* in = fftwf_alloc_complex(kFft);
    fftwf_complex* out = fftwf_alloc_complex(kFft);
    // FFTW_ESTIMATE plans without trial transforms, so planning is cheap and leaves the arrays
    // untouched.
    fftwf_plan plan = fftwf_plan_dft_1d(kFft, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
    std::vector<float> window(kFft);
    // Hann window: 0 at k = 0, rising to 1 at k = kFft / 2.
    for (int i = 0; i < kFft; ++i)
        window[size_t(i)] = float(0.5 - 0.5 * std::cos(2.0 * M_PI * i / kFft));
    std::vector<float> power(kFft, 0.0f);
    // Timing starts after allocation and planning, so only conversion and FFTs are counted, as in
    // AnalyserCpu.
    const double start = ThreadCpuSeconds();
    for (int r = 0; r < rounds; ++r) {
        Cu8::ToSamples(bytes.data(), count, samples.data());
        // A frame is taken only if it fits whole; 2 s at 2.048 MS/s is 4096000 samples, giving
        // (4096000 - 8192) / 4096 + 1 = 999 frames a round.
        for (size_t at = 0; at + kFft <= count; at += kFft / 2) {
            for (int k = 0; k < kFft; ++k) {
                const IqSample s = samples[at + size_t(k)] * window[size_t(k)];
                in[k][0] = s.real();
                in[k][1] = s.imag();
            }
            fftwf_execute(plan);
            for (int k = 0; k < kFft; ++k)
                power[size_t(k)] += out[k][0] * out[k][0] + out[k][1] * out[k][1];
        }
    }
    const double used = ThreadCpuSeconds() - start;
    // Printing one accumulated bin puts the FFT results to use, so the loop's work has an
    // observable result.
    std::printf("  (bare loop's check sum %g)\n", double(power[1]));
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
    return used;
}

double AnalyserCpu(const std::vector<std::uint8_t>& bytes, int rounds, int* sweeps) {
    const size_t count = bytes.size() / 2;
    std::vector<IqSample> samples(count);
    ChannelAnalyser analyser;
    // The analyser must be tuned before it is fed.
    analyser.tune(Band::Mhz35, SdrBands::kCentre35Hz);
    *sweeps = 0;
    const double start = ThreadCpuSeconds();
    for (int r = 0; r < rounds; ++r) {
        // Conversion sits inside the timed loop as in the bare loop, so the ratio compares like
        // with like.
        Cu8::ToSamples(bytes.data(), count, samples.data());
        *sweeps += int(analyser.feed(samples.data(), count).size());
    }
    return ThreadCpuSeconds() - start;
}

// 2. The whole receiver at the stick's pace, for `seconds`.
struct PacedRun {
    double cpuShare = 0.0;
    int sweeps[2] = {0, 0};
};

PacedRun Paced(const QString& name, double seconds) {
    const SdrName::Parsed parsed = SdrName::Parse(name);
    PacedRun run;
    // On an unparsable name the error is printed and a run with zero share and zero sweeps is
    // returned.
    if (!parsed.address) {
        std::printf("%s\n", qPrintable(parsed.error));
        return run;
    }
    SdrReceiver receiver(*parsed.address, parsed.address->bands(Band::Mhz35));
    QObject::connect(&receiver, &SdrReceiver::sweepReady,
                     [&](const ChannelSweep& sweep) { ++run.sweeps[sweep.band]; });
    const double cpu = ProcessCpuSeconds();
    const auto wall = std::chrono::steady_clock::now();
    receiver.start();
    // Quitting after the chosen seconds returns exec; the receiver is stopped before the wall
    // clock is read, so stopping is included in the share.
    QTimer::singleShot(int(seconds * 1000), qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    receiver.stop();
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    // For example 0.5 s of process CPU over 10 s of wall time gives a share of 0.05.
    run.cpuShare = (ProcessCpuSeconds() - cpu) / elapsed;
    return run;
}

// 3. From a carrier's first sample to the end of the first sweep that reads it busy.
double LatencyMs(double startSeconds) {
    SynthSettings s;
    IqSynth quiet(s, {});
    SynthCarrier c;
    c.channel = 72;
    c.levelDb = 25.0;
    // Both synthesizers share the same settings, so the noise before and after the switch comes
    // from the same setup.
    IqSynth on(s, {c});
    const auto first = size_t(startSeconds * kRate);
    std::vector<IqSample> samples = quiet.generate(first);
    const std::vector<IqSample> after = on.generate(size_t(0.3 * kRate));
    // The quiet part is followed by 0.3 s with the carrier on channel 72; the carrier's first
    // sample is at index first.
    samples.insert(samples.end(), after.begin(), after.end());
    ChannelAnalyser analyser;
    analyser.tune(Band::Mhz35, SdrBands::kCentre35Hz);
    const int hop = kFft / 2;
    for (const ChannelSweep& sweep : analyser.feed(samples.data(), samples.size())) {
        const ChannelMeasurement* m = sweep.find(72);
        if (m && m->level >= 55) {
            // The sweep's last sample: for firstSample 0 and 3 frames, 8192 + 2 × 4096 = 16384;
            // the latency is its distance from first, in ms.
            const double end = double(sweep.firstSample + kFft + (sweep.frames - 1) * hop);
            return 1000.0 * (end - double(first)) / kRate;
        }
    }
    // -1 means no sweep read the channel at level 55 or above within the 0.3 s.
    return -1.0;
}

// 4. Offset errors at a signal-to-noise ratio: RMS and worst of `trials` transmitters.
void OffsetAccuracy(double levelDb, int trials, double* rms, double* worst) {
    // A fixed seed makes the drawn offsets the same in every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> offset(-3000.0, 3000.0);
    double sum = 0.0;
    *worst = 0.0;
    for (int t = 0; t < trials; ++t) {
        SynthSettings s;
        s.seed = std::uint32_t(100 + t);
        SynthCarrier c;
        // Trials cycle over channels 66 to 80.
        c.channel = 66 + t % 15;
        c.levelDb = levelDb;
        c.offsetHz = offset(random);
        c.deviationHz = 1500.0;
        IqSynth synth(s, {c});
        const std::vector<IqSample> samples = synth.generate(size_t(0.1 * kRate));
        ChannelAnalyser analyser;
        analyser.tune(Band::Mhz35, SdrBands::kCentre35Hz);
        const std::vector<ChannelSweep> sweeps = analyser.feed(samples.data(), samples.size());
        // Only the last sweep's measurement is judged.
        const ChannelMeasurement* m = sweeps.empty() ? nullptr : sweeps.back().find(c.channel);
        // A missing or unmeasured channel counts as a 10 kHz error, raising both RMS and worst.
        const double error = m && m->measured ? m->offsetHz - c.offsetHz : 1e4;
        sum += error * error;
        *worst = std::max(*worst, std::abs(error));
    }
    *rms = std::sqrt(sum / trials);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const double paced = argc > 1 ? std::atof(argv[1]) : 10.0;
    std::printf("Wellix SDR path, 2.048 MS/s, 8192-point FFT, Hann, 50 %% overlap\n\n");

    // Two seconds of the busy band serve parts 1, 2 and 5.
    const std::vector<std::uint8_t> band = Cu8Of(BusyBand(), 2.0);
    const int rounds = 5;  // 10 s of samples
    const double bare = BareLoopCpu(band, rounds);
    int sweeps = 0;
    const double analyser = AnalyserCpu(band, rounds, &sweeps);
    const double sampleSeconds = 2.0 * rounds;
    std::printf("1. CPU per second of samples (one core = 100 %%), %g s of a busy band:\n",
                sampleSeconds);
    std::printf("   bare loop (convert + FFTs)      %6.2f %%\n", 100.0 * bare / sampleSeconds);
    std::printf("   channel analyser (all of it)    %6.2f %%   (%d sweeps, %.1f a second)\n",
                100.0 * analyser / sampleSeconds, sweeps, sweeps / sampleSeconds);
    std::printf("   analyser / bare loop            %6.2f\n\n", analyser / bare);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("band.cu8"));
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        out.write(reinterpret_cast<const char*>(band.data()), qint64(band.size()));
    }
    const PacedRun one =
        Paced(QStringLiteral("iq:") + file + QStringLiteral("?centre=35.46M"), paced);
    std::printf(
        "2. The whole receiver at the stick's pace (%g s each, worker thread, sweeps to\n"
        "   the main thread): this process's CPU of one core\n",
        paced);
    std::printf("   a cu8 file read at 2.048 MS/s   %6.2f %%   (%.1f sweeps a second)\n",
                100.0 * one.cpuShare, one.sweeps[0] / paced);
    // The simulator's rtl_tcp stick (its own CPU is its process's): one band, then both.
    QProcess sim;
    // The simulator runs as its own process, so its CPU is outside this process's share; its
    // duration outlasts the two runs that use it.
    sim.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/wellix-sim"),
              {QStringLiteral("--rtl-tcp"), QStringLiteral("0"), QStringLiteral("--carriers"),
               QStringLiteral("70:30,75:20"), QStringLiteral("--duration"),
               QString::number(3 * paced + 10)});
    // Its first output line is taken as the stick's address; with nothing in 5 s the rtl_tcp rows
    // are skipped.
    if (sim.waitForReadyRead(5000)) {
        const QString stick = QString::fromUtf8(sim.readLine()).trimmed();
        const PacedRun tcp = Paced(stick + QStringLiteral("?band=35"), paced);
        std::printf("   rtl_tcp on loopback, 35 MHz     %6.2f %%   (%.1f sweeps a second)\n",
                    100.0 * tcp.cpuShare, tcp.sweeps[0] / paced);
        const PacedRun both = Paced(stick + QStringLiteral("?band=both"), paced);
        std::printf("   rtl_tcp, band=both in turn      %6.2f %%   (%.1f + %.1f sweeps a second)\n",
                    100.0 * both.cpuShare, both.sweeps[0] / paced, both.sweeps[1] / paced);
        sim.terminate();
        sim.waitForFinished(5000);
    }
    std::printf("\n");

    std::printf("3. A carrier's first sample to the first sweep reading it busy:\n");
    std::vector<double> latencies;
    for (int i = 0; i < 20; ++i)
        latencies.push_back(LatencyMs(0.1 + 0.0037 * i));
    std::sort(latencies.begin(), latencies.end());
    std::printf(
        "   median %.0f ms, worst %.0f ms (20 starts); the session takes a sweep every "
        "200 ms\n\n",
        latencies[10], latencies.back());

    std::printf("4. Offset accuracy (RMS and worst of 30 transmitters, 100 ms each):\n");
    for (const double level : {10.0, 15.0, 20.0, 30.0}) {
        double rms = 0.0;
        double worst = 0.0;
        OffsetAccuracy(level, 30, &rms, &worst);
        std::printf("   %4.0f dB above the noise     RMS %5.1f Hz, worst %6.1f Hz\n", level, rms,
                    worst);
    }
    std::printf("\n");

    std::printf("5. Memory over ten minutes of samples (unpaced):\n");
    {
        // Converted once, outside the loop, so the loop measures only the analyser's memory.
        std::vector<IqSample> samples(band.size() / 2);
        Cu8::ToSamples(band.data(), samples.size(), samples.data());
        ChannelAnalyser a;
        a.tune(Band::Mhz35, SdrBands::kCentre35Hz);
        long first = 0;
        // 300 chunks of 2 s each make 600 s of samples.
        const int chunks = int(600.0 / 2.0);
        for (int i = 0; i < chunks; ++i) {
            // The returned sweeps are dropped at once, so growth would come from the analyser
            // itself.
            a.feed(samples.data(), samples.size());
            // After 30 chunks, 60 s of samples, the first reading is taken.
            if (i == 29)
                first = ResidentKb();
        }
        std::printf("   resident after 1 min %ld kB, after 10 min %ld kB\n", first, ResidentKb());
    }
    return 0;
}
