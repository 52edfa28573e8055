#pragma once

class QDialog;

// Gives a dialog the programs' fixed frame: its size in twips (outer, as a classic frame would
// measure it), no minimise, maximise or close box, and no resizing.
void ApplyFixedDialogFrame(QDialog* dialog, int widthTwips, int heightTwips);
