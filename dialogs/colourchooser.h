#pragma once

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

// Conversions between chart colour values and Qt colours.
class QColor;
QColor ColourOfValue(qint32 value);
qint32 ValueOfColour(const QColor& colour);
