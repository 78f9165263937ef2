#include "data/Connection1.h"
#include "data/Database.h"
#include "data/DatabaseLocation.h"
#include "core/Error.h"

namespace vantrel {

Connection1::Connection1(const QString &connectionString)
    : m_text(connectionString),
      m_settings(ConnectionString::parse(connectionString))
{
}

Connection1::~Connection1() = default;

bool Connection1::persistSecurityInfo() const
{
    const QString value = m_settings.value(QStringLiteral("Persist Security Info")).trimmed();
    return value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
           || value.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
}

QString Connection1::filePath() const
{
    if (!m_fileOverride.isEmpty())
        return m_fileOverride;
    return DatabaseLocation::resolveForReport(dataSource());
}

void Connection1::open()
{
    if (m_db)
        return;
    if (dataSource().trimmed().isEmpty() && m_fileOverride.isEmpty())
        throw Error(ErrorCatalog::NoDataSource, {m_text});
    // The open may wait for a lock up to the connection's time-out, each command up to its own.
    auto db = Database::open(filePath(), Database::OpenMode::ReadOnly, connectionTimeoutSeconds * 1000);
    db->setBusyTimeout(commandTimeoutSeconds * 1000);
    // On a server the same limit bounds every page read, so a silent server cannot hang the report.
    db->limitStatementTime(commandTimeoutSeconds * 1000);
    m_db = std::move(db);
}

void Connection1::close()
{
    m_db.reset();
}

Database &Connection1::database() const
{
    if (!m_db)
        throw Error(ErrorCatalog::ObjectNotSet);
    return *m_db;
}

} // namespace vantrel
