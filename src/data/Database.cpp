#include "data/Database.h"
#include "core/Error.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace vantrel {

// ---- Statement ----

Statement::Statement(Database &db, sqlite3_stmt *stmt)
    : m_db(&db), m_stmt(stmt)
{
}

Statement::Statement(Statement &&other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt)
{
    other.m_stmt = nullptr;
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        other.m_stmt = nullptr;
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement &Statement::bindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
    return *this;
}

Statement &Statement::bind(int index, qint64 value)
{
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

Statement &Statement::bind(int index, double value)
{
    sqlite3_bind_double(m_stmt, index, value);
    return *this;
}

Statement &Statement::bind(int index, const QString &value)
{
    if (value.isNull())
        return bindNull(index);
    const QByteArray utf8 = value.toUtf8();
    sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement &Statement::bind(int index, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return bindNull(index);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
        return bind(index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return bind(index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    default:
        return bind(index, value.toString());
    }
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(m_stmt);
    m_db->raise(rc);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 Statement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString Statement::text(int column) const
{
    const auto *chars = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    if (!chars)
        return QString();
    return QString::fromUtf8(chars, sqlite3_column_bytes(m_stmt, column));
}

QVariant Statement::value(int column) const
{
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

// ---- Database ----

QString Database::quoteIdentifier(const QString &name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

bool Database::looksLikeJet(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(32);
    const QByteArray magic = head.mid(4, 15);
    return magic == QByteArrayLiteral("Standard Jet DB") || magic == QByteArrayLiteral("Standard ACE DB");
}

Database::Database(const QString &path, OpenMode mode, int busyTimeoutMs)
    : m_path(path)
{
    const QFileInfo info(path);
    if (mode != OpenMode::Create) {
        if (!info.exists())
            throw Error(ErrorCatalog::FileNotFound, {path});
        if (!info.isFile() || info.size() == 0)
            throw Error(ErrorCatalog::NotADatabase, {path});
        if (looksLikeJet(path))
            throw Error(ErrorCatalog::OldDesktopDatabase, {path});
        // Refused before SQLite opens it, so that nothing (no journal) is made beside it.
        if (mode == OpenMode::ReadWrite && isReadOnly(path))
            throw Error(ErrorCatalog::ReadOnly, {path});
    }

    int flags = SQLITE_OPEN_EXRESCODE;
    switch (mode) {
    case OpenMode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case OpenMode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    case OpenMode::Create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    }
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const int code = rc;
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        if ((code & 0xFF) == SQLITE_CANTOPEN)
            throw Error(info.exists() ? ErrorCatalog::ReadOnly : ErrorCatalog::FileNotFound, {path});
        throw Error(ErrorCatalog::EngineError, {QString::number(code)});
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    try {
        // SQLite reads the header lazily; make a bad file fail here, at open.
        exec(QStringLiteral("SELECT count(*) FROM sqlite_schema"));
        if (mode == OpenMode::ReadWrite && sqlite3_db_readonly(m_db, "main") == 1)
            throw Error(ErrorCatalog::ReadOnly, {path});
        // A save that returned is on disk.
        exec(QStringLiteral("PRAGMA synchronous = FULL"));
    } catch (...) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw;
    }
}

Database::~Database()
{
    sqlite3_close_v2(m_db);
}

Statement Database::prepare(const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                      nullptr);
    if (rc != SQLITE_OK)
        raise(rc);
    return Statement(*this, stmt);
}

void Database::exec(const QString &sql)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK)
        raise(rc);
}

void Database::setBusyTimeout(int milliseconds)
{
    sqlite3_busy_timeout(m_db, milliseconds);
}

qint64 Database::lastInsertRowid() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Database::changes() const
{
    return sqlite3_changes(m_db);
}

bool Database::hasTable(const QString &table)
{
    Statement st = prepare(QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1"));
    st.bind(1, table);
    return st.step();
}

QStringList Database::columnsOf(const QString &table)
{
    Statement st = prepare(QStringLiteral("SELECT name FROM pragma_table_info(?1) ORDER BY cid"));
    st.bind(1, table);
    QStringList names;
    while (st.step())
        names << st.text(0);
    return names;
}

QString Database::engineMessage() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

bool Database::isReadOnly(const QString &path)
{
    // Permission bits count even where the process could write anyway (run as root).
    constexpr QFile::Permissions writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    const QFileInfo file(path);
    // The journal goes beside the real file, past any symbolic link.
    const QString real = file.canonicalFilePath();
    const QFileInfo folder(QFileInfo(real.isEmpty() ? path : real).absolutePath());
    return !file.isWritable() || !(file.permissions() & writeBits) || !folder.isWritable()
        || !(folder.permissions() & writeBits);
}

void Database::raise(int resultCode) const
{
    m_lastError = resultCode;
    switch (resultCode & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw Error(ErrorCatalog::Busy, {m_path});
    case SQLITE_READONLY:
    case SQLITE_PERM:
        throw Error(ErrorCatalog::ReadOnly, {m_path});
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        throw Error(ErrorCatalog::NotADatabase, {m_path});
    case SQLITE_CANTOPEN:
        throw Error(QFileInfo::exists(m_path) ? ErrorCatalog::ReadOnly : ErrorCatalog::FileNotFound, {m_path});
    case SQLITE_FULL:
        throw Error(ErrorCatalog::DiskFull, {m_path});
    case SQLITE_IOERR:
        throw Error(ErrorCatalog::DiskError, {m_path});
    default:
        // The engine's own message is English; the user gets its code.
        throw Error(ErrorCatalog::EngineError, {QString::number(resultCode)});
    }
}

// ---- Transaction ----

Database::Transaction::Transaction(Database &db, Kind kind)
    : m_db(db)
{
    m_db.exec(kind == Kind::Write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN DEFERRED"));
}

Database::Transaction::~Transaction()
{
    if (!m_done)
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Database::Transaction::commit()
{
    m_db.exec(QStringLiteral("COMMIT"));
    m_done = true;
}

} // namespace vantrel
