#pragma once
#include "data/ChangeWatch.h"

#include <QByteArray>
#include <QString>

struct pg_conn;

namespace vantrel {

class PgDatabase;

// On a PostgreSQL server: the book table's trigger notifies the channel vantrel_books with
// "schema key" for every row updated or deleted, at commit; this connection listens, and its
// socket turns readable when a notice arrives. Notices from books in other schemas of the
// same database, and of other books, are passed over.
class PgChangeWatch : public ChangeWatch {
public:
    // Starts listening on the connection with its next statement (PgDatabase::listenLater).
    explicit PgChangeWatch(PgDatabase &db);
    static constexpr const char *channel = "vantrel_books";

    bool changed(std::int64_t key) override;
    int socket() const override;

    // The trigger (and its function) on the book table that feeds the channel: made with the
    // table, in the same schema.
    static QString createTriggerSql(const QString &table);
    // ?1 the table; yields a row when the table has that trigger.
    static QString hasTriggerSql();

private:
    [[noreturn]] void lost() const;

    PgDatabase &m_db;
    pg_conn *m_conn;
    QString m_server;
    QByteArray m_schema; // the book table's schema as the notices name it
};

} // namespace vantrel
