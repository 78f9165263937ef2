/*
 * Maps a Windows path into the program's data folder: outside Windows, "E:\VB\wssdk97.mdb" becomes
 * "E/VB/wssdk97.mdb" below it.
 */
#include "core/DatabasePath.h"

#include <QDir>
#include <QStandardPaths>

namespace vantrel {

QString DatabasePath::map(const QString &windowsPath)
{
#ifdef Q_OS_WIN
    return windowsPath;
#else
    QString rest = windowsPath;
    QString drive;
    if (rest.size() >= 2 && rest.at(1) == QLatin1Char(':') && rest.at(0).isLetter()) {
        // Upper case, so that "e:" and "E:" lead to one folder on a case-sensitive file system.
        drive = rest.left(1).toUpper();
        rest = rest.mid(2);
    }
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir::cleanPath(drive.isEmpty() ? base + QLatin1Char('/') + rest
                                           : base + QLatin1Char('/') + drive + QLatin1Char('/') + rest);
#endif
}

} // namespace vantrel
