// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The information text shown by the "&?" dialog: program line, version, an empty line and the
// project's contact lines, separated by CR LF.
QString ComposeInfoText(const QString& programLine);
