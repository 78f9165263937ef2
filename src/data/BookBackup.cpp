/*
 * Makes, checks and restores backups of a book list. Making one takes a snapshot into a plain
 * SQLite file, counts its rows, and only then commits it under its final name, compressed first
 * when asked. Checking and restoring both read a backup through a plain file, unpacked if need be,
 * and pass it through the same integrity and column tests. A restore holds one writing transaction
 * on the target while it looks for newer books, makes a safety backup, and swaps the rows.
 * Failures are thrown as errors, so a step runs only when those before it succeeded.
 */
#include "data/BookBackup.h"
#include "data/AtomicFile.h"
#include "data/BackupFolder.h"
#include "data/BookCopy.h"
#include "data/BookHistory.h"
#include "data/BookPages.h"
#include "data/BookSchema.h"
#include "data/BookWriter.h"
#include "data/CompressedFile.h"
#include "data/Database.h"
#include "core/Error.h"

#include <QDateTime>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <optional>
#include <signal.h>

namespace vantrel {

namespace {

// Fixed-width UTC text such as 2024-05-01T08:30:00.123Z sorts as text in time order, which the SQL
// max() and the > comparisons on these times rely on.
QString utcNow()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// A folder beside the backups for the work on the way, gone with this object; one left by a
// run that was killed is swept by the next.
class WorkFolder {
public:
    explicit WorkFolder(const QString &besides)
    {
        const QDir dir(besides);
        for (const QFileInfo &old : dir.entryInfoList({QStringLiteral(".vantrel-work-*")}, QDir::Dirs | QDir::Hidden)) {
            // Split at the hyphens, ".vantrel-work-4711-AbC123" has 4711 as its part 2, counted
            // from 0. A name without a number there gives 0 and is left alone, since kill() with 0
            // would address the whole process group.
            const qint64 pid = old.fileName().section(QLatin1Char('-'), 2, 2).toLongLong();
            // Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone
            // means it is gone; EPERM means it runs under another user, so its folder stays.
            if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
                QDir(old.absoluteFilePath()).removeRecursively();
        }
        m_dir.emplace(dir.filePath(QStringLiteral(".vantrel-work-%1-XXXXXX").arg(QCoreApplication::applicationPid())));
        if (!m_dir->isValid())
            throw Error(ErrorCatalog::BackupFailed, {QStringLiteral("无法在“%1”中写入").arg(besides)});
    }
    QString filePath(const QString &name) const { return m_dir->filePath(name); }

private:
    // Optional because the folder is created only after the sweep; its destructor deletes the
    // folder with its contents.
    std::optional<QTemporaryDir> m_dir;
};

// Reads the first row only, and gives an empty string when the query has none.
QString firstText(Database &db, const QString &sql)
{
    Statement st = db.prepare(sql);
    return st.step() ? st.text(0) : QString();
}

// The copy's own test: whole, and holding as many rows as its counter says.
qint64 verified(const QString &path)
{
    auto db = Database::open(path, Database::OpenMode::ReadOnly);
    if (firstText(*db, QStringLiteral("PRAGMA quick_check")) != QLatin1String("ok"))
        throw Error(ErrorCatalog::BackupFailed, {QStringLiteral("备份副本没有通过检查")});
    Statement count = db->prepare(QStringLiteral(R"sql(SELECT count(*) FROM "图书记录表")sql"));
    count.step();
    const qint64 rows = count.int64(0);
    if (BookSchema::rowCount(*db) != rows)
        throw Error(ErrorCatalog::RowCountMismatch, {QString::number(rows), QString::number(BookSchema::rowCount(*db))});
    return rows;
}

// Extra tables and columns are accepted; only a missing one is refused. The path serves the
// message alone.
void checkBookTable(Database &db, const QString &path)
{
    if (!db.hasTable(BookSchema::table()))
        throw Error(ErrorCatalog::TableMissing, {BookSchema::table(), path});
    const QStringList present = db.columnsOf(BookSchema::table());
    for (const QString &c : BookSchema::columns()) {
        if (!present.contains(c))
            throw Error(ErrorCatalog::ColumnMissing, {c, BookSchema::table()});
    }
}

} // namespace

namespace {

// A snapshot of the book list as a plain book file at `path`, which exists empty or not at all.
void snapshot(const QString &location, const QString &path, const WorkFolder &work)
{
    QString file = location;
    if (Database::isServer(location)) {
        // VACUUM INTO needs a SQLite source, so a server's list is first copied to a file and then
        // takes the same way as a local one.
        file = work.filePath(QStringLiteral("server.db"));
        BookCopy::copy(location, file); // one read transaction on the server
    }
    auto source = Database::open(file, Database::OpenMode::ReadOnly);
    checkBookTable(*source, location);
    // The file as committed, whatever others write meanwhile; a file of one piece (no log).
    // VACUUM INTO writes only the new file, but a query-only connection refuses every writing
    // statement: lifted for this one.
    source->exec(QStringLiteral("PRAGMA query_only = 0"));
    // The path is bound as a parameter, so quotes in it need no escaping. SQLite refuses a target
    // that already has content.
    Statement vacuum = source->prepare(QStringLiteral("VACUUM INTO ?1"));
    vacuum.bind(1, path);
    vacuum.step();
    source->exec(QStringLiteral("PRAGMA query_only = 1"));
    auto db = Database::open(path, Database::OpenMode::ReadWrite);
    // Without a write-ahead log the note below ends up in the main file itself, which is the only
    // one renamed or compressed afterwards.
    db->exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    // A list that was itself a backup brings this table along, so a second row may be added;
    // readers take the latest time.
    db->exec(QStringLiteral(R"sql(CREATE TABLE IF NOT EXISTS "备份信息" ("时间" TEXT, "来源" TEXT))sql"));
    Statement note = db->prepare(QStringLiteral(R"sql(INSERT INTO "备份信息" VALUES (?1, ?2))sql"));
    note.bind(1, utcNow()).bind(2, location);
    note.step();
}

} // namespace

BookBackup::Made BookBackup::make(const QString &location, const QString &target, bool compressed)
{
    return make(
        location, [&](qint64) { return target; }, compressed);
}

BookBackup::Made BookBackup::make(const QString &location, const std::function<QString(qint64)> &targetFor, bool compressed)
{
    // Asked with a count of 0 just to learn the folder, so the folder must not depend on the
    // number of books.
    const QString folder = QFileInfo(targetFor(0)).absolutePath();
    if (!QDir().mkpath(folder))
        throw Error(ErrorCatalog::ReadOnly, {folder});
    WorkFolder work(folder);
    Made made;
    if (!compressed) {
        AtomicFile out(targetFor(0), AtomicFile::Existing::Refuse);
        snapshot(location, out.temporaryPath(), work);
        // Checked while still under the temporary name: a copy that fails here never reaches the
        // target's name.
        made.books = verified(out.temporaryPath());
        out.commit();
        made.path = out.target();
    } else {
        // The count is in the name, so the copy is checked before the compressed file is begun.
        const QString plain = work.filePath(QStringLiteral("backup.db"));
        snapshot(location, plain, work);
        made.books = verified(plain);
        AtomicFile out(targetFor(made.books), AtomicFile::Existing::Refuse);
        CompressedFile::compress(plain, out.device());
        out.commit();
        made.path = out.target();
    }
    made.bytes = QFileInfo(made.path).size();
    return made;
}

namespace {

// A compressed backup is read from a plain copy in a private temporary folder.
class Readable {
public:
    // A plain backup is read where it lies; a compressed one is unpacked, and the path is then
    // valid only while this object lives.
    explicit Readable(const QString &backup)
    {
        if (!QFileInfo(backup).isFile())
            throw Error(ErrorCatalog::NotABackup, {backup, QStringLiteral("没有这个文件")});
        if (!CompressedFile::isCompressed(backup)) {
            m_path = backup;
            return;
        }
        if (!m_dir.isValid())
            throw Error(ErrorCatalog::BackupFailed, {QStringLiteral("无法建立临时文件夹")});
        m_path = m_dir.filePath(QStringLiteral("backup.db"));
        CompressedFile::decompress(backup, m_path);
    }
    const QString &path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// Uses integrity_check, which unlike quick_check also compares the indexes with their tables. The
// time comes from the backup's own note, else from its last history entry, else it stays empty.
BookBackup::Checked checkOpen(Database &db, const QString &backup)
{
    const QString integrity = firstText(db, QStringLiteral("PRAGMA integrity_check"));
    if (integrity != QLatin1String("ok"))
        throw Error(ErrorCatalog::NotABackup, {backup, QStringLiteral("文件已损坏（%1）").arg(integrity)});
    try {
        checkBookTable(db, backup);
    } catch (const Error &e) {
        // A missing table or column is reported as NotABackup, with the original message as the
        // reason.
        throw Error(ErrorCatalog::NotABackup, {backup, e.text()});
    }
    BookBackup::Checked checked;
    Statement count = db.prepare(QStringLiteral(R"sql(SELECT count(*) FROM "图书记录表")sql"));
    count.step();
    checked.books = count.int64(0);
    if (db.hasTable(QStringLiteral("备份信息")))
        checked.time = firstText(db, QStringLiteral(R"sql(SELECT max("时间") FROM "备份信息")sql"));
    else if (db.hasTable(BookHistory::table()))
        checked.time = firstText(db, QStringLiteral(R"sql(SELECT max("时间") FROM "图书修改记录")sql"));
    return checked;
}

} // namespace

BookBackup::Checked BookBackup::check(const QString &backup)
{
    const Readable readable(backup);
    std::unique_ptr<Database> db;
    try {
        db = Database::open(readable.path(), Database::OpenMode::ReadOnly);
    } catch (const Error &e) {
        throw Error(ErrorCatalog::NotABackup, {backup, e.text()});
    }
    return checkOpen(*db, backup);
}

// Without a time or a history only added books can be told: with a highest key of 120 and target
// keys 119, 121 and 122, the answer is 2.
qint64 BookBackup::newerBooks(const QString &location, const QString &time, qint64 highestKey)
{
    auto db = Database::open(location, Database::OpenMode::ReadOnly);
    if (!time.isEmpty() && BookHistory::isKept(*db)) {
        // DISTINCT counts a book edited five times once, and the join leaves out books that are no
        // longer in the table.
        Statement st = db->prepare(QStringLiteral(R"sql(
            SELECT count(DISTINCT h."记录号") FROM "图书修改记录" AS h JOIN "图书记录表" AS b ON b.%1 = h."记录号"
            WHERE h."时间" > ?1 AND h."操作" <> '删除')sql")
                                       .arg(db->sql().key));
        st.bind(1, time);
        st.step();
        return st.int64(0);
    }
    Statement st = db->prepare(QStringLiteral(R"sql(SELECT count(*) FROM "图书记录表" WHERE %1 > ?1)sql").arg(db->sql().key));
    st.bind(1, highestKey);
    st.step();
    return st.int64(0);
}

BookBackup::Restored BookBackup::restore(const QString &backup, const QString &location, const QString &safetyFolder,
                                         bool force)
{
    // Declared before the source connection, so that it is destroyed after it and an unpacked file
    // outlasts its reader.
    const Readable readable(backup);
    std::unique_ptr<Database> source;
    try {
        source = Database::open(readable.path(), Database::OpenMode::ReadOnly);
    } catch (const Error &e) {
        throw Error(ErrorCatalog::NotABackup, {backup, e.text()});
    }
    const Checked checked = checkOpen(*source, backup);
    // An empty backup gives 0, so by the key rule each target book with a positive key counts as
    // newer.
    Statement highest = source->prepare(QStringLiteral(R"sql(SELECT coalesce(max(rowid), 0) FROM "图书记录表")sql"));
    highest.step();

    auto target = Database::open(location, Database::OpenMode::ReadWrite);
    checkBookTable(*target, location);
    // From here no one else writes a book until the commit: what the checks and the safety
    // copy see is exactly what is replaced (other connections still read the list as it was).
    BookWriter writer(*target);
    if (!target->sql().lockAgainstWriters.isEmpty())
        target->exec(target->sql().lockAgainstWriters);
    if (!force) {
        const qint64 newer = newerBooks(location, checked.time, highest.int64(0));
        if (newer > 0) {
            const QDateTime at = QDateTime::fromString(checked.time, Qt::ISODateWithMs);
            throw Error(ErrorCatalog::BackupNewerBooks,
                        {QString::number(newer), at.isValid() ? at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                              : QStringLiteral("时间不明")});
        }
    }
    Restored restored;
    // Must come before the removal: if this backup fails, the exception leaves before a single
    // book has been taken out.
    restored.safetyBackup = BackupFolder(safetyFolder).add(location).path;
    restored.before = writer.removeAll();
    // Books go back under their old keys, so the history kept in the target still names the right
    // ones.
    BookPages::forEachKeyed(*source, [&](qint64 key, const QVariantList &values) {
        writer.insert(key, values);
        return true;
    });
    restored.after = writer.written();
    // Set before the commit, so that the note belongs to the same transaction as the rows it
    // describes.
    writer.setHistoryNote(QStringLiteral("从备份“%1”恢复：恢复前 %2 本图书，恢复后 %3 本。")
                              .arg(QFileInfo(backup).fileName())
                              .arg(restored.before)
                              .arg(restored.after));
    writer.commit();
    return restored;
}

} // namespace vantrel
