// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A windowed program started where no display can be opened (a terminal on a board, an ssh
// session without X forwarding) ends with status 1 and `message` on standard error, one German
// line, instead of Qt's abort with its plugin message. Call before the application object.
void GuardAgainstNoDisplay(const char* message);

// The application object exists: what the window system's plugin said meanwhile is passed on.
void DisplayFound();
