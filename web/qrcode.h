// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <vector>

// A QR code of a text (the page's address, for phones' cameras), made by libqrencode with
// medium error correction.
class QrCode {
public:
    explicit QrCode(const QString& text);
    bool isValid() const { return size_ > 0; }
    // Modules per side, without the quiet zone.
    int size() const { return size_; }
    bool dark(int x, int y) const { return modules_[size_t(y * size_ + x)]; }
    // The code as SVG: one path of dark modules on white, with the quiet zone of four modules
    // the standard asks for; scalable, crisp at any size.
    QString svg() const;

    static constexpr int kQuietZone = 4;

private:
    int size_ = 0;
    std::vector<bool> modules_;
};
