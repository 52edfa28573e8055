// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "widgets/placement.h"

class QLabel;
class QString;
class QWidget;

// The labels of the status groups, made alike in both programs.
QLabel* MakeCaptionLabel(QWidget* parent, const char* name, const QString& text);
// A bordered, centred label that shows a value.
QLabel* MakeValueLabel(QWidget* parent, const char* name, const QString& toolTip);

// The borderless status frame with its four caption and four value labels. The viewer's
// captions begin with a blank.
StatusFrameControls CreateStatusFrame(QWidget* parent, bool captionsWithLeadingBlank);
// The monitor's status frame: the viewer's, with the event list and its caption.
StatusFrameControls CreateMonitorStatusFrame(QWidget* parent);
