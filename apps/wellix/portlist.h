// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QComboBox;
class ReceiverPort;

// Adds "Com N" for every port 1..8 that can be opened, in ascending order; adds nothing else,
// removes nothing, and selects nothing (selecting opens a port). Closes the port in use. Each
// entry's tooltip names its device.
void FillPortList(ReceiverPort& port, QComboBox* cboPort);
