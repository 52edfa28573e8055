// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/testwidgets.h"

#include "tests/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWidget>

// Only when WELLIX_SCREENSHOTS is set. A window is captured from the screen within its frame
// rectangle, so anything overlapping it appears too. A null window captures the whole screen.
// Returns the saved path, or empty when there is nothing to save.
QString SaveScreenshot(const QString& name, QWidget* window) {
    const QByteArray folder = qgetenv("WELLIX_SCREENSHOTS");
    if (folder.isEmpty())
        return QString();
    QDir().mkpath(QString::fromLocal8Bit(folder));
    const QString path = QString::fromLocal8Bit(folder) + u'/' + name + QStringLiteral(".png");
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QString();
    const QPixmap shot =
        window
            ? screen->grabWindow(0, window->frameGeometry().x(), window->frameGeometry().y(),
                                 window->frameGeometry().width(), window->frameGeometry().height())
            : screen->grabWindow(0);
    return shot.save(path) ? path : QString();
}

// True while the same test is running and the deadline has not passed. Once it expires, the test
// is failed once and false ends the waiting.
bool KeepWaitingFor(const char* what, const QByteArray& testFunction,
                    const QDeadlineTimer& deadline) {
    if (testFunction != QTest::currentTestFunction())
        return false;  // that test is over; it no longer waits
    if (!deadline.hasExpired())
        return true;
    const QByteArray message = QByteArray(what) + " never showed";
    QTest::qFail(message.constData(), __FILE__, __LINE__);
    return false;
}

// Polls every 50 ms and accepts the first visible message box, storing its title and text. The
// poll function holds only a weak reference to itself; each queued timer holds the strong one.
// When no further timer is queued, the function is freed. title and text must outlive the polling.
void AnswerNextMessageBox(QString* title, QString* text, int deadlineMs) {
    const QByteArray test = QTest::currentTestFunction();
    const QDeadlineTimer deadline(deadlineMs);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [title, text, test, deadline, weak = std::weak_ptr<std::function<void()>>(poll)] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                *title = box->windowTitle();
                *text = box->text();
                box->accept();
                return;
            }
        }
        if (!KeepWaitingFor("QMessageBox", test, deadline))
            return;
        if (auto next = weak.lock())
            QTimer::singleShot(50, [next] { (*next)(); });
    };
    QTimer::singleShot(50, [poll] { (*poll)(); });
}

// Counts distinct colours on every second pixel in both directions, stopping at 64. A dialog drawn
// blank or plain therefore shows few colours.
DialogSeen LookAt(QWidget* dialog, const QList<const char*>& controls) {
    DialogSeen seen;
    seen.shown = dialog->isVisible();
    seen.title = dialog->windowTitle();
    for (const char* name : controls) {
        auto* control = dialog->findChild<QWidget*>(QLatin1String(name));
        if (!control || !control->isVisible())
            seen.missing << QLatin1String(name);
    }
    for (QLabel* label : dialog->findChildren<QLabel*>())
        seen.text += label->text() + u'\n';
    const QImage picture = dialog->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width() && colours.size() < 64; x += 2)
            colours.insert(picture.pixel(x, y));
    seen.colours = int(colours.size());
    return seen;
}

// The first key is pressed with Alt to open a menu bar entry; each later key goes to whichever
// popup is active then. A failed check returns from this function early.
void chooseFromMenu(QWidget* window, QList<Qt::Key> keys) {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, keys.takeFirst(), Qt::AltModifier);
    for (Qt::Key key : keys) {
        QTRY_VERIFY2(QApplication::activePopupWidget(), "no menu opened");
        QTest::keyClick(QApplication::activePopupWidget(), key);
    }
}

// Found by object name; nullptr when the window has no such action.
QAction* menuAction(QWidget* window, const char* name) {
    return window->findChild<QAction*>(QLatin1String(name));
}
