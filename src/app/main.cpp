#include "forms/FormsRuntime.h"
#include "app/Application.h"

#include <QApplication>
#include <QIcon>
#include <QStandardPaths>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication qtApp(argc, argv);
    vantrel::FormsRuntime::install();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QStringLiteral(VANTREL_DESKTOP_ID));
    // Wayland takes the icon from the desktop file; X11 window managers from the window. The
    // themed icon exists once installed; from the build folder the window simply has none.
    // Looked for by its file first: the theme's search reads every index.theme on the way, a
    // tenth of the start-up under X11, to find nothing.
    if (!QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                QStringLiteral("icons/hicolor/scalable/apps/" VANTREL_DESKTOP_ID ".svg"))
             .isEmpty())
        QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(VANTREL_DESKTOP_ID)));
    if (qtApp.arguments().size() > 1)
        std::fputs("Vantrel 不接受命令行参数，已忽略。\n", stderr);

    vantrel::Application app;
    app.start();
    if (app.hasEnded())
        return 0;
    return qtApp.exec();
}
