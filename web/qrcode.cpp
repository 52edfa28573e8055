// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/qrcode.h"

#include <qrencode.h>

QrCode::QrCode(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets libqrencode pick the smallest version that fits, and 8-bit mode takes the
    // UTF-8 bytes as they are. On failure size_ stays 0, so isValid() is false and svg() gives a
    // blank white square of side 8.
    QRcode* code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return;
    size_ = code->width;
    // The library's data holds width × width bytes row by row, the same order dark() indexes with
    // y * size + x.
    modules_.resize(size_t(size_) * size_t(size_));
    // Bit 0 of each byte is the module's colour (1: dark); the others say what it belongs to.
    for (size_t i = 0; i < modules_.size(); ++i)
        modules_[i] = (code->data[i] & 1) != 0;
    QRcode_free(code);
}

QString QrCode::svg() const {
    // A 25-module code, for example, gives a 33-unit square.
    const int side = size_ + 2 * kQuietZone;
    QString path;
    for (int y = 0; y < size_; ++y) {
        for (int x = 0; x < size_; ++x) {
            if (dark(x, y))
                path += QStringLiteral("M%1 %2h1v1h-1z").arg(x + kQuietZone).arg(y + kQuietZone);
        }
    }
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %1\" "
               "shape-rendering=\"crispEdges\"><rect width=\"%1\" height=\"%1\" fill=\"#fff\"/>"
               "<path fill=\"#000\" d=\"%2\"/></svg>\n")
        .arg(side)
        .arg(path);
}
