// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/wellix/boardwindow.h"

#include "board/boardcodes.h"
#include "board/frequencyboard.h"
#include "common/chartstate.h"
#include "live/session.h"
#include "runtime/monitorruntime.h"
#include "runtime/stationannouncer.h"
#include "web/livebandserver.h"
#include "web/qrcode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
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

#include <algorithm>
#include <optional>

namespace {

// A QR code as a picture: black modules of `pixels` each on white, the quiet zone around.
QPixmap QrPicture(const QrCode& code, int pixels) {
    // The side is the number of modules plus a quiet zone on each edge, times pixels. The image is
    // white from fill(255). Each dark module (x, y) becomes a pixels × pixels square shifted by
    // the quiet zone. Grayscale8 has one byte per pixel, so fill_n on a scan line blackens exactly
    // pixels pixels.
    const int side = (code.size() + 2 * QrCode::kQuietZone) * pixels;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < code.size(); ++y) {
        for (int x = 0; x < code.size(); ++x) {
            if (!code.dark(x, y))
                continue;
            for (int row = 0; row < pixels; ++row)
                std::fill_n(image.scanLine((y + QrCode::kQuietZone) * pixels + row) +
                                (x + QrCode::kQuietZone) * pixels,
                            pixels, uchar(0));
        }
    }
    return QPixmap::fromImage(image);
}

// A claim's row keeps its band and channel beside what it shows, on its first cell.
constexpr int kBandRole = Qt::UserRole;
// Only the item in column 0 carries these roles. ClaimOfRow and the selection kept by refresh
// depend on that.
constexpr int kChannelRole = Qt::UserRole + 1;

// A table row's claim, named by band and channel. Together they identify a claim on the board.
struct RowClaim {
    int band = 0;
    int channel = 0;
};

// Returns nothing for row -1 (no current row) or for a row without a first item. A first item
// lacking the roles would read back as band 0 and channel 0.
std::optional<RowClaim> ClaimOfRow(const QTableWidget& table, int row) {
    const QTableWidgetItem* first = row >= 0 ? table.item(row, 0) : nullptr;
    if (!first)
        return std::nullopt;
    return RowClaim{first->data(kBandRole).toInt(), first->data(kChannelRole).toInt()};
}

}  // namespace

