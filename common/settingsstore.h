// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The per-user settings of one program: an INI file in the user's configuration folder
// ($XDG_CONFIG_HOME/<app>/<app>.ini), one text value per key.
class SettingsStore {
public:
    explicit SettingsStore(const QString& appName);

    // The stored text, or the default when the key was never written.
    QString read(const QString& key, const QString& defaultText,
                 const QString& section = QStringLiteral("Init")) const;
    // Stores the text; returns false when the file could not be written.
    bool write(const QString& key, const QString& text,
               const QString& section = QStringLiteral("Init"));

    QString filePath() const { return filePath_; }

private:
    QString filePath_;
};

// A key of the station's own sections (beside the program's [Init] keys): its section and name.
struct SectionKey {
    const char* section;
    const char* name;
};
// The key's text, blanks around it removed; empty when it was never written.
QString ReadKey(const SettingsStore& store, const SectionKey& key);
// A list by commas ("a, b,,c"): each item without blanks around it, empty ones left out.
QStringList CommaList(const QString& text);

// Readers shared by both programs' settings loaders.

// Numeric prefix value of the key, clamped to [low, high] before rounding.
int ReadClamped(const SettingsStore& store, const QString& key, int defaultValue, int low,
                int high);
// A truth word or a number; anything else gives the default.
bool ReadTruth(const SettingsStore& store, const QString& key, bool defaultValue);
// The whole text as a 32-bit colour value; anything else gives the default.
qint32 ReadColour(const SettingsStore& store, const QString& key, qint32 defaultValue);
// 0 or 1 exactly; any other value gives 0.
qint16 ReadBand(const SettingsStore& store, const QString& key);
