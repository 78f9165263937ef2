#include "data/SqliteDatabase.h"
#include "data/SqliteChangeWatch.h"
#include "data/SqliteStatement.h"
#include "core/Error.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace vantrel {

namespace {

// The first bytes of the open main file, read through SQLite's own descriptor: a second
// descriptor of the file, once closed, would drop the locks this process holds on it.
QByteArray headerThroughSqlite(sqlite3 *db, int length)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return {};
    QByteArray head(length, '\0');
    const int rc = file->pMethods->xRead(file, head.data(), length, 0);
    return rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ ? head : QByteArray();
}

bool isJetHeader(const QByteArray &head)
{
    const QByteArray magic = head.mid(4, 15);
    return magic == QByteArrayLiteral("Standard Jet DB") || magic == QByteArrayLiteral("Standard ACE DB");
}

} // namespace

SqliteDatabase::FileId SqliteDatabase::fileIdOf(const QString &path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {quint64(st.st_dev), quint64(st.st_ino), true};
}

namespace {
constexpr char logMarkName[] = "user.vantrel.file";
}

QString SqliteDatabase::realLogOf(const QString &path)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    return logOf(real.isEmpty() ? path : real);
}

QByteArray SqliteDatabase::logMarkOf(const FileId &file)
{
    return QByteArray::number(file.device) + ':' + QByteArray::number(file.inode);
}

QByteArray SqliteDatabase::logMark(const QString &path)
{
    char mark[64];
    const ssize_t length = ::getxattr(QFile::encodeName(realLogOf(path)).constData(), logMarkName, mark, sizeof mark);
    return length > 0 ? QByteArray(mark, int(length)) : QByteArray();
}

bool SqliteDatabase::markLog() const
{
    if (!m_id.valid)
        return false;
    const QByteArray mark = logMarkOf(m_id);
    char now[64];
    const ssize_t length = ::getxattr(m_log.constData(), logMarkName, now, sizeof now);
    if (length == mark.size() && std::memcmp(now, mark.constData(), size_t(length)) == 0)
        return true;
    // Where the file system keeps no such attributes (some network shares, older tmpfs) the log
    // stays unmarked: the caller then folds it at once, as no pause may be waited for.
    return ::setxattr(m_log.constData(), logMarkName, mark.constData(), size_t(mark.size()), 0) == 0;
}

void SqliteDatabase::checkLogIsFiles(const QString &path, const FileId &file)
{
    struct stat log { };
    if (!file.valid || ::stat(QFile::encodeName(realLogOf(path)).constData(), &log) != 0 || log.st_size == 0)
        return; // nothing in it to apply
    const QByteArray mark = logMark(path);
    if (!mark.isEmpty() && mark != logMarkOf(file))
        throw Error(ErrorCatalog::LogOfAnotherFile, {path});
}

void SqliteDatabase::checkAtPath(const QString &path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw Error(ErrorCatalog::IsAFolder, {path});
        if (!S_ISREG(st.st_mode) || st.st_size == 0)
            throw Error(ErrorCatalog::NotADatabase, {path});
        return;
    }
    if (errno == ELOOP)
        throw Error(ErrorCatalog::LinkLoop, {path});
    throw Error(ErrorCatalog::FileNotFound, {path});
}

QStringList SqliteDatabase::companionsOf(const QString &path)
{
    QStringList present;
    for (const char *suffix : companionSuffixes) {
        const QString companion = path + QLatin1String(suffix);
        if (QFileInfo(companion).exists() || QFileInfo(companion).isSymLink())
            present << companion;
    }
    return present;
}

void SqliteDatabase::removeWithCompanions(const QString &path)
{
    QFile::remove(path);
    for (const char *suffix : companionSuffixes)
        QFile::remove(path + QLatin1String(suffix));
}

namespace {

// The same file by name (its folder followed through links) or by device and inode.
bool sameFile(const QFileInfo &a, const QFileInfo &b)
{
    const QString folderA = QFileInfo(a.absolutePath()).canonicalFilePath();
    const QString folderB = QFileInfo(b.absolutePath()).canonicalFilePath();
    if (!folderA.isEmpty() && folderA == folderB && a.fileName() == b.fileName())
        return true;
    const SqliteDatabase::FileId idA = SqliteDatabase::fileIdOf(a.absoluteFilePath());
    const SqliteDatabase::FileId idB = SqliteDatabase::fileIdOf(b.absoluteFilePath());
    return idA.valid && idB.valid && idA.device == idB.device && idA.inode == idB.inode;
}

} // namespace

bool SqliteDatabase::isFileOrCompanion(const QString &file, const QString &path)
{
    const QFileInfo target(file);
    const QString real = QFileInfo(path).canonicalFilePath();
    for (const QString &base : {path, real}) {
        if (base.isEmpty())
            continue;
        if (sameFile(target, QFileInfo(base)))
            return true;
        for (const char *suffix : companionSuffixes)
            if (sameFile(target, QFileInfo(base + QLatin1String(suffix))))
                return true;
    }
    return false;
}

