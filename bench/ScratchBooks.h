#pragma once
// The book files a record-set benchmark is given: each read only, with a scratch copy that its
// writing benchmarks change, made at start and removed at the end.
#include "data/BookSchema.h"
#include "data/SqliteDatabase.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <vector>

namespace bench {

struct BookFile {
    QString path;    // read only
    QString scratch; // the copy the writing benchmarks change
    qint64 rows = 0;
};

// VANTREL_BENCH_SCRATCH, else /tmp/<fallback>.
inline QString scratchDir(const char *fallback)
{
    const QByteArray env = qgetenv("VANTREL_BENCH_SCRATCH");
    return env.isEmpty() ? QStringLiteral("/tmp/") + QLatin1String(fallback) : QString::fromLocal8Bit(env);
}

// The files named on the command line (argv[1..]), each copied into `scratch`; empty, with a
// line on stderr, when one cannot be copied.
inline std::vector<BookFile> scratchCopies(int argc, char **argv, const QString &scratch)
{
    using namespace vantrel;
    QDir().mkpath(scratch);
    std::vector<BookFile> files;
    for (int i = 1; i < argc; ++i) {
        BookFile f;
        f.path = QString::fromLocal8Bit(argv[i]);
        f.scratch = scratch + QStringLiteral("/%1.db").arg(i);
        SqliteDatabase::removeWithCompanions(f.scratch);
        if (!QFile::copy(f.path, f.scratch)) {
            std::fprintf(stderr, "cannot copy %s into %s\n", argv[i], qPrintable(scratch));
            return {};
        }
        SqliteDatabase db(f.path, Database::OpenMode::ReadOnly);
        f.rows = BookSchema::rowCount(db);
        files.push_back(f);
    }
    return files;
}

inline void removeScratchCopies(const std::vector<BookFile> &files, const QString &scratch)
{
    for (const BookFile &f : files)
        vantrel::SqliteDatabase::removeWithCompanions(f.scratch);
    QDir().rmdir(scratch);
}

} // namespace bench
