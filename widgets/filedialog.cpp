// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/filedialog.h"

#include <QFileSystemModel>

void SetupProtokollFileDialog(QFileDialog& dialog, QFileDialog::AcceptMode mode,
                              const QString& dataFilter, const QString& lastFile) {
    dialog.setObjectName(QStringLiteral("CommonDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    dialog.setNameFilters({kAllFilesFilter, dataFilter});
    // The dialog turns the caption's "*.*" into a pattern that needs a dot in the name; once it
    // has applied the filter, every file is let through instead.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
        if (f != kAllFilesFilter)
            return;
        if (auto* model = dialog.findChild<QFileSystemModel*>())
            model->setNameFilters({QStringLiteral("*")});
    });
    // The dialog keeps its filters without leading blanks; the data filter is found that way.
    dialog.selectNameFilter(dataFilter.simplified());
    if (!lastFile.isEmpty())
        dialog.selectFile(lastFile);
}
