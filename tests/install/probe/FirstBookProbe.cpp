#include "FirstBookProbe.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdio>

FirstBookProbe::FirstBookProbe(QObject *parent)
    : QObject(parent),
      m_reportPath(qEnvironmentVariable("VANTREL_PROBE_REPORT"))
{
    // Made while QGuiApplication is still being constructed: the filter on the application
    // sees every event from the first window on.
    QCoreApplication::instance()->installEventFilter(this);
    QTimer::singleShot(30000, this, &FirstBookProbe::giveUp);
}

bool FirstBookProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_seen && event->type() == QEvent::Paint && watched->objectName() == QLatin1String("Text1")) {
        auto *box = qobject_cast<QWidget *>(watched);
        QWidget *window = box ? box->window() : nullptr;
        if (window && window->objectName() == QLatin1String("Form1")) {
            m_seen = true;
            // Report once this paint has been delivered and the event loop is back.
            QTimer::singleShot(0, this, [this, window] { report(window); });
        }
    }
    return QObject::eventFilter(watched, event);
}

void FirstBookProbe::report(QWidget *browseWindow)
{
    QString text;
    const auto line = [&text](const QString &key, const QString &value) {
        text += key + QLatin1Char('=') + QString(value).replace(QLatin1Char('\n'), QLatin1String("\\n")) + QLatin1Char('\n');
    };
    line(QStringLiteral("window"), browseWindow->windowTitle());
    line(QStringLiteral("visible"), browseWindow->isVisible() ? QStringLiteral("1") : QStringLiteral("0"));
    line(QStringLiteral("desktop"), QGuiApplication::desktopFileName());
    line(QStringLiteral("icon"), browseWindow->windowIcon().isNull() ? QStringLiteral("0") : QStringLiteral("1"));
    for (int i = 1; i <= 7; ++i) {
        const QString name = QStringLiteral("Text%1").arg(i);
        auto *box = browseWindow->findChild<QLineEdit *>(name);
        line(name, box ? box->text() : QStringLiteral("<missing>"));
    }
    // The faces actually drawn: a 宋体 box, a 楷体 label, and the interface (menus, buttons).
    const auto face = [&line](const QString &key, const QFont &font) {
        const QString family = QFontInfo(font).family();
        line(key, family);
        line(key + QLatin1String("Chinese"),
             QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese) ? QStringLiteral("1")
                                                                                              : QStringLiteral("0"));
    };
    if (auto *box = browseWindow->findChild<QWidget *>(QStringLiteral("Text1")))
        face(QStringLiteral("faceSong"), box->font());
    if (auto *label = browseWindow->findChild<QWidget *>(QStringLiteral("Label1")))
        face(QStringLiteral("faceKai"), label->font());
    face(QStringLiteral("faceInterface"), QApplication::font("QMenuBar"));
    line(QStringLiteral("qtbaseOK"), QCoreApplication::translate("QPlatformTheme", "OK"));
    // Every library mapped by the first paint, by file name: what start-up paid to load.
    QStringList libraries;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly)) {
        for (const QByteArray &entry : maps.readAll().split('\n')) {
            const QString path = QString::fromLocal8Bit(entry.mid(entry.indexOf('/')));
            const QString name = path.section(QLatin1Char('/'), -1);
            if (entry.contains('/') && name.contains(QLatin1String(".so")) && !libraries.contains(name))
                libraries << name;
        }
    }
    line(QStringLiteral("libraries"), libraries.join(QLatin1Char(' ')));

    const QString shot = qEnvironmentVariable("VANTREL_PROBE_SHOT");
    if (!shot.isEmpty())
        browseWindow->grab().save(shot, "PNG");

    QFile file(m_reportPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "probe: cannot write %s\n", qPrintable(m_reportPath));
        QCoreApplication::exit(4);
        return;
    }
    file.write(text.toUtf8());
    file.close();
    QCoreApplication::quit();
}

void FirstBookProbe::giveUp()
{
    if (m_seen)
        return;
    std::fputs("probe: the browse window's first box was never painted\n", stderr);
    QCoreApplication::exit(3);
}
