// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

bool UsesGerman() {
    // The first of these that is set decides, as for the C library's messages.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (value.isEmpty())
            continue;
        return value.startsWith("de") || value == "C" || value.startsWith("C.") || value == "POSIX";
    }
    return true;
}

void InstallQtTranslations() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !UsesGerman())
        return;
    // One translator per application object; it goes with it.
    if (app->findChild<QTranslator*>(QStringLiteral("qtbase_de")))
        return;
    auto* translator = new QTranslator(app);
    translator->setObjectName(QStringLiteral("qtbase_de"));
    if (translator->load(QStringLiteral("qtbase_de"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

QtTextsForParsing::QtTextsForParsing(const char* program) {
    if (!QCoreApplication::instance()) {
        // The application keeps its arguments for its whole life.
        static QByteArray name;
        static char* argv[] = {nullptr, nullptr};
        static int argc = 1;
        name = program;
        argv[0] = name.data();
        app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    InstallQtTranslations();
}

QtTextsForParsing::~QtTextsForParsing() = default;
