// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmtafel.h"

#include "boardcodes.h"
#include "chartstate.h"
#include "frequencyboard.h"
#include "monitorruntime.h"
#include "session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

frmTafel::frmTafel(MonitorRuntime& runtime, QWidget* parent)
    : QDialog(parent), runtime_(runtime), board_(*runtime.board()) {
    setObjectName(QStringLiteral("frmTafel"));
    setWindowTitle(QStringLiteral("Frequenztafel"));

    // Five columns; refresh and release rely on band at 0, channel at 1 and pilot at 2.
    tblTafel = new QTableWidget(0, 5, this);
    tblTafel->setObjectName(QStringLiteral("tblTafel"));
    tblTafel->setHorizontalHeaderLabels({QStringLiteral("Band"), QStringLiteral("Kanal"),
                                         QStringLiteral("Pilot"), QStringLiteral("20 kHz"),
                                         QStringLiteral("seit")});
    // Read-only rows selected whole, one at a time: release takes its claim from the current row.
    tblTafel->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblTafel->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblTafel->setSelectionMode(QAbstractItemView::SingleSelection);
    tblTafel->verticalHeader()->hide();
    tblTafel->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tblTafel->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);

    cboBand = new QComboBox(this);
    cboBand->setObjectName(QStringLiteral("cboBand"));
    cboBand->addItems({QStringLiteral("35 MHz"), QStringLiteral("40 MHz")});
    txtKanal = new QLineEdit(this);
    txtKanal->setObjectName(QStringLiteral("txtKanal"));
    // The channel text goes through toInt in claim(), so an empty or non-numeric entry reaches the
    // board as 0.
    txtKanal->setMaxLength(3);
    txtPilot = new QLineEdit(this);
    txtPilot->setObjectName(QStringLiteral("txtPilot"));
    txtPilot->setMaxLength(24);
    chkBreit = new QCheckBox(QStringLiteral("20 kHz (Nachbarkanäle mit)"), this);
    chkBreit->setObjectName(QStringLiteral("chkBreit"));
    cmdAnmelden = new QPushButton(QStringLiteral("A&nmelden"), this);
    cmdAnmelden->setObjectName(QStringLiteral("cmdAnmelden"));
    cmdAbmelden = new QPushButton(QStringLiteral("A&bmelden"), this);
    cmdAbmelden->setObjectName(QStringLiteral("cmdAbmelden"));
    cmdLeeren = new QPushButton(QStringLiteral("Tafel &leeren …"), this);
    cmdLeeren->setObjectName(QStringLiteral("cmdLeeren"));
    lblMeldung = new QLabel(this);
    lblMeldung->setObjectName(QStringLiteral("lblMeldung"));
    lblMeldung->setWordWrap(true);
    // Names come from phones: text, never markup.
    lblMeldung->setTextFormat(Qt::PlainText);
    // The message line starts with the runtime's board troubles, one per line; with none it is
    // empty.
    lblMeldung->setText(runtime_.boardTroubles().join(u'\n'));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Band"), cboBand);
    form->addRow(QStringLiteral("Kanal"), txtKanal);
    form->addRow(QStringLiteral("Name"), txtPilot);
    form->addRow(QString(), chkBreit);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdAnmelden);
    buttons->addWidget(cmdAbmelden);
    buttons->addStretch();
    buttons->addWidget(cmdLeeren);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tblTafel);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(lblMeldung);
    resize(460, 420);

    connect(cmdAnmelden, &QPushButton::clicked, this, &frmTafel::claim);
    connect(cmdAbmelden, &QPushButton::clicked, this, &frmTafel::release);
    connect(cmdLeeren, &QPushButton::clicked, this, &frmTafel::clear);
    // Every change of the board (here, on a phone, an alarm) is an event of the session.
    connect(&runtime_.session(), &MonitorSession::liveChanged, this, [this] {
        if (isVisible())
            refresh();
    });
    refresh();
}

