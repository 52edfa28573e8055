// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/dialogframe.h"

// The information dialog: the program's picture and its information text.
class frmInfo : public FixedDialog {
    Q_OBJECT
public:
    enum class Variant { Monitor, Viewer };
    frmInfo(Variant variant, const QString& infoText, QWidget* parent);
};
