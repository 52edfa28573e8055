// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Qt's own texts (file dialogs, message box buttons, the headings of --help) in German, as the
// programs speak it, when the user's language is German or not set at all. Needs an application
// object; installs once per application object.
void InstallQtTranslations();

// Whether the user's language is German or not set (no LANGUAGE, LC_ALL, LC_MESSAGES or LANG,
// or the C locale).
bool UsesGerman();

#include <memory>

class QCoreApplication;

// While it lives, Qt's texts come in German (as InstallQtTranslations says) also where no
// application object exists yet, as when the command line is read before the window library
// is loaded: it then makes a short-lived one of its own.
class QtTextsForParsing {
public:
    // `program`: the name --help shows.
    explicit QtTextsForParsing(const char* program);
    ~QtTextsForParsing();
    QtTextsForParsing(const QtTextsForParsing&) = delete;
    QtTextsForParsing& operator=(const QtTextsForParsing&) = delete;

private:
    std::unique_ptr<QCoreApplication> app_;
};
