/*
 * Creates the Qt application, prepares it, and returns View::Main's exit code.
 */
#include "viewermain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    PrepareViewerApplication(app);
    return View::Main(app);
}
