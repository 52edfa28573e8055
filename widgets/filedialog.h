// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileDialog>

// The caption of the filter that offers every file.
inline const QString kAllFilesFilter = QStringLiteral("Alle Dateien (*.*)");

// Sets up a protocol file dialog of either program: the filters "Alle Dateien (*.*)" and the
// data files (preselected), and the file chosen last offered again. "Alle Dateien (*.*)"
// matches every file, names without a dot included, as its caption promises; Qt's own dialog is
// used so that this holds on every desktop.
void SetupProtokollFileDialog(QFileDialog& dialog, QFileDialog::AcceptMode mode,
                              const QString& dataFilter, const QString& lastFile);