SqliteDatabase::SqliteDatabase(const QString &path, OpenMode mode, int busyTimeoutMs)
    : Database(path, Engine::Sqlite)
{
    if (mode != OpenMode::Create) {
        checkAtPath(path);
        // Refused before SQLite opens it, so that nothing (no journal) is made beside it.
        if (mode == OpenMode::ReadWrite && isReadOnly(path))
            throw Error(ErrorCatalog::ReadOnly, {path});
    }
    const QStringList companionsBefore = companionsOf(path);
    if (mode != OpenMode::Create)
        checkLogIsFiles(path, fileIdOf(path));
    m_log = QFile::encodeName(realLogOf(path));

    int flags = SQLITE_OPEN_EXRESCODE;
    switch (mode) {
    case OpenMode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    // A reader that may write the file opens it read-write and then refuses every change
    // (query_only): in WAL mode SQLite makes the log (-wal) and its index (-shm) for any
    // reader, and only a connection that may write takes them away again when it is the last
    // to close; a read-only one leaves them beside the file.
    case OpenMode::ReadOnly: flags |= isReadOnly(path) ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE; break;
    case OpenMode::Create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    }
    sqlite3 *opened = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &opened, flags, nullptr);
    m_db.reset(opened); // a failed open hands out a handle as well, to be closed
    if (rc != SQLITE_OK) {
        if ((rc & 0xFF) == SQLITE_CANTOPEN)
            throw Error(QFileInfo::exists(path) ? ErrorCatalog::ReadOnly : ErrorCatalog::FileNotFound, {path});
        throw Error(ErrorCatalog::EngineError, {QString::number(rc)});
    }
    sqlite3_extended_result_codes(handle(), 1);
    m_busyTimeoutMs = busyTimeoutMs;
    sqlite3_busy_timeout(handle(), busyTimeoutMs);
    // SQLite reads the header lazily; make a bad file fail here, at open.
    const int read = sqlite3_exec(handle(), "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if (read != SQLITE_OK) {
        if ((read & 0xFF) == SQLITE_NOTADB && isJetHeader(headerThroughSqlite(handle(), 32)))
            throw Error(ErrorCatalog::OldDesktopDatabase, {path});
        if ((read & 0xFF) == SQLITE_FULL || read == SQLITE_IOERR_SHMSIZE) {
            m_db.reset(); // closed first: what it began beside the file is then nobody's
            removeEmptyNewCompanions(companionsBefore);
            throw Error(ErrorCatalog::DiskFullAtOpen, {path});
        }
        raise(read);
    }
    if (mode == OpenMode::ReadWrite && sqlite3_db_readonly(handle(), "main") == 1)
        throw Error(ErrorCatalog::ReadOnly, {path});
    if (mode == OpenMode::ReadOnly)
        exec(QStringLiteral("PRAGMA query_only = 1"));
    // A save that returned is on disk.
    exec(QStringLiteral("PRAGMA synchronous = FULL"));
    m_beginRead = prepare(QStringLiteral("BEGIN DEFERRED"));
    m_commitRead = prepare(QStringLiteral("COMMIT"));
    // In place of SQLite's fold after the commit that fills the log: that one runs on the
    // save's path, and after a long read elsewhere it copies the whole log there.
    sqlite3_wal_hook(
        handle(),
        [](void *self, sqlite3 *, const char *, int frames) {
            static_cast<SqliteDatabase *>(self)->m_logFrames = frames;
            return SQLITE_OK;
        },
        this);
    m_id = fileIdOf(path);
}

void SqliteDatabase::removeEmptyNewCompanions(const QStringList &before) const
{
    // A failed first open leaves the log and its index it had just begun. They are ours only
    // when they were not there before and hold nothing: no other connection was using them.
    for (const QString &companion : companionsOf(path())) {
        const QFileInfo info(companion);
        if (!before.contains(companion) && info.isFile() && !info.isSymLink()
            && (info.size() == 0 || companion.endsWith(QLatin1String("-shm"))))
            ::unlink(QFile::encodeName(companion).constData());
    }
}

