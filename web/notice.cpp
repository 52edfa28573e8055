// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/notice.h"

#include "web/qrcode.h"

// Builds the page as one HTML string in reading order (head and heading, the Wi-Fi line when there
// is one, the QR code with the address under it, the numbered steps, the handbook address) and
// returns it as UTF-8 bytes.
QByteArray NoticePage(const QString& pageUrl, const QString& wifiName, bool board) {
    // The escaped address goes into the HTML text and the aria-label only; the QR code below is
    // made from the unescaped pageUrl, so a phone reads "&" where the page shows "&amp;".
    const QString url = pageUrl.toHtmlEscaped();
    const QString title =
        board ? QStringLiteral("Frequenztafel am Platz") : QStringLiteral("Band am Platz");
    QString page = QStringLiteral(
                       "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<title>Wellix – %1</title>\n"
                       "<link rel=\"stylesheet\" href=\"/aushang.css\">\n"
                       "</head>\n<body>\n<main>\n<h1>%1</h1>\n")
                       .arg(title);
    // With an empty Wi-Fi name the line is left out, and the first step below starts with scanning
    // the code.
    if (!wifiName.isEmpty())
        page +=
            QStringLiteral("<p class=\"big\">WLAN: <b>%1</b></p>\n").arg(wifiName.toHtmlEscaped());
    // The two-argument arg() fills %1 and %2 in one pass, so a "%2" inside the address is not
    // replaced by the SVG; %1 appears twice, as the label and as the visible address.
    page += QStringLiteral(
                "<div class=\"qr\" role=\"img\" aria-label=\"QR-Code: %1\">%2</div>\n"
                "<p class=\"big\"><b>%1</b></p>\n")
                .arg(url, QrCode(pageUrl).svg());
    // The first step, shared by both variants; with a Wi-Fi name "X" it reads "Mit dem WLAN „X“
    // verbinden, den Code … scannen", without one just "Code … scannen".
    const QString open =
        QStringLiteral(
            "<li>%1Code mit der Kamera scannen oder die Adresse "
            "öffnen.</li>\n")
            .arg(wifiName.isEmpty() ? QString()
                                    : QStringLiteral("Mit dem WLAN „%1“ verbinden, den ")
                                          .arg(wifiName.toHtmlEscaped()));
    // A station with a board gets the claim and release steps; otherwise the page only shows the
    // band.
    if (board)
        page += QStringLiteral("<ol>\n") + open +
                QStringLiteral(
                    "<li>Den Kanal antippen, Name und Vereinscode eingeben, „Anmelden“ – erst "
                    "dann einschalten.</li>\n"
                    "<li>Nach dem Fliegen den Kanal wieder antippen und „Abmelden“.</li>\n"
                    "</ol>\n");
    else
        page += QStringLiteral("<ol>\n") + open +
                QStringLiteral(
                    "<li>Die Seite zeigt jeden Kanal: frei, belegt – oder unbekannt, solange die "
                    "Station ihn nicht sieht.</li>\n"
                    "<li>Anmelden kann man hier nicht: den Kanal absprechen, wie es am Platz "
                    "üblich ist, erst dann einschalten.</li>\n"
                    "</ol>\n");
    // The handbook on the station itself, for whoever wants to read more.
    const QString handbook = pageUrl.endsWith(u'/') ? pageUrl + QStringLiteral("handbuch")
                                                    : pageUrl + QStringLiteral("/handbuch");
    // The handbook address is joined with exactly one slash ("…:8080" and "…:8080/" both give
    // "…:8080/handbuch") and escaped only here, where it is written.
    page += QStringLiteral("<p>Handbuch für Piloten, Flugleiter und Veranstalter: <b>%1</b></p>\n")
                .arg(handbook.toHtmlEscaped());
    page += QStringLiteral("</main>\n</body>\n</html>\n");
    // The bytes are UTF-8 to match the charset the head declares.
    return page.toUtf8();
}
