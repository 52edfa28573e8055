// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Waits the given number of seconds while pending events go on being processed, so handlers
// may run nested inside the caller. Measured on a monotonic clock.
void Pause(double seconds);
