/*
 * Runs one prepared statement through SQLite's C API. Values are bound by parameter number from 1,
 * step() is called until it returns false, and after each true the column readers, numbered from
 * 0, see the current row. A result code other than the expected ones goes to the database object's
 * raise(). reset() readies the statement for another run, and the destructor finalizes it, which
 * must come before the connection closes.
 */
#include "data/SqliteStatement.h"
#include "data/SqliteDatabase.h"

#include <sqlite3.h>

namespace vantrel {

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

// A value SQLite did not take (too big, no such parameter, no memory) would leave NULL bound
// and the statement run as if it had.
void SqliteStatement::bound(int resultCode)
{
    if (resultCode != SQLITE_OK)
        m_db.raise(resultCode);
}

void SqliteStatement::bindNull(int index)
{
    bound(sqlite3_bind_null(m_stmt, index));
}

void SqliteStatement::bindInt64(int index, qint64 value)
{
    bound(sqlite3_bind_int64(m_stmt, index, value));
}

void SqliteStatement::bindDouble(int index, double value)
{
    bound(sqlite3_bind_double(m_stmt, index, value));
}

void SqliteStatement::bindText(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; utf8 is gone when this
    // returns, long before step() reads the value.
    bound(sqlite3_bind_text64(m_stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void SqliteStatement::bindBlob(int index, const QByteArray &value)
{
    bound(sqlite3_bind_blob64(m_stmt, index, value.constData(), sqlite3_uint64(value.size()), SQLITE_TRANSIENT));
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        // sqlite3_changes() keeps the count of the connection's last write, so a SELECT run after
        // a 3-row UPDATE would otherwise report 3.
        m_changes = sqlite3_stmt_readonly(m_stmt) ? 0 : sqlite3_changes(m_db.handle());
        return false;
    }
    // Ends the failed run before the error leaves, so it holds no lock; rc already has the code.
    sqlite3_reset(m_stmt);
    m_db.raise(rc);
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
    // sqlite3_reset() alone keeps the bound values.
    sqlite3_clear_bindings(m_stmt);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 SqliteStatement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString SqliteStatement::text(int column) const
{
    const auto *chars = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!chars)
        return QString();
    // The length is asked for after the text, since fetching the text may convert the value and
    // change its byte count.
    return QString::fromUtf8(chars, sqlite3_column_bytes(m_stmt, column));
}

QByteArray SqliteStatement::utf8(int column) const
{
    const auto *chars = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!chars)
        return QByteArray();
    return QByteArray(chars, sqlite3_column_bytes(m_stmt, column));
}

QVariant SqliteStatement::value(int column) const
{
    // Follows the type of the stored value, not the column's declaration, so one column can give
    // different types row by row.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(int64(column));
    case SQLITE_FLOAT:
        return QVariant(real(column));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, column)),
                                   sqlite3_column_bytes(m_stmt, column)));
    default:
        return QVariant(text(column));
    }
}

} // namespace vantrel
