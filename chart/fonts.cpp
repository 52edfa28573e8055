// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/fonts.h"

#include <QGuiApplication>
#include <QStringList>

// Both program fonts and Arial map to the same list, which is tried in order, so every text falls
// back to the same sans face.
void RegisterFontSubstitutions() {
    const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    QFont::insertSubstitutions(kTextFont, sans);
    QFont::insertSubstitutions(kSmallFont, sans);
    QFont::insertSubstitutions(QStringLiteral("Arial"), sans);
}

void UseProgramFont() {
    RegisterFontSubstitutions();
    // The substitutions are registered before the default font is set, so it resolves through
    // them.
    QGuiApplication::setFont(QFont(kTextFont, 8));
}

QString FontNameForSize(int pointSize) {
    return pointSize >= 8 ? kTextFont : kSmallFont;
}
