// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/displayguard.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const char* gMessage = nullptr;
QtMessageHandler gPrevious = nullptr;
bool gGuarding = false;
// What the window system's plugin said while the display was being opened: said only when a
// display was found, since without one the program's own line says it all.
struct Held {
    QtMsgType type;
    QString category;
    QString text;
};
std::vector<Held> gHeld;

void Pass(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (gPrevious) {
        gPrevious(type, context, text);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

[[noreturn]] void SayAndEnd() {
    std::fprintf(stderr, "%s\n", gMessage);
    std::fflush(stderr);
    std::_Exit(1);
}

// Qt ends with a fatal message when its window system cannot be reached; that is the case
// this guard speaks for. Every other message goes where it went before.
void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg &&
        (text.contains(QLatin1String("could not connect to display")) ||
         text.contains(QLatin1String("no Qt platform plugin could be initialized")) ||
         text.contains(QLatin1String("Could not load the Qt platform plugin"))))
        SayAndEnd();
    if (gGuarding && context.category && qstrncmp(context.category, "qt.qpa", 6) == 0) {
        gHeld.push_back({type, QString::fromLatin1(context.category), text});
        return;
    }
    Pass(type, context, text);
}

}  // namespace

void GuardAgainstNoDisplay(const char* message) {
    gMessage = message;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Qt picks Wayland or X11 by these when no platform is named.
    const bool display =
        qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if ((platform.isEmpty() || platform.startsWith("xcb") || platform.startsWith("wayland")) &&
        !display)
        SayAndEnd();
    gGuarding = true;
    gPrevious = qInstallMessageHandler(Handler);
}

void DisplayFound() {
    gGuarding = false;
    for (const Held& held : gHeld) {
        const QByteArray category = held.category.toLatin1();
        const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
        Pass(held.type, context, held.text);
    }
    gHeld.clear();
}
