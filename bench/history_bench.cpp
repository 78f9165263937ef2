// What the change history and the backups cost, on one book file:
//   history_bench BOOKS.db [--benchmark_repetitions=5 ...]
// Works on copies in $VANTREL_BENCH_SCRATCH (default /tmp/vantrel-bench-scratch), one with the
// history's triggers and one without, removed at the end. SaveWithHistory against
// SaveWithoutHistory is the triggers' share of a durable save (one field changed, committed);
// Backup and Restore are one run each over the whole list.
#include "data/BookBackup.h"
#include "data/BookCursor.h"
#include "data/BookSchema.h"
#include "data/SqliteDatabase.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <chrono>
#include <cstdio>

using namespace vantrel;

namespace {

QString g_with, g_without, g_scratch;
qint64 g_rows = 0;

void save(benchmark::State &state, const QString &path)
{
    BookCursor cursor(path, BookSchema::table(), 5000);
    cursor.moveFirst();
    int n = 0;
    for (auto _ : state)
        cursor.save({{5, QString::number(10 + (++n % 2))}}); // a changed price each time
    state.SetLabel(std::to_string(g_rows) + " books");
}

void SaveWithHistory(benchmark::State &state) { save(state, g_with); }
void SaveWithoutHistory(benchmark::State &state) { save(state, g_without); }

void Backup(benchmark::State &state)
{
    for (auto _ : state) {
        const QString target = g_scratch + QStringLiteral("/backup.db.zst");
        QFile::remove(target);
        const auto start = std::chrono::steady_clock::now();
        const auto made = BookBackup::make(g_with, target, state.range(0) != 0);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.counters["MB"] = double(made.bytes) / 1e6;
    }
}

void Restore(benchmark::State &state)
{
    const QString backup = g_scratch + QStringLiteral("/restore-from.db");
    QFile::remove(backup);
    BookBackup::make(g_with, backup, false);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        BookBackup::restore(backup, g_with, g_scratch + QStringLiteral("/safety"), true);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s BOOKS.db [benchmark options]\n", argv[0]);
        return 2;
    }
    const QByteArray env = qgetenv("VANTREL_BENCH_SCRATCH");
    g_scratch = env.isEmpty() ? QStringLiteral("/tmp/vantrel-bench-scratch") : QString::fromLocal8Bit(env);
    QDir(g_scratch).removeRecursively();
    QDir().mkpath(g_scratch);
    g_with = g_scratch + QStringLiteral("/with.db");
    g_without = g_scratch + QStringLiteral("/without.db");
    const QString source = QString::fromLocal8Bit(argv[1]);
    BookBackup::make(source, g_with, false); // a consistent copy of a file others may use
    QFile::copy(g_with, g_without);
    {
        SqliteDatabase db(g_without, Database::OpenMode::ReadWrite);
        db.exec(QStringLiteral(R"sql(DROP TRIGGER IF EXISTS "图书修改记录_新增"; DROP TRIGGER IF EXISTS "图书修改记录_修改";
                                     DROP TRIGGER IF EXISTS "图书修改记录_删除"; DROP TABLE IF EXISTS "图书修改记录")sql"));
        g_rows = BookSchema::rowCount(db);
    }
    const auto us = benchmark::kMicrosecond;
    benchmark::RegisterBenchmark("SaveWithHistory", SaveWithHistory)->Unit(us);
    benchmark::RegisterBenchmark("SaveWithoutHistory", SaveWithoutHistory)->Unit(us);
    benchmark::RegisterBenchmark("Backup", Backup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
    benchmark::RegisterBenchmark("Restore", Restore)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QDir(g_scratch).removeRecursively();
    return 0;
}
