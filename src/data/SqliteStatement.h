/*
 * Adapts a prepared SQLite statement to the engine-neutral backend interface, so callers work
 * through Statement without touching SQLite. It takes over the statement handle but only refers to
 * the database, which must outlive it.
 */
#pragma once
#include "data/Statement.h"

struct sqlite3_stmt;

namespace vantrel {

class SqliteDatabase;

class SqliteStatement : public Statement::Backend {
public:
    SqliteStatement(SqliteDatabase &db, sqlite3_stmt *stmt) : m_db(db),
                                                              m_stmt(stmt) { }
    ~SqliteStatement() override;

    void bindNull(int index) override;
    void bindInt64(int index, qint64 value) override;
    void bindDouble(int index, double value) override;
    void bindText(int index, const QString &value) override;
    void bindBlob(int index, const QByteArray &value) override;
    bool step() override;
    void reset() override;
    int columnCount() const override;
    QString columnName(int column) const override;
    bool isNull(int column) const override;
    qint64 int64(int column) const override;
    double real(int column) const override;
    QString text(int column) const override;
    QByteArray utf8(int column) const override;
    QVariant value(int column) const override;
    int changes() const override { return m_changes; }

private:
    // Every bind call passes its result code through here.
    void bound(int resultCode);

    SqliteDatabase &m_db;
    sqlite3_stmt *m_stmt;
    // Set when a run finishes, and left alone by reset(), so the count can still be read
    // afterwards.
    int m_changes = 0;
};

} // namespace vantrel
