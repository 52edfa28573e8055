// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

// Gives a dialog the programs' fixed frame: its size in twips (outer, as a classic frame would
// measure it), no minimise, maximise or close box, and no resizing.
void ApplyFixedDialogFrame(QDialog* dialog, int widthTwips, int heightTwips);

// The same frame around a client area of the given size (twips).
void ApplyFixedDialogClient(QDialog* dialog, int widthTwips, int heightTwips);

// A dialog of the programs: fixed frame, centred on the screen whenever it is shown.
class FixedDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

protected:
    void showEvent(QShowEvent* event) override;
};
