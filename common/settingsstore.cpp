// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/settingsstore.h"

#include <QSettings>
#include <QStandardPaths>

SettingsStore::SettingsStore(const QString& appName)
    // The path is worked out anew for every store (not by QSettings' process-wide cache), so
    // the file follows XDG_CONFIG_HOME as it is when the store is made.
    : filePath_(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
                appName + u'/' + appName + QStringLiteral(".ini")) {}

// Each call makes its own QSettings on the store's path and addresses the value as section/key,
// e.g. "Init/Max".
QString SettingsStore::read(const QString& key, const QString& defaultText,
                            const QString& section) const {
    QSettings settings(filePath_, QSettings::IniFormat);
    const QVariant value = settings.value(section + u'/' + key);
    // An absent key gives the caller's default text.
    if (!value.isValid())
        return defaultText;
    // A hand-written value with commas reads as a list; it is still one text.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
}

// sync() pushes the change to the file before status() is checked, so a failed write shows in this
// call's result.
bool SettingsStore::write(const QString& key, const QString& text, const QString& section) {
    QSettings settings(filePath_, QSettings::IniFormat);
    settings.setValue(section + u'/' + key, text);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

#include "common/textforms.h"

// The default is passed as text and goes through the same parse and clamp as a stored value.
// Example: "175.5abc" for Max [100,250] gives prefix 175.5, rounded half to even to 176.
int ReadClamped(const SettingsStore& store, const QString& key, int defaultValue, int low,
                int high) {
    const QString text = store.read(key, QString::number(defaultValue));
    return ClampRounded(NumericPrefixValue(text), low, high);
}

bool ReadTruth(const SettingsStore& store, const QString& key, bool defaultValue) {
    return TruthValue(store.read(key, TruthWord(defaultValue))).value_or(defaultValue);
}

qint32 ReadColour(const SettingsStore& store, const QString& key, qint32 defaultValue) {
    return WholeInt32(store.read(key, QString::number(defaultValue))).value_or(defaultValue);
}

// Any text whose numeric prefix is not exactly 1 gives band 0: "1abc" gives 1, but "1.5", "2" and
// "abc" give 0.
qint16 ReadBand(const SettingsStore& store, const QString& key) {
    const double value = NumericPrefixValue(store.read(key, QStringLiteral("0")));
    return value == 1.0 ? qint16(1) : qint16(0);
}

// Unlike the [Init] readers, the section comes from the key itself and the default is empty.
QString ReadKey(const SettingsStore& store, const SectionKey& key) {
    return store.read(QLatin1String(key.name), QString(), QLatin1String(key.section)).trimmed();
}

// Both the split and the trimmed test drop empties: "a, b,,c, " gives a, b and c, the last item
// being blank only after trimming.
QStringList CommaList(const QString& text) {
    QStringList items;
    for (const QString& item : text.split(u',', Qt::SkipEmptyParts)) {
        if (!item.trimmed().isEmpty())
            items << item.trimmed();
    }
    return items;
}
