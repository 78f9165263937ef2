#include "forms/FormsRuntime.h"
#include "app/Application.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>

namespace {

// Qt ends the process with an English abort when its platform finds no display to open. While
// the application starts, such a fatal message becomes the Chinese advice scripts/run gives,
// and exit code 1.
QtMessageHandler qtHandler = nullptr;

void noDisplayHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        if (qtHandler)
            qtHandler(type, context, message);
        return;
    }
    const QByteArray display = qgetenv("DISPLAY");
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (display.isEmpty())
        std::fputs("Vantrel 需要图形显示，但没有找到（DISPLAY 未设置）。\n", stderr);
    else
        std::fprintf(stderr, "Vantrel 需要图形显示，但无法连接显示“%s”。\n", display.constData());
    std::fputs("请在图形桌面中启动，或在虚拟显示下运行：xvfb-run -a Vantrel\n", stderr);
    std::_Exit(1);
}

} // namespace

int main(int argc, char *argv[])
{
    qtHandler = qInstallMessageHandler(noDisplayHandler);
    QApplication qtApp(argc, argv);
    qInstallMessageHandler(qtHandler);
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
