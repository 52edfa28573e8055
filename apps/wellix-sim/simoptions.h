// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/chartstate.h"
#include "common/programcommandline.h"
#include "sdr/iqsynth.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <variant>

// What the receiver simulator is to do, as its command line says.
struct SimOptions {
    QString device;
    bool greetUntilReply = true;
    int band = Band::Mhz35;
    QMap<int, int> busy;  // channel number -> level as sent
    QMap<int, int> wide;  // wide transmitters: channel number -> level as sent
    int noise = 3;
    int intermod = 0;  // the busy channels' products at this level (0: none)
    double switchBandEvery = 0;
    double pauseEvery = 0;
    double pauseFor = 0;
    QString linesFile;
    double duration = 0;
    QString logFile;
    bool commands = false;
    double powerOnAfter = 0;
    bool garbage = false;
    // As an SDR stick: the band's samples with these transmitters, to a cu8 file or served by
    // rtl_tcp on the loopback address (port 0: any free one), the stick this many ppm off.
    QString iqFile;
    int rtlTcpPort = -1;
    std::vector<SynthCarrier> carriers;
    double iqPpm = 0.0;
};

// The simulator's options, read before any application object: what to simulate, or the exit
// for help, version and wrong options.
std::variant<SimOptions, CommandLineExit> ParseSimOptions(const QStringList& arguments);
