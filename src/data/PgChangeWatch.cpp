#include "data/PgChangeWatch.h"
#include "core/Error.h"
#include "data/PgDatabase.h"
#include "data/PgMemory.h"

#include <libpq-fe.h>

namespace vantrel {

PgChangeWatch::PgChangeWatch(PgDatabase &db) : m_db(db),
                                               m_conn(db.handle()),
                                               m_server(db.path()),
                                               m_schema(db.currentSchema())
{
    // The listening is part of the session: a reconnected session makes a new watch. It goes
    // out ahead of the next statement, so a book read after this is read while listening.
    db.listenLater(channel);
}

void PgChangeWatch::lost() const
{
    throw Error(ErrorCatalog::ServerConnectionLost, {m_server});
}

int PgChangeWatch::socket() const
{
    return PQsocket(m_conn);
}

bool PgChangeWatch::changed(std::int64_t key)
{
    // A LISTEN still waiting goes out now: nothing was read since the watch began, so
    // nothing was missed.
    m_db.listenNow();
    // A server that shuts down says so (a notice here) and then closes; the closing shows
    // only on the read after that, and the socket would stay readable until then.
    for (int read = 0; read < 2; ++read) {
        if (PQconsumeInput(m_conn) == 0 || PQstatus(m_conn) != CONNECTION_OK)
            lost();
    }
    const QByteArray mine = m_schema + ' ' + QByteArray::number(qint64(key));
    bool hit = false;
    while (const PgMemory<PGnotify> notice{PQnotifies(m_conn)})
        hit = hit || (qstrcmp(notice->relname, channel) == 0 && mine == notice->extra);
    return hit;
}

namespace {

QString triggerName(const QString &table)
{
    return table + QStringLiteral("_通知");
}

} // namespace

QString PgChangeWatch::hasTriggerSql()
{
    return QStringLiteral("SELECT 1 FROM pg_catalog.pg_trigger WHERE tgrelid = to_regclass(quote_ident(?1)) "
                          "AND tgname = ?1 || '_通知' AND tgenabled <> 'D'");
}

QString PgChangeWatch::createTriggerSql(const QString &table)
{
    const QString function = Database::quoteIdentifier(triggerName(table));
    return QStringLiteral(R"sql(
        CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$
        BEGIN
            PERFORM pg_notify('vantrel_books', TG_TABLE_SCHEMA || ' ' || OLD."记录号");
            RETURN NULL;
        END $$;
        CREATE TRIGGER %1 AFTER UPDATE OR DELETE ON %2 FOR EACH ROW EXECUTE FUNCTION %1();
        )sql")
        .arg(function, Database::quoteIdentifier(table));
}

} // namespace vantrel
