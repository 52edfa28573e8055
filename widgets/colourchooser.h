// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/colourvalue.h"

#include <QtGlobal>

#include <optional>

class QWidget;

// Picks a colour (a chart colour value: red in the lowest byte). Nothing when cancelled.
class ColourChooser {
public:
    virtual ~ColourChooser() = default;
    virtual std::optional<qint32> choose(qint32 preset, QWidget* parent) = 0;
};

// The platform's standard colour chooser.
class StandardColourChooser : public ColourChooser {
public:
    std::optional<qint32> choose(qint32 preset, QWidget* parent) override;
};
