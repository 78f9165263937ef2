/*
 * Finds the database to open by trying sources in order: for the report its own variable and
 * settings key first, then the general pair, then the mapped design path. A configured value or a
 * server argument goes through checked(), along with a text saying where it came from.
 */
#include "data/DatabaseLocation.h"
#include "data/Database.h"
#include "core/DatabasePath.h"
#include "data/PgDatabase.h"

#include <QFileInfo>
#include <QSettings>

namespace vantrel {

namespace {

QSettings settings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantrel"), QStringLiteral("Vantrel"));
}

} // namespace

QString DatabaseLocation::settingsFile()
{
    return settings().fileName();
}

QString DatabaseLocation::checked(const QString &location, const QString &source)
{
    if (Database::isServer(location))
        PgDatabase::refusePassword(location, source);
    // A relative file path stays relative here; only fromArgument() makes one absolute.
    return location.trimmed();
}

QString DatabaseLocation::configured(const char *variable, const char *key)
{
    const QString fromEnvironment = qEnvironmentVariable(variable);
    // A variable holding only blanks counts as unset, so the settings key is still consulted.
    if (!fromEnvironment.trimmed().isEmpty())
        return checked(fromEnvironment, QStringLiteral("环境变量 %1").arg(QLatin1String(variable)));
    const QString fromSettings = settings().value(QLatin1String(key)).toString();
    if (!fromSettings.trimmed().isEmpty())
        return checked(fromSettings, QStringLiteral("设置文件“%1”中的 %2").arg(settingsFile(), QLatin1String(key)));
    // Null tells resolve() and resolveForReport() to fall back.
    return QString();
}

QString DatabaseLocation::resolve(const QString &designPath)
{
    const QString location = configured(environmentVariable, settingsKey);
    return location.isNull() ? DatabasePath::map(designPath) : location;
}

QString DatabaseLocation::resolveForReport(const QString &designPath)
{
    const QString location = configured(reportEnvironmentVariable, reportSettingsKey);
    return location.isNull() ? resolve(designPath) : location;
}

QString DatabaseLocation::fromArgument(const QString &text, const QString &option)
{
    // Tested first, because absoluteFilePath() would turn a connection string into a path under
    // the current directory.
    if (Database::isServer(text))
        return checked(text, QStringLiteral("参数 %1").arg(option));
    return QFileInfo(text).absoluteFilePath();
}

QString DatabaseLocation::describe(const QString &location)
{
    if (Database::isServer(location))
        return QStringLiteral("图书数据在数据库服务器上：%1").arg(location);
    return QStringLiteral("图书数据在文件中：%1").arg(location);
}

} // namespace vantrel
