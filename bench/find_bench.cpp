// The find box's search on book files of several sizes:
//   find_bench BOOKS.db... [--benchmark_repetitions=5 ...]
// Argument N of each benchmark is the Nth file. The files are only read: the program first
// makes two copies of each in $VANTREL_BENCH_SCRATCH (default /tmp/vantrel-bench-scratch),
// one with the search index (as the tools make every new file) and one without it (a file made
// before the index, or elsewhere), which the scanning benchmarks read, and removes them at the end.
#include "data/BookSchema.h"
#include "data/BookSearch.h"
#include "data/SqliteDatabase.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <random>
#include <vector>

using namespace vantrel;

namespace {

struct BookFile {
    QString plain;   // a scratch copy without the search index
    QString indexed; // a scratch copy with it
    qint64 rows = 0;
    std::int64_t lastKey = 0;
};
std::vector<BookFile> g_files;

const BookFile &file(const benchmark::State &state)
{
    return g_files.at(std::size_t(state.range(0)));
}

using Direction = BookSearch::Direction;

// One search per iteration from a random current book; counts what it found.
// `present`: whether some book holds the text, so a benchmark that finds nothing where it should
// (or something where nothing should be) says so instead of timing another search.
void search(benchmark::State &state, bool indexed, const QString &field, const QString &text, bool present)
{
    const BookFile &f = file(state);
    SqliteDatabase db(indexed ? f.indexed : f.plain, Database::OpenMode::ReadOnly);
    BookSearch search(db);
    if (search.indexed(field, text) != (indexed || field == QStringLiteral("图书号"))) {
        state.SkipWithError("the search does not go the way this benchmark times");
        return;
    }
    std::mt19937_64 random(42);
    std::uniform_int_distribution<std::int64_t> from(1, f.lastKey);
    std::int64_t found = 0;
    for (auto _ : state) {
        const auto result = search.find(field, text, from(random), Direction::Forward);
        found += result.key ? 1 : 0;
        benchmark::DoNotOptimize(result);
    }
    if ((found > 0) != present)
        state.SkipWithError(present ? "no book in this file holds the text this benchmark finds"
                                    : "a book in this file holds the text this benchmark should not find");
    state.counters["found"] = double(found) / double(state.iterations());
    state.SetLabel(QStringLiteral("%1 rows").arg(f.rows).toStdString());
}

// Through the index: a title part most books share, one only the first book has (found after
// wrapping round), one no book has; an author; a book number.
void BM_FindTitleCommon(benchmark::State &s) { search(s, true, QStringLiteral("图书名称"), QStringLiteral("的小院"), true); }
void BM_FindTitleOnlyOne(benchmark::State &s) { search(s, true, QStringLiteral("图书名称"), QStringLiteral("最后一班渡轮"), true); }
void BM_FindTitleAbsent(benchmark::State &s) { search(s, true, QStringLiteral("图书名称"), QStringLiteral("不存在的书名"), false); }
void BM_FindAuthor(benchmark::State &s) { search(s, true, QStringLiteral("作者"), QStringLiteral("欧阳秀英"), true); }
void BM_FindBookNumber(benchmark::State &s) { search(s, true, QStringLiteral("图书号"), QStringLiteral("500"), true); }
// Without the index (and for texts of one or two characters): the scan, common and absent.
void BM_ScanTitleCommon(benchmark::State &s) { search(s, false, QStringLiteral("图书名称"), QStringLiteral("的小院"), true); }
void BM_ScanTitleAbsent(benchmark::State &s) { search(s, false, QStringLiteral("图书名称"), QStringLiteral("不存在的书名"), false); }
// One or two characters have no trigram: scanned even with the index. No book has these.
void BM_ScanShortAbsent(benchmark::State &s) { search(s, false, QStringLiteral("图书名称"), QStringLiteral("龘"), false); }
void BM_ScanShortAsciiAbsent(benchmark::State &s) { search(s, false, QStringLiteral("图书名称"), QStringLiteral("qz"), false); }

// The floor of a scan for a text no book has: one plain instr() over every title, straight
// through SQLite, nothing folded, no chunks.
void BM_BareInstrScan(benchmark::State &state)
{
    const BookFile &f = file(state);
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(f.plain).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM \"图书记录表\" WHERE instr(\"图书名称\", ?1) > 0 LIMIT 1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, "龘", -1, SQLITE_STATIC);
    for (auto _ : state) {
        if (sqlite3_step(st) == SQLITE_ROW)
            state.SkipWithError("a book has the absent text");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    state.SetLabel(QStringLiteral("%1 rows").arg(f.rows).toStdString());
}

void apply(benchmark::internal::Benchmark *b)
{
    for (std::size_t i = 0; i < g_files.size(); ++i)
        b->Arg(int(i));
    b->Unit(benchmark::kMillisecond);
}

// Registered once the files are known, one argument per file.
void registerAll()
{
    for (auto [name, fn] : {std::pair{"FindTitleCommon", &BM_FindTitleCommon}, {"FindTitleOnlyOne", &BM_FindTitleOnlyOne}, {"FindTitleAbsent", &BM_FindTitleAbsent}, {"FindAuthor", &BM_FindAuthor}, {"FindBookNumber", &BM_FindBookNumber}, {"ScanTitleCommon", &BM_ScanTitleCommon}})
        benchmark::RegisterBenchmark(name, fn)->Apply(apply)->MinTime(0.5);
    for (auto [name, fn] : {std::pair{"ScanTitleAbsent", &BM_ScanTitleAbsent}, {"ScanShortAbsent", &BM_ScanShortAbsent}, {"ScanShortAsciiAbsent", &BM_ScanShortAsciiAbsent}, {"BareInstrScan", &BM_BareInstrScan}})
        benchmark::RegisterBenchmark(name, fn)->Apply(apply)->MinTime(0.5);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    const QString scratch = qEnvironmentVariable("VANTREL_BENCH_SCRATCH", QStringLiteral("/tmp/vantrel-bench-scratch"));
    QDir().mkpath(scratch);
    for (int i = 1; i < argc; ++i) {
        BookFile f;
        const QString given = QString::fromLocal8Bit(argv[i]);
        f.plain = QDir(scratch).filePath(QStringLiteral("find-%1-plain-").arg(i) + QFileInfo(given).fileName());
        f.indexed = QDir(scratch).filePath(QStringLiteral("find-%1-").arg(i) + QFileInfo(given).fileName());
        for (const QString &copy : {f.plain, f.indexed}) {
            QFile::remove(copy);
            if (!QFile::copy(given, copy)) {
                std::fprintf(stderr, "cannot copy %s\n", argv[i]);
                return 1;
            }
        }
        QElapsedTimer timer;
        timer.start();
        {
            SqliteDatabase db(f.indexed, Database::OpenMode::ReadWrite);
            if (!BookSchema::hasSearchIndex(db))
                BookSchema::createSearchIndex(db);
            f.rows = BookSchema::rowCount(db);
            auto last = db.prepare(QStringLiteral(R"sql(SELECT max(rowid) FROM "图书记录表")sql"));
            last.step();
            f.lastKey = last.int64(0);
        }
        {
            SqliteDatabase db(f.plain, Database::OpenMode::ReadWrite);
            db.exec(QStringLiteral(R"sql(DROP TRIGGER IF EXISTS "图书记录表_检索_加"; DROP TRIGGER IF EXISTS "图书记录表_检索_删";
                DROP TRIGGER IF EXISTS "图书记录表_检索_改"; DROP TABLE IF EXISTS "图书记录表_检索")sql"));
        }
        std::fprintf(stderr, "%s: %lld rows, index made in %lld ms, file %lld -> %lld bytes\n", argv[i],
                     static_cast<long long>(f.rows), static_cast<long long>(timer.elapsed()),
                     static_cast<long long>(QFileInfo(given).size()), static_cast<long long>(QFileInfo(f.indexed).size()));
        g_files.push_back(f);
    }
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    for (const BookFile &f : g_files)
        for (const QString &copy : {f.indexed, f.plain})
            for (const char *suffix : {"", "-wal", "-shm"})
                QFile::remove(copy + QLatin1String(suffix));
    benchmark::Shutdown();
    return 0;
}
