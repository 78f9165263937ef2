#include "data/NewBookFile.h"
#include "core/Error.h"
#include "data/BookWriter.h"
#include "data/SqliteDatabase.h"

#include <QDir>
#include <QFileInfo>

namespace vantrel {

namespace {

// Runs before the temporary file is made, so a refused path leaves nothing behind.
const QString &checked(const QString &path)
{
    const QFileInfo info(path);
    AtomicFile::checkTarget(path, AtomicFile::Existing::Refuse);
    const QStringList companions = SqliteDatabase::companionsOf(info.absoluteFilePath());
    if (!companions.isEmpty())
        throw Error(ErrorCatalog::CompanionFiles, {info.absoluteFilePath(), companions.join(QStringLiteral("、"))});
    return path;
}

const QString &withFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw Error(ErrorCatalog::ReadOnly, {info.absoluteFilePath()});
    return path;
}

} // namespace

NewBookFile::NewBookFile(const QString &path)
    : m_file(checked(withFolder(path)), AtomicFile::Existing::Refuse),
      m_database(Database::open(m_file.temporaryPath(), Database::OpenMode::Create))
{
    // Nothing is flushed while the file is made: under its temporary name it is nobody's book
    // list, and a run killed part-way leaves only what the next sweep removes. commit() folds
    // the log in and syncs the whole file once before it takes its name; a flush at every
    // statement of the schema and every commit would only add waits (a score of them for the
    // schema alone).
    m_database->exec(QStringLiteral("PRAGMA synchronous = OFF"));
    BookWriter::createSchema(*m_database);
}

NewBookFile::~NewBookFile() = default;

void NewBookFile::commit()
{
    // Everything into the main file: the log would not move with it.
    m_database->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    m_database.reset();
    m_file.commit();
}

} // namespace vantrel
