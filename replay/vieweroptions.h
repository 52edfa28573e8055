// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/programcommandline.h"

#include <QString>

#include <optional>

// What the viewer's command line asks for: a recording to open at start (a file manager passes
// one), or help and version.
struct ViewerOptions {
    QString file;
    // Set when the program has nothing more to do: help, version, a wrong option.
    std::optional<CommandLineExit> exit;
};

// Reads the arguments (the program's name first). Works before any application object exists.
ViewerOptions ParseViewerOptions(int argc, char* argv[]);
