// SPDX-License-Identifier: GPL-3.0-or-later
// wellix-icons: writes the programs' icons as PNG files into a hicolor icon theme tree.
// Usage: wellix-icons OUTDIR  ->  OUTDIR/<n>x<n>/apps/{wellix,wellixview}.png

#include "widgets/appicon.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: wellix-icons OUTDIR\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (int size : {16, 24, 32, 48, 64, 128, 192, 256, 512}) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
        if (!QDir().mkpath(dir) ||
            !PaintWellixIcon(size, false).save(dir + QStringLiteral("/wellix.png")) ||
            !PaintWellixIcon(size, true).save(dir + QStringLiteral("/wellixview.png"))) {
            std::fprintf(stderr, "wellix-icons: cannot write into %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
