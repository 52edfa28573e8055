// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The system's alert sound, behind an interface so tests can count beeps.
class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;
};
