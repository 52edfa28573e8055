// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/notice.h"

#include "web/qrcode.h"

QByteArray NoticePage(const QString& pageUrl, const QString& wifiName) {
    const QString url = pageUrl.toHtmlEscaped();
    QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Wellix – Frequenztafel am Platz</title>\n"
        "<link rel=\"stylesheet\" href=\"/aushang.css\">\n"
        "</head>\n<body>\n<main>\n<h1>Frequenztafel am Platz</h1>\n");
    if (!wifiName.isEmpty())
        page +=
            QStringLiteral("<p class=\"big\">WLAN: <b>%1</b></p>\n").arg(wifiName.toHtmlEscaped());
    page += QStringLiteral(
                "<div class=\"qr\" role=\"img\" aria-label=\"QR-Code: %1\">%2</div>\n"
                "<p class=\"big\"><b>%1</b></p>\n")
                .arg(url, QrCode(pageUrl).svg());
    page += QStringLiteral(
                "<ol>\n"
                "<li>%1Code mit der Kamera scannen oder die Adresse öffnen.</li>\n"
                "<li>Den Kanal antippen, Name und Vereinscode eingeben, „Anmelden“ – erst dann "
                "einschalten.</li>\n"
                "<li>Nach dem Fliegen den Kanal wieder antippen und „Abmelden“.</li>\n"
                "</ol>\n</main>\n</body>\n</html>\n")
                .arg(wifiName.isEmpty() ? QString()
                                        : QStringLiteral("Mit dem WLAN „%1“ verbinden, den ")
                                              .arg(wifiName.toHtmlEscaped()));
    return page.toUtf8();
}
