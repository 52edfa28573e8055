// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/wellix/portlist.h"

#include "serial/receiverport.h"

#include <QComboBox>

void FillPortList(ReceiverPort& port, QComboBox* cboPort) {
    // Blocked, the box cannot report the added entries as a selection, which would open a port.
    const QSignalBlocker blocker(cboPort);
    const QString keptText = cboPort->currentText();
    for (int n : FreePorts(port)) {
        cboPort->addItem(QStringLiteral("Com %1").arg(n));
        cboPort->setItemData(cboPort->count() - 1, port.portMap().devicePath(n), Qt::ToolTipRole);
    }
    // Adding entries can replace the edit text; the text the user typed is put back.
    if (cboPort->isEditable())
        cboPort->setEditText(keptText);
}