bool SqliteDatabase::stillAtPath() const
{
    if (!m_db)
        return false;
    if (!m_id.valid)
        return true; // being opened
    int moved = 0;
    const FileId now = fileIdOf(path());
    const bool here = !(sqlite3_file_control(handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved)
                      && now.valid && now.device == m_id.device && now.inode == m_id.inode;
    // Whatever now stands at the path would take this file's pages in the log as its own.
    if (!here)
        foldIfPending();
    return here;
}

void SqliteDatabase::checkStillAtPath() const
{
    if (!stillAtPath())
        throw Error(ErrorCatalog::FileReplaced, {path()});
}

SqliteDatabase::~SqliteDatabase()
{
    // The last connection to close folds the log into the file and removes the log and its
    // index by name. When another file stands at the path now, those names may be its own:
    // leave them alone. (When nothing stands there, they are this file's orphans and go.)
    foldIfPending();
    if (m_db && m_id.valid && !stillAtPath() && fileIdOf(path()).valid)
        sqlite3_db_config(handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

Statement SqliteDatabase::prepare(const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // After another connection changed the schema, the first statement here that reaches the
    // find index can fail while SQLite reloads the schema under it (the index's own statements
    // reload it half-way through): the schema is current by then, so preparing again succeeds.
    int rc = SQLITE_SCHEMA;
    for (int attempt = 0; attempt < 3 && (rc & 0xFF) == SQLITE_SCHEMA; ++attempt)
        rc = sqlite3_prepare_v3(handle(), utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK)
        raise(rc);
    return Statement(std::make_unique<SqliteStatement>(*this, stmt));
}

void SqliteDatabase::exec(const QString &sql)
{
    // The engine's message is English and unused: the result code says what the user is told.
    const int rc = sqlite3_exec(handle(), sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        raise(rc);
}

void SqliteDatabase::setBusyTimeout(int milliseconds)
{
    m_busyTimeoutMs = milliseconds;
    sqlite3_busy_timeout(handle(), milliseconds);
}

void SqliteDatabase::foldLog() const
{
    if (m_fold)
        m_fold->stop();
    // Without waiting: a reader elsewhere leaves the log for the next pause.
    sqlite3_busy_timeout(handle(), 0);
    const int rc = sqlite3_wal_checkpoint_v2(handle(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(handle(), m_busyTimeoutMs);
    if (rc != SQLITE_OK && m_fold && stillAtPath())
        m_fold->start(foldAfterIdleMs);
    else if (m_folder && !m_folder->directories().isEmpty())
        m_folder->removePaths(m_folder->directories());
}

bool SqliteDatabase::foldPending() const
{
    return m_fold && m_fold->isActive();
}

void SqliteDatabase::foldIfPending() const
{
    if (foldPending())
        foldLog();
}

void SqliteDatabase::begin(Transaction::Kind kind)
{
    if (kind == Transaction::Kind::Read) {
        const Statement::Reset run(*m_beginRead);
        m_beginRead->step();
        return;
    }
    checkStillAtPath();
    // Takes the write lock at once: a save never fails half-way on a lock upgrade.
    exec(QStringLiteral("BEGIN IMMEDIATE"));
    // Checked again under the write lock, so nothing is written into a file that left the path:
    // saves into a deleted file would be lost, into a file renamed over it a damage.
    if (!stillAtPath()) {
        rollbackQuietly();
        checkStillAtPath();
    }
}

void SqliteDatabase::commit(Transaction::Kind kind)
{
    if (kind == Transaction::Kind::Read) {
        const Statement::Reset run(*m_commitRead);
        m_commitRead->step();
        return;
    }
    exec(QStringLiteral("COMMIT"));
    // The commit alone makes the save durable (one flush of the log). Until the fold the log
    // holds this file's pages under a name that follows the path: the mark says whose they are.
    const bool marked = markLog();
    if (!QCoreApplication::instance()) {
        foldLog();
        return;
    }
    if (!m_fold) {
        m_fold = std::make_unique<QTimer>();
        m_fold->setSingleShot(true);
        // Into this file through its own descriptor, wherever the path points now.
        QObject::connect(m_fold.get(), &QTimer::timeout, m_fold.get(), [this] { foldLog(); });
        m_folder = std::make_unique<QFileSystemWatcher>();
        QObject::connect(m_folder.get(), &QFileSystemWatcher::directoryChanged, m_folder.get(),
                         [this] { stillAtPath(); });
    }
    if (m_folder->directories().isEmpty())
        m_folder->addPath(QFileInfo(QFile::decodeName(m_log)).absolutePath());
    if (marked && m_logFrames < foldAtFrames) {
        m_fold->start(foldAfterIdleMs); // each save puts it off again: it waits for a pause
        return;
    }
    // A long or unmarked log: folded once the event loop is back, or here where none runs (a tool's loop
    // of saves), as SQLite itself would.
    if (QThread::currentThread()->loopLevel() > 0)
        m_fold->start(0);
    else
        foldLog();
}

std::unique_ptr<ChangeWatch> SqliteDatabase::watchChanges(const QString &)
{
    return std::make_unique<SqliteChangeWatch>(*this); // the file's version: any table's commit
}

bool SqliteDatabase::lastFailureRefusedValue() const
{
    return (m_lastError & 0xFF) == SQLITE_CONSTRAINT;
}

bool SqliteDatabase::inTransaction() const
{
    return sqlite3_get_autocommit(handle()) == 0;
}

void SqliteDatabase::rollbackQuietly()
{
    sqlite3_exec(handle(), "ROLLBACK", nullptr, nullptr, nullptr);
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
