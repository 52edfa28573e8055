/*
 * Converts chart colour values (red in the lowest byte) to and from QColor, and wraps QColorDialog
 * as the standard chooser, which gives nothing on cancel.
 */
#include "colourchooser.h"

#include <QColorDialog>

// Example: 255 gives pure red; the top byte is ignored.
QColor ColourOfValue(qint32 value) {
    const auto v = quint32(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

qint32 ValueOfColour(const QColor& colour) {
    return qint32(quint32(colour.red()) | quint32(colour.green()) << 8 |
                  quint32(colour.blue()) << 16);
}

std::optional<qint32> StandardColourChooser::choose(qint32 preset, QWidget* parent) {
    const QColor chosen = QColorDialog::getColor(ColourOfValue(preset), parent);
    if (!chosen.isValid())
        return std::nullopt;
    return ValueOfColour(chosen);
}
