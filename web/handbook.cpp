// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/handbook.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Opens the name under the compiled-in ":/handbuch/" resources; a name with no such resource
// yields nothing, so HandbookFileFor gives nothing and the request ends as a 404.
std::optional<HandbookFile> Compiled(const QString& name, const char* type) {
    QFile file(QStringLiteral(":/handbuch/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return HandbookFile{file.readAll(), type};
}

}  // namespace

bool IsHandbookPath(const QString& path) {
    // "/handbuch" alone or anything below "/handbuch/" counts, but "/handbuchx" does not.
    return path == u"/handbuch" || path.startsWith(u"/handbuch/");
}

std::optional<HandbookFile> HandbookFileFor(const QString& path) {
    if (path == u"/handbuch" || path == u"/handbuch/")
        return Compiled(QStringLiteral("index.html"), "text/html; charset=utf-8");
    if (path == u"/handbuch/handbuch.css")
        return Compiled(QStringLiteral("handbuch.css"), "text/css; charset=utf-8");
    // Names of letters only for pages, of letters, digits and "-" for pictures: nothing else
    // (no dot, no slash) ever reaches the resources.
    static const QRegularExpression page(QStringLiteral("^/handbuch/([a-z]{1,32})$"));
    // For example, "/handbuch/bilder/board-phone.png" captures "board-phone.png" and opens
    // "bilder/board-phone.png"; a name longer than 64 characters before ".png" does not match.
    static const QRegularExpression picture(
        QStringLiteral("^/handbuch/bilder/([a-z0-9-]{1,64}\\.png)$"));
    // "index" is refused as a page name, so index.html answers only under "/handbuch" and
    // "/handbuch/".
    if (const QRegularExpressionMatch m = page.match(path);
        m.hasMatch() && m.captured(1) != u"index")
        return Compiled(m.captured(1) + QStringLiteral(".html"), "text/html; charset=utf-8");
    if (const QRegularExpressionMatch m = picture.match(path); m.hasMatch())
        return Compiled(QStringLiteral("bilder/") + m.captured(1), "image/png");
    return std::nullopt;
}
