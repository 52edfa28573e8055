// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/programcommandline.h"

#include <cstdio>

// german_ is declared first, so its application object and German translations exist before the
// parser and the options are built.
ProgramCommandLine::ProgramCommandLine(const char* program, const QString& description)
    : german_(program),
      name_(QString::fromLatin1(program)),
      program_(name_),
      help_({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Diese Hilfe zeigen.")),
      version_({QStringLiteral("v"), QStringLiteral("version")},
               QStringLiteral("Version zeigen.")) {
    parser_.setApplicationDescription(description);
    parser_.addOption(help_);
    parser_.addOption(version_);
}

CommandLineExit ProgramCommandLine::usageError(const QString& text) const {
    return {2, program_ + QStringLiteral(": ") + text + QStringLiteral("\nHilfe: ") + program_ +
                   QStringLiteral(" --help\n")};
}

std::optional<CommandLineExit> ProgramCommandLine::parse(const QStringList& arguments,
                                                         bool takesPositional) {
    // The name as called is used for messages. The fixed name is used when the argument list is
    // empty.
    program_ = arguments.value(0, name_);
    // An unknown option or a missing value ends here with status 2 and the parser's text.
    if (!parser_.parse(arguments))
        return usageError(parser_.errorText());
    if (!takesPositional && !parser_.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unbekanntes Argument: ") +
                          parser_.positionalArguments().constFirst());
    // Without an application object the parser does not know the program's name.
    if (parser_.isSet(help_))
        return CommandLineExit{0, parser_.helpText()};
    // Help is checked before version, so giving both shows the help.
    if (parser_.isSet(version_))
        return CommandLineExit{0, name_ + QStringLiteral(" " WELLIX_VERSION "\n")};
    return std::nullopt;
}

QStringList ArgumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

int FinishWithMessage(const CommandLineExit& exit) {
    // Status 0 goes to standard output, any other status to standard error. qPrintable converts
    // with the local 8-bit encoding.
    std::fputs(qPrintable(exit.message), exit.code == 0 ? stdout : stderr);
    return exit.code;
}
