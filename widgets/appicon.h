// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// The programs' icon: a few level bars under a warning lamp, painted at several sizes; the
// viewer's carries a play mark.
QIcon WellixIcon(bool viewer = false);
QPixmap PaintWellixIcon(int size, bool viewer);
