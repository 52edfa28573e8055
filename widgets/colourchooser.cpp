// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/colourchooser.h"

#include <QColorDialog>

// The preset is the dialog's starting colour; cancelling gives an invalid colour, hence nothing.
std::optional<qint32> StandardColourChooser::choose(qint32 preset, QWidget* parent) {
    const QColor chosen = QColorDialog::getColor(ColourOfValue(preset), parent);
    if (!chosen.isValid())
        return std::nullopt;
    return ValueOfColour(chosen);
}
