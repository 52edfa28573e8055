// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// Holds a per-user lock for as long as the program runs, so a second start can tell that one
// is running. A lock left behind by a crashed run does not count.
class SingleInstance {
public:
    explicit SingleInstance(const QString& appName);
    // True when this is the only running instance (the lock is now held).
    bool acquire();
    QString lockPath() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};
