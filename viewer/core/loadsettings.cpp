/*
 * Fills the viewer state from stored settings, one key per field, each read through a helper that
 * is given the key's default and, for numbers, the allowed range.
 */
#include "settingsstore.h"
#include "textforms.h"
#include "viewerstate.h"

#include <QLocale>

namespace {

// "Zeit" is taken as a whole number text, not by its prefix; anything else keeps the default.
qint16 ReadStepTime(const SettingsStore& store) {
    bool ok = false;
    // The C locale parses the number whatever the user's locale is, so only a dot counts as the
    // decimal mark. A text that fails to parse, such as "abc", gives 5; any parsed value goes
    // through ClampRounded with the range 1 to 20.
    const double value =
        QLocale::c().toDouble(store.read(QStringLiteral("Zeit"), "5").trimmed(), &ok);
    return qint16(ok ? ClampRounded(value, 1, 20) : 5);
}

}  // namespace

void LoadSettings(const SettingsStore& store, ViewerState& state) {
    state.StepTime = ReadStepTime(store);
    state.BandIndex = ReadBand(store, QStringLiteral("Frequenz"));
    state.ChartColor = ReadColour(store, QStringLiteral("ForeColor"), 255);
    state.ScreenLayout = qint16(ReadClamped(store, QStringLiteral("Display"), 0, 0, 2));
    state.MaxLevel = qint16(ReadClamped(store, QStringLiteral("Max"), 150, 100, 250));
    state.WarningLevel = qint16(ReadClamped(store, QStringLiteral("Warnung"), 50, 0, 100));
    state.BeepOn = ReadTruth(store, QStringLiteral("Ton"), false);
    state.ShowLevels = ReadTruth(store, QStringLiteral("Pegel"), false);
}