// Takes the board by reference from the runtime, so the runtime must have one. Builds a read-only
// claims table with single row selection, the claim form and the buttons. It ends with refresh so
// the window opens filled in.
BoardWindow::BoardWindow(MonitorRuntime& runtime, QWidget* parent)
    : QDialog(parent), runtime_(runtime), board_(*runtime.board()) {
    setObjectName(QStringLiteral("BoardWindow"));
    setWindowTitle(QStringLiteral("Frequenztafel"));

    claimsTable_ = new QTableWidget(0, 6, this);
    claimsTable_->setObjectName(QStringLiteral("claimsTable"));
    claimsTable_->setHorizontalHeaderLabels({QStringLiteral("Band"), QStringLiteral("Kanal"),
                                             QStringLiteral("Pilot"), QStringLiteral("20 kHz"),
                                             QStringLiteral("seit"), QStringLiteral("Sender")});
    claimsTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    claimsTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    claimsTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    claimsTable_->verticalHeader()->hide();
    claimsTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Column 2, the pilot's name, takes the spare width; the other columns fit their contents.
    claimsTable_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);

    bandBox_ = new QComboBox(this);
    bandBox_->setObjectName(QStringLiteral("bandBox"));
    bandBox_->addItems({QStringLiteral("35 MHz"), QStringLiteral("40 MHz")});
    channelEdit_ = new QLineEdit(this);
    channelEdit_->setObjectName(QStringLiteral("channelEdit"));
    // claim() reads this with toInt, so text that is not a number reaches the board as channel 0.
    channelEdit_->setMaxLength(3);
    pilotEdit_ = new QLineEdit(this);
    pilotEdit_->setObjectName(QStringLiteral("pilotEdit"));
    pilotEdit_->setMaxLength(24);
    wideBox_ = new QCheckBox(QStringLiteral("20 kHz (Nachbarkanäle mit)"), this);
    wideBox_->setObjectName(QStringLiteral("wideBox"));
    claimButton_ = new QPushButton(QStringLiteral("A&nmelden"), this);
    claimButton_->setObjectName(QStringLiteral("claimButton"));
    releaseButton_ = new QPushButton(QStringLiteral("A&bmelden"), this);
    releaseButton_->setObjectName(QStringLiteral("releaseButton"));
    checkButton_ = new QPushButton(QStringLiteral("Sender &prüfen"), this);
    checkButton_->setObjectName(QStringLiteral("checkButton"));
    clearButton_ = new QPushButton(QStringLiteral("Tafel &leeren …"), this);
    clearButton_->setObjectName(QStringLiteral("clearButton"));
    silenceButton_ = new QPushButton(this);
    silenceButton_->setObjectName(QStringLiteral("silenceButton"));
    // Hidden when there is no announcer. refresh sets its text for silencing or ending the
    // silence.
    silenceButton_->setVisible(runtime_.announcer() != nullptr);
    announceLabel_ = new QLabel(this);
    announceLabel_->setObjectName(QStringLiteral("announceLabel"));
    // refresh shows this only while announcements are silenced.
    announceLabel_->hide();
    // The open alarms above everything, each on a line of its own and never cut: the event
    // list below the chart may be too narrow for them.
    // Which band is watched by which receiver, and what the board does not know.
    bandsLabel_ = new QLabel(this);
    bandsLabel_->setObjectName(QStringLiteral("bandsLabel"));
    bandsLabel_->setWordWrap(true);
    // Shown in bold red by refresh only while the board has open alarms.
    alarmsLabel_ = new QLabel(this);
    alarmsLabel_->setObjectName(QStringLiteral("alarmsLabel"));
    alarmsLabel_->setWordWrap(true);
    alarmsLabel_->setStyleSheet(QStringLiteral("font-weight: bold; color: #b00000;"));
    alarmsLabel_->hide();
    messageLabel_ = new QLabel(this);
    messageLabel_->setObjectName(QStringLiteral("messageLabel"));
    messageLabel_->setWordWrap(true);
    // Names come from phones: text, never markup.
    messageLabel_->setTextFormat(Qt::PlainText);
    // Starts with the runtime's board troubles, one per line. Any action's message replaces them.
    messageLabel_->setText(runtime_.boardTroubles().join(u'\n'));

    adviceLabel_ = new QLabel(this);
    adviceLabel_->setObjectName(QStringLiteral("adviceLabel"));
    adviceLabel_->setWordWrap(true);
    // Changing the band redoes only the advice, not the whole refresh.
    connect(bandBox_, &QComboBox::currentIndexChanged, this, &BoardWindow::showAdvice);

    // The page's address for phones, when the web view is on.
    const LiveBandServer* web = runtime_.webServer();
    // Without a web server the address is empty, and the phone button and small code stay hidden.
    // The address is read here once; showPhoneView reads it again when clicked.
    const QString url = web ? web->pageUrl() : QString();
    phoneViewButton_ = new QPushButton(QStringLiteral("&Handy-Ansicht"), this);
    phoneViewButton_->setObjectName(QStringLiteral("phoneViewButton"));
    phoneViewButton_->setToolTip(url);
    phoneViewButton_->setVisible(!url.isEmpty());
    qrLabel_ = new QLabel(this);
    qrLabel_->setObjectName(QStringLiteral("qrLabel"));
    qrLabel_->setToolTip(url);
    // At two pixels per module. If the code is not valid, the label is still shown with its
    // tooltip but without a picture.
    if (const QrCode code(url); !url.isEmpty() && code.isValid())
        qrLabel_->setPixmap(QrPicture(code, 2));
    qrLabel_->setVisible(!url.isEmpty());
    connect(phoneViewButton_, &QPushButton::clicked, this, &BoardWindow::showPhoneView);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Band"), bandBox_);
    form->addRow(QStringLiteral("Empfohlen"), adviceLabel_);
    form->addRow(QStringLiteral("Kanal"), channelEdit_);
    form->addRow(QStringLiteral("Name"), pilotEdit_);
    form->addRow(QString(), wideBox_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(claimButton_);
    buttons->addWidget(releaseButton_);
    buttons->addWidget(checkButton_);
    buttons->addWidget(phoneViewButton_);
    buttons->addStretch();
    buttons->addWidget(silenceButton_);
    buttons->addWidget(clearButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bandsLabel_);
    layout->addWidget(alarmsLabel_);
    layout->addWidget(announceLabel_);
    layout->addWidget(claimsTable_);
    auto* formAndCode = new QHBoxLayout;
    formAndCode->addLayout(form, 1);
    formAndCode->addWidget(qrLabel_, 0, Qt::AlignTop);
    layout->addLayout(formAndCode);
    layout->addLayout(buttons);
    layout->addWidget(messageLabel_);
    // Top to bottom: band line, alarms, silence note, claims, form with code, buttons, message.
    resize(460, 420);

    connect(claimButton_, &QPushButton::clicked, this, &BoardWindow::claim);
    connect(releaseButton_, &QPushButton::clicked, this, &BoardWindow::release);
    connect(checkButton_, &QPushButton::clicked, this, &BoardWindow::check);
    connect(clearButton_, &QPushButton::clicked, this, &BoardWindow::clear);
    connect(silenceButton_, &QPushButton::clicked, this, &BoardWindow::silence);
    // Announcer changes refresh at once, even while the window is hidden.
    if (StationAnnouncer* announcer = runtime_.announcer())
        connect(announcer, &StationAnnouncer::changed, this, &BoardWindow::refresh);
    // Every change of the board (here, on a phone, an alarm) is an event of the session.
    connect(&runtime_.session(), &MonitorSession::liveChanged, this, [this] {
        // While hidden, session changes are skipped. The window catches up on the next session
        // change, announcer change or button.
        if (isVisible())
            refresh();
    });
    refresh();
}

