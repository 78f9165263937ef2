#include "data/SqliteDatabase.h"
#include "data/SqliteStatement.h"
#include "core/Error.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace vantrel {

bool SqliteDatabase::looksLikeJet(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(32);
    const QByteArray magic = head.mid(4, 15);
    return magic == QByteArrayLiteral("Standard Jet DB") || magic == QByteArrayLiteral("Standard ACE DB");
}

SqliteDatabase::SqliteDatabase(const QString &path, OpenMode mode, int busyTimeoutMs)
    : Database(path, Engine::Sqlite)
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

SqliteDatabase::~SqliteDatabase()
{
    sqlite3_close_v2(m_db);
}

Statement SqliteDatabase::prepare(const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                      nullptr);
    if (rc != SQLITE_OK)
        raise(rc);
    return Statement(std::make_unique<SqliteStatement>(*this, stmt));
}

void SqliteDatabase::exec(const QString &sql)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK)
        raise(rc);
}

void SqliteDatabase::setBusyTimeout(int milliseconds)
{
    sqlite3_busy_timeout(m_db, milliseconds);
}

bool SqliteDatabase::lastFailureRefusedValue() const
{
    return (m_lastError & 0xFF) == SQLITE_CONSTRAINT;
}

void SqliteDatabase::rollbackQuietly()
{
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

QString SqliteDatabase::engineMessage() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

bool SqliteDatabase::isReadOnly(const QString &path)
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

void SqliteDatabase::raise(int resultCode) const
{
    m_lastError = resultCode;
    const QString &file = path();
    switch (resultCode & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw Error(ErrorCatalog::Busy, {file});
    case SQLITE_READONLY:
    case SQLITE_PERM:
        throw Error(ErrorCatalog::ReadOnly, {file});
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        throw Error(ErrorCatalog::NotADatabase, {file});
    case SQLITE_CANTOPEN:
        throw Error(QFileInfo::exists(file) ? ErrorCatalog::ReadOnly : ErrorCatalog::FileNotFound, {file});
    case SQLITE_FULL:
        throw Error(ErrorCatalog::DiskFull, {file});
    case SQLITE_IOERR:
        throw Error(ErrorCatalog::DiskError, {file});
    default:
        // The engine's own message is English; the user gets its code.
        throw Error(ErrorCatalog::EngineError, {QString::number(resultCode)});
    }
}

} // namespace vantrel
