// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "apps/wellix-sim/simoptions.h"

#include <csignal>

// The simulator as an SDR stick: the band's samples with the given transmitters, written to a
// cu8 file or served by the rtl_tcp protocol on the loopback address. Runs until `stop` is
// set, the duration is over, or (for a file) the file is written.
int RunIqFile(const SimOptions& options);
int RunRtlTcpServer(const SimOptions& options, const volatile std::sig_atomic_t& stop);
