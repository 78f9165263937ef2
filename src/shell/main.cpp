/*
 * Starts the GUI program: names it, installs fonts and Qt's texts before any window is made, then
 * runs the event loop.
 */
#include "Application.h"
#include "FontDesign.h"
#include "UiLanguage.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication qtApp(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vantrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.00"));
    // Closing the last window does not by itself end the event loop.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (qtApp.arguments().size() > 1)
        std::fputs("Vantrel 不接受命令行参数，已忽略。\n", stderr);
    vantrel::FontDesign::installSubstitutions();
    vantrel::UiLanguage::install();

    vantrel::Application app;
    app.start();
    // A quit requested before exec() would have no effect, so an end during start() is tested
    // here.
    if (app.hasEnded())
        return 0;
    return qtApp.exec();
}