void frmTafel::refresh() {
    const std::vector<BoardClaim> claims = board_.claims();
    // liveChanged comes often: when the row count and each row's channel and pilot match, nothing
    // is rebuilt and the user's selection stays untouched.
    if (tblTafel->rowCount() == int(claims.size())) {
        bool same = true;
        for (int row = 0; row < int(claims.size()) && same; ++row)
            same = tblTafel->item(row, 1)->text() == QString::number(claims[size_t(row)].channel) &&
                   tblTafel->item(row, 2)->text() == claims[size_t(row)].pilot;
        if (same)
            return;  // unchanged: the selection stays
    }
    // The selection stays on its claim while others come and go, and goes with its claim:
    // it never moves on to another pilot by itself.
    const int selected = tblTafel->currentRow();
    // Band and channel joined, e.g. "35 MHz/61"; empty when no row is current.
    const QString selectedKey =
        selected >= 0 && tblTafel->item(selected, 0)
            ? tblTafel->item(selected, 0)->text() + u'/' + tblTafel->item(selected, 1)->text()
            : QString();
    // Cleared before the rows are rewritten, so a row that now holds a different claim is not left
    // selected; only the row whose key matches is selected again.
    tblTafel->clearSelection();
    tblTafel->setCurrentCell(-1, -1);
    tblTafel->setRowCount(int(claims.size()));
    for (int row = 0; row < int(claims.size()); ++row) {
        const BoardClaim& c = claims[size_t(row)];
        const QStringList cells{
            c.band == Band::Mhz40 ? QStringLiteral("40 MHz") : QStringLiteral("35 MHz"),
            QString::number(c.channel), c.pilot,
            c.wide ? QStringLiteral("ja") : QStringLiteral("nein"),
            c.since.toString(QStringLiteral("HH:mm"))};
        for (int column = 0; column < cells.size(); ++column)
            tblTafel->setItem(row, column, new QTableWidgetItem(cells[column]));
        if (!selectedKey.isEmpty() && cells[0] + u'/' + cells[1] == selectedKey)
            tblTafel->selectRow(row);
    }
}

void frmTafel::claim() {
    // Index 1 is 40 MHz; any other index, including -1, gives 35 MHz.
    const int band = cboBand->currentIndex() == 1 ? Band::Mhz40 : Band::Mhz35;
    const ClaimAnswer answer = board_.claim(band, txtKanal->text().trimmed().toInt(),
                                            txtPilot->text(), chkBreit->isChecked());
    // A granted claim can still carry a message, shown as a warning after "Angemeldet."; only the
    // channel field is emptied, so band, name and width stay for the next claim.
    if (answer.outcome == ClaimAnswer::Granted) {
        lblMeldung->setText(answer.message.isEmpty()
                                ? QStringLiteral("Angemeldet.")
                                : QStringLiteral("Angemeldet. Achtung: ") + answer.message);
        txtKanal->clear();
    } else {
        lblMeldung->setText(answer.message);
    }
    // Refreshed after either outcome, so the table shows what the board holds now.
    refresh();
}

void frmTafel::release() {
    const int row = tblTafel->currentRow();
    if (row < 0) {
        lblMeldung->setText(QStringLiteral("Bitte erst eine Anmeldung in der Liste wählen."));
        return;
    }
    // Band, channel and pilot are read back from the texts refresh wrote into the row.
    const int band = tblTafel->item(row, 0)->text().startsWith(u"40") ? Band::Mhz40 : Band::Mhz35;
    const int channel = tblTafel->item(row, 1)->text().toInt();
    const QString pilot = tblTafel->item(row, 2)->text();
    QMessageBox ask(
        QMessageBox::Question, QStringLiteral("Abmelden"),
        QStringLiteral("%1 von %2 abmelden?").arg(BoardChannelText(band, channel), pilot),
        QMessageBox::Yes | QMessageBox::No, this);
    ask.setTextFormat(Qt::PlainText);
    // No is the default, so Enter alone releases nothing.
    ask.setDefaultButton(QMessageBox::No);
    if (ask.exec() != QMessageBox::Yes)
        return;
    // Released without any code, in the laptop's name.
    board_.releaseByWarden(band, channel, QString::fromUtf8(kByLaptop));
    lblMeldung->setText(
        QStringLiteral("%1 von %2 abgemeldet.").arg(BoardChannelText(band, channel), pilot));
    refresh();
}

void frmTafel::clear() {
    bool ok = false;
    // The code is echoed as a password; on cancel ok stays false and the board and message line
    // stay as they are.
    const QString code = QInputDialog::getText(this, QStringLiteral("Tafel leeren"),
                                               QStringLiteral("Code des Flugleiters:"),
                                               QLineEdit::Password, QString(), &ok);
    if (!ok)
        return;
    // Checked against the warden's code kept in the runtime's settings; a wrong code leaves every
    // claim in place.
    if (!BoardCodes::Matches(code,
                             BoardCodes::Stored(runtime_.settings(), BoardCodes::Which::Warden))) {
        lblMeldung->setText(QStringLiteral("Falscher Code; die Tafel bleibt, wie sie ist."));
        return;
    }
    // Cleared in the warden's name, then the empty table is shown.
    board_.clear(QString::fromUtf8(kByWarden));
    lblMeldung->setText(QStringLiteral("Die Tafel ist leer."));
    refresh();
}