// Builds a modal dialog on the stack with the code at 10 pixels per module, five times the small
// one, and the address selectable in 1.8× text. The labels belong to the dialog and go with it
// when exec returns. With no address or no valid code it does nothing.
void BoardWindow::showPhoneView() {
    const LiveBandServer* web = runtime_.webServer();
    const QString url = web ? web->pageUrl() : QString();
    const QrCode code(url);
    if (url.isEmpty() || !code.isValid())
        return;
    QDialog view(this);
    view.setObjectName(QStringLiteral("frmHandyAnsicht"));
    view.setWindowTitle(QStringLiteral("Handy-Ansicht"));
    auto* picture = new QLabel(&view);
    picture->setObjectName(QStringLiteral("bigQrLabel"));
    picture->setPixmap(QrPicture(code, 10));
    picture->setAlignment(Qt::AlignCenter);
    auto* address = new QLabel(url, &view);
    address->setObjectName(QStringLiteral("urlLabel"));
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    address->setAlignment(Qt::AlignCenter);
    QFont big = address->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    address->setFont(big);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, &view);
    connect(close, &QDialogButtonBox::rejected, &view, &QDialog::reject);
    auto* layout = new QVBoxLayout(&view);
    layout->addWidget(
        new QLabel(QStringLiteral("Mit dem Handy scannen: das Live-Band und die Tafel"), &view));
    layout->addWidget(picture);
    layout->addWidget(address);
    layout->addWidget(close);
    view.exec();
}

// Combo index 1 is 40 MHz; anything else is 35 MHz. At most the first five channels are shown, in
// the board's order, or a dash when there are none. The note is added only when there are channels
// but the band's transmitters are unknown.
void BoardWindow::showAdvice() {
    const int band = bandBox_->currentIndex() == 1 ? Band::Mhz40 : Band::Mhz35;
    const std::vector<int> best = board_.recommended(band);
    QStringList channels;
    for (size_t i = 0; i < best.size() && i < 5; ++i)
        channels << QString::number(best[i]);
    QString text = channels.isEmpty() ? QStringLiteral("–") : channels.join(QStringLiteral(", "));
    // Without the band's receiver the board knows only the claims.
    if (!channels.isEmpty() && !board_.knowsTransmitters(band))
        text += QStringLiteral(" (nur nach der Tafel – ob dort gesendet wird, ist unbekannt)");
    adviceLabel_->setText(text);
}

