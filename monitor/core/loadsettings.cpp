/*
 * Fills the monitor state from the stored settings, one key per field. Each numeric key is read
 * with three numbers, the first lying between the other two (Max: 150, 100, 250), and the result
 * is narrowed to qint16.
 */
#include "monitorstate.h"
#include "settingsstore.h"

void LoadSettings(const SettingsStore& store, MonitorState& state) {
    state.PortNumber = qint16(ReadClamped(store, QStringLiteral("Port"), 0, 0, 8));
    state.BandIndex = ReadBand(store, QStringLiteral("Frequenz"));
    state.ChartColor = ReadColour(store, QStringLiteral("ForeColor"), 255);
    state.ScreenLayout = qint16(ReadClamped(store, QStringLiteral("Display"), 0, 0, 2));
    state.Damping = qint16(ReadClamped(store, QStringLiteral("Dampfung"), 5, 0, 20));
    state.MaxLevel = qint16(ReadClamped(store, QStringLiteral("Max"), 150, 100, 250));
    state.SaveDifference = qint16(ReadClamped(store, QStringLiteral("Differenz"), 10, 0, 100));
    state.WarningLevel = qint16(ReadClamped(store, QStringLiteral("Warnung"), 50, 0, 100));
    // BeepOn decides whether WarningCheck and the watchdog's reports beep.
    state.BeepOn = ReadTruth(store, QStringLiteral("Ton"), false);
    state.ShowLevels = ReadTruth(store, QStringLiteral("Pegel"), false);
}
