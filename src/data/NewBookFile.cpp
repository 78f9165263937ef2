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
