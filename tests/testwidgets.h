// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers for tests that drive real windows and dialogs.

#include <QApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Saves a screenshot of a widget's window (or of the screen) under the screenshot folder and
// returns its path; empty when no folder was configured.
QString SaveScreenshot(const QString& name, class QWidget* window = nullptr);

// What a test saw of a dialog while it was up: its title, the named controls that were not
// visible, the text of its labels, and how many colours its picture has.
struct DialogSeen {
    bool shown = false;
    QString title;
    QStringList missing;
    QString text;
    int colours = 0;
};
DialogSeen LookAt(QWidget* dialog, const QList<const char*>& controls);

// Presses OK on the next message box that shows and hands back its title and text. Fails the
// running test when no box comes within the deadline.
void AnswerNextMessageBox(QString* title, QString* text, int deadlineMs = 60000);

// Whether a helper that waits for a dialog may go on waiting: true while the test that started
// it runs and the deadline has not passed. At the deadline it fails that test, naming `what`.
bool KeepWaitingFor(const char* what, const QByteArray& testFunction,
                    const QDeadlineTimer& deadline);

// Runs `action` on the next modal dialog of type T once it shows (for driving dialogs that
// exec() their own event loop). Fails the running test when none comes within the deadline.
template <typename T, typename Action>
void WhenModal(Action action, int deadlineMs = 60000) {
    const QByteArray test = QTest::currentTestFunction();
    const QDeadlineTimer deadline(deadlineMs);
    std::shared_ptr<std::function<void()>> poll = std::make_shared<std::function<void()>>();
    *poll = [action, test, deadline, weak = std::weak_ptr<std::function<void()>>(poll)] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            action(dialog);
            return;
        }
        if (!KeepWaitingFor(T::staticMetaObject.className(), test, deadline))
            return;
        if (auto next = weak.lock())
            QTimer::singleShot(25, [next] { (*next)(); });
    };
    QTimer::singleShot(25, [poll] { (*poll)(); });
}

// Walks the menus with the keyboard as a person would: Alt and the first access key on the
// window, then each further access key in the menu that opened.
void chooseFromMenu(class QWidget* window, QList<Qt::Key> keys);
// A window's menu entry by its object name.
class QAction* menuAction(class QWidget* window, const char* name);
