// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/beeper.h"

// The platform's default alert sound.
class SystemBeeper : public Beeper {
public:
    void beep() override;
};
