#pragma once

#include <QIcon>

// The programs' window icon: a few level bars under a warning lamp, painted at several sizes.
QIcon WellixIcon();
