// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/qttranslations.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

// What a command line leaves the program to do before anything else: print `message` (to
// standard error when `code` is not 0) and end with `code`. Help, version and wrong options.
struct CommandLineExit {
    int code = 0;
    QString message;
};

// A program's command line read before any application object exists, with German texts: the
// description, "-h/--help" and "-v/--version", and the program's own options added to parser().
class ProgramCommandLine {
public:
    ProgramCommandLine(const char* program, const QString& description);

    QCommandLineParser& parser() { return parser_; }

    // Reads the arguments (the program's name first). An exit for help, version, an unknown
    // option or, unless positional arguments are expected, any positional argument.
    std::optional<CommandLineExit> parse(const QStringList& arguments,
                                         bool takesPositional = false);
    // A usage error of the program's own: the text and the hint to --help, status 2.
    CommandLineExit usageError(const QString& text) const;

private:
    QtTextsForParsing german_;
    QString name_;     // the name the version line shows
    QString program_;  // as it was called, for messages
    QCommandLineParser parser_;
    QCommandLineOption help_;
    QCommandLineOption version_;
};

// The arguments of main() as strings.
QStringList ArgumentsOf(int argc, char* argv[]);

// Prints the exit's message where it belongs; the exit status.
int FinishWithMessage(const CommandLineExit& exit);
