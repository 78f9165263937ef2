#include "forms/FormsRuntime.h"
#include "app/Application.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication qtApp(argc, argv);
    vantrel::FormsRuntime::install();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QStringLiteral(VANTREL_DESKTOP_ID));
    if (qtApp.arguments().size() > 1)
        std::fputs("Vantrel 不接受命令行参数，已忽略。\n", stderr);

    vantrel::Application app;
    app.start();
    if (app.hasEnded())
        return 0;
    return qtApp.exec();
}
