#include "forms/FormsRuntime.h"
#include "app/Application.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QStandardPaths>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication qtApp(argc, argv);
    vantrel::FormsRuntime::install();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QStringLiteral(VANTREL_DESKTOP_ID));
    // Wayland takes the icon from the desktop file; X11 window managers from the window. The
    // icon exists once installed; from the build folder the window simply has none. One file of
    // the size a title bar or task switcher shows, found by name: the theme would open and
    // convert every size it has (up to 512 px) before the first paint, for the window manager
    // to pick one.
    const qreal scale = qtApp.primaryScreen() ? qtApp.primaryScreen()->devicePixelRatio() : 1.0;
    for (const int size : {48, 64, 128, 256, 512}) {
        if (size < 48 * scale)
            continue;
        const QString icon = QStandardPaths::locate(
            QStandardPaths::GenericDataLocation,
            QStringLiteral("icons/hicolor/%1x%1/apps/" VANTREL_DESKTOP_ID ".png").arg(size));
        if (!icon.isEmpty()) {
            QGuiApplication::setWindowIcon(QIcon(icon));
            break;
        }
    }
    if (qtApp.arguments().size() > 1)
        std::fputs("Vantrel 不接受命令行参数，已忽略。\n", stderr);

    vantrel::Application app;
    app.start();
    if (app.hasEnded())
        return 0;
    return qtApp.exec();
}