// Redoes the advice, the silence state, the band line, the alarms and the check message on every
// call. The claims table is rebuilt only when its claims changed; otherwise only their check cells
// are updated.
void BoardWindow::refresh() {
    showAdvice();
    if (const StationAnnouncer* announcer = runtime_.announcer()) {
        const bool silent = announcer->silenced();
        silenceButton_->setText(silent ? QStringLiteral("Ansagen wieder &an")
                                       : QStringLiteral("Ansagen &10 Minuten aus"));
        announceLabel_->setText(
            QStringLiteral("Ansagen aus bis %1")
                .arg(announcer->silencedUntil().toString(QStringLiteral("HH:mm"))));
        announceLabel_->setVisible(silent);
    }
    bandsLabel_->setText(board_.bands().line());
    QStringList alarms;
    // The cause is chosen in order: a sender channel gives the sender text, otherwise a wide
    // channel gives the wide-transmitter question. Otherwise it is an unclaimed transmission,
    // worded as current or last seen depending on whether the band's transmitters are known, with
    // the intermod note added.
    for (const FrequencyBoard::Alarm& a : board_.openAlarms()) {
        const QString since = a.since.toString(QStringLiteral("HH:mm"));
        if (a.senderChannel) {
            alarms << QStringLiteral("⚠ %1 seit %2: %3!")
                          .arg(BoardChannelText(a.band, a.channel), since,
                               SenderCause(a.senderChannel, a.senderPilot, a.holderPilot));
            continue;
        }
        if (a.wideChannel) {
            alarms << QStringLiteral("⚠ %1 sendet seit %2 – %3?")
                          .arg(BoardChannelText(a.band, a.channel), since,
                               WideCause(a.wideChannel, a.widePilot));
            continue;
        }
        alarms << (board_.knowsTransmitters(a.band)
                       ? QStringLiteral("⚠ %1 sendet seit %2 – nicht angemeldet!")
                       : QStringLiteral("⚠ %1 zuletzt gesendet %2 – nicht angemeldet!"))
                          .arg(BoardChannelText(a.band, a.channel), since) +
                      IntermodNote(a.intermod);
    }
    alarmsLabel_->setText(alarms.join(u'\n'));
    alarmsLabel_->setVisible(!alarms.isEmpty());
    // The check started here says how it goes, then what it came to.
    if (const auto running = board_.checkOf(checking_.first, checking_.second))
        messageLabel_->setText(BoardChannelText(checking_.first, checking_.second) +
                               QStringLiteral(": ") + running->text);
    const std::vector<BoardClaim> claims = board_.claims();
    // What the transmitter check says of a claim: running or waiting, or where it found it.
    const auto checkCell = [this](const BoardClaim& c) {
        const auto now = board_.checkOf(c.band, c.channel);
        if (now && (now->state == u"running" || now->state == u"waiting"))
            return now->state == u"running"
                       ? QStringLiteral("wird geprüft (noch %1 s)").arg(now->secondsLeft)
                       : QStringLiteral("wartet auf Prüfung");
        const auto checked = board_.checkedOf(c.band, c.channel);
        if (!checked)
            return QString();
        return checked->result.state == TransmitterCheck::State::Wrong
                   ? QStringLiteral("falscher Kanal (%1)").arg(checked->result.channel)
                   : QStringLiteral("geprüft ") + checked->time.toString(QStringLiteral("HH:mm"));
    };
    // With the same count and each row's band, channel and pilot in the same order, only column 5
    // is touched. A cell changes only when its text differs, so the selection and the scroll
    // position survive. The wide and since columns are not compared.
    if (claimsTable_->rowCount() == int(claims.size())) {
        bool same = true;
        for (int row = 0; row < int(claims.size()) && same; ++row) {
            const std::optional<RowClaim> shown = ClaimOfRow(*claimsTable_, row);
            const BoardClaim& c = claims[size_t(row)];
            same = shown && shown->band == c.band && shown->channel == c.channel &&
                   claimsTable_->item(row, 2)->text() == c.pilot;
        }
        if (same) {  // unchanged: the selection stays, the checks' words follow
            for (int row = 0; row < int(claims.size()); ++row) {
                const QString cell = checkCell(claims[size_t(row)]);
                if (claimsTable_->item(row, 5)->text() != cell)
                    claimsTable_->item(row, 5)->setText(cell);
            }
            return;
        }
    }
    // The selection stays on its claim while others come and go, and goes with its claim:
    // it never moves on to another pilot by itself.
    const std::optional<RowClaim> selected = ClaimOfRow(*claimsTable_, claimsTable_->currentRow());
    claimsTable_->clearSelection();
    claimsTable_->setCurrentCell(-1, -1);
    claimsTable_->setRowCount(int(claims.size()));
    for (int row = 0; row < int(claims.size()); ++row) {
        const BoardClaim& c = claims[size_t(row)];
        const QStringList cells{
            c.band == Band::Mhz40 ? QStringLiteral("40 MHz") : QStringLiteral("35 MHz"),
            QString::number(c.channel),
            c.pilot,
            c.wide ? QStringLiteral("ja") : QStringLiteral("nein"),
            c.since.toString(QStringLiteral("HH:mm")) +
                (c.whileSending ? QStringLiteral(" (sendete schon)") : QString()),
            checkCell(c)};
        for (int column = 0; column < cells.size(); ++column)
            claimsTable_->setItem(row, column, new QTableWidgetItem(cells[column]));
        // The roles are set after setItem has created the item, so ClaimOfRow can later read the
        // claim back.
        claimsTable_->item(row, 0)->setData(kBandRole, c.band);
        claimsTable_->item(row, 0)->setData(kChannelRole, c.channel);
        if (selected && selected->band == c.band && selected->channel == c.channel)
            claimsTable_->selectRow(row);
    }
}

// Non-numeric channel text becomes 0, and the board's answer decides. For a transmitting channel
// its own pilot may claim, a Yes repeats the claim with the final argument true. A grant clears
// only the channel, so the name and band stay for the next claim.
void BoardWindow::claim() {
    const int band = bandBox_->currentIndex() == 1 ? Band::Mhz40 : Band::Mhz35;
    const int channel = channelEdit_->text().trimmed().toInt();
    ClaimAnswer answer = board_.claim(band, channel, pilotEdit_->text(), wideBox_->isChecked());
    // Sending on a channel nobody holds: its own pilot may claim it.
    if (answer.outcome == ClaimAnswer::Transmitting && answer.senderMayClaim &&
        QMessageBox::question(
            this, QStringLiteral("Tafel"),
            answer.message + QStringLiteral("\n\nSendest du gerade selbst auf %1?").arg(channel)) ==
            QMessageBox::Yes)
        answer = board_.claim(band, channel, pilotEdit_->text(), wideBox_->isChecked(), true);
    if (answer.outcome == ClaimAnswer::Granted) {
        messageLabel_->setText(answer.message.isEmpty()
                                   ? QStringLiteral("Angemeldet.")
                                   : QStringLiteral("Angemeldet. Achtung: ") + answer.message);
        channelEdit_->clear();
    } else {
        messageLabel_->setText(answer.message);
    }
    refresh();
}

// The pilot's name comes from the table cell, not from the board. The question is shown as plain
// text and defaults to No. The release is recorded as made from the laptop.
void BoardWindow::release() {
    const int row = claimsTable_->currentRow();
    const std::optional<RowClaim> chosen = ClaimOfRow(*claimsTable_, row);
    if (!chosen) {
        messageLabel_->setText(QStringLiteral("Bitte erst eine Anmeldung in der Liste wählen."));
        return;
    }
    const auto [band, channel] = *chosen;
    const QString pilot = claimsTable_->item(row, 2)->text();
    QMessageBox ask(
        QMessageBox::Question, QStringLiteral("Abmelden"),
        QStringLiteral("%1 von %2 abmelden?").arg(BoardChannelText(band, channel), pilot),
        QMessageBox::Yes | QMessageBox::No, this);
    ask.setTextFormat(Qt::PlainText);
    ask.setDefaultButton(QMessageBox::No);
    if (ask.exec() != QMessageBox::Yes)
        return;
    board_.releaseByWarden(band, channel, QString::fromUtf8(kByLaptop));
    messageLabel_->setText(
        QStringLiteral("%1 von %2 abgemeldet.").arg(BoardChannelText(band, channel), pilot));
    refresh();
}

// Remembers the band and channel, so refresh reports this check's progress and result in the
// message label while the board still has it.
void BoardWindow::check() {
    const std::optional<RowClaim> chosen = ClaimOfRow(*claimsTable_, claimsTable_->currentRow());
    if (!chosen) {
        messageLabel_->setText(QStringLiteral("Bitte erst eine Anmeldung in der Liste wählen."));
        return;
    }
    const auto [band, channel] = *chosen;
    checking_ = {band, channel};
    board_.startCheckByWarden(band, channel);
    refresh();
}

// Toggles between ending the silence and silencing. Both are recorded as made from the laptop, and
// refresh then updates the button and the note.
void BoardWindow::silence() {
    StationAnnouncer* announcer = runtime_.announcer();
    if (!announcer)
        return;
    if (announcer->silenced())
        announcer->endSilence(QString::fromUtf8(kByLaptop));
    else
        announcer->silence(QString::fromUtf8(kByLaptop));
    refresh();
}

// The code is typed hidden; cancelling does nothing. Only a match with the stored warden code
// clears the board, recorded as by the warden. A wrong code leaves the board as it is.
void BoardWindow::clear() {
    bool ok = false;
    const QString code = QInputDialog::getText(this, QStringLiteral("Tafel leeren"),
                                               QStringLiteral("Code des Flugleiters:"),
                                               QLineEdit::Password, QString(), &ok);
    if (!ok)
        return;
    if (!BoardCodes::Matches(code,
                             BoardCodes::Stored(runtime_.settings(), BoardCodes::Which::Warden))) {
        messageLabel_->setText(QStringLiteral("Falscher Code; die Tafel bleibt, wie sie ist."));
        return;
    }
    board_.clear(QString::fromUtf8(kByWarden));
    messageLabel_->setText(QStringLiteral("Die Tafel ist leer."));
    refresh();
}
