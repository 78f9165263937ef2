// The record set on a large book file against a small one, in one run:
//   bench_recordset SMALL.db LARGE.db [--benchmark_repetitions=9 ...]
// Argument 0 of each benchmark is the small file, 1 the large one. The files are changed
// (the save benchmarks write one field), so use copies made for the purpose.
#include "data/BookSchema.h"
#include "data/Database.h"
#include "data/RecordsetEngine.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QFile>
#include <cstdio>
#include <random>
#include <vector>

using namespace vantrel;

namespace {

QString g_files[2];

RecordsetEngine open(const benchmark::State &state)
{
    return RecordsetEngine(g_files[state.range(0)], BookSchema::table(), 5000);
}

const int authorColumn = int(BookSchema::columns().indexOf(QStringLiteral("作者")));

void OpenAndFirstRecord(benchmark::State &state)
{
    for (auto _ : state) {
        RecordsetEngine rs = open(state);
        rs.moveFirst();
        benchmark::DoNotOptimize(rs.fieldText(authorColumn));
    }
}

void MoveNextFromTheStart(benchmark::State &state)
{
    RecordsetEngine rs = open(state);
    rs.moveFirst();
    for (auto _ : state) {
        rs.moveNext();
        benchmark::DoNotOptimize(rs.position());
    }
}

void MovePreviousFromTheEnd(benchmark::State &state)
{
    RecordsetEngine rs = open(state);
    rs.moveLast();
    for (auto _ : state) {
        if (rs.position() == 0) {
            state.PauseTiming();
            rs.moveLast();
            state.ResumeTiming();
        }
        rs.movePrevious();
        benchmark::DoNotOptimize(rs.position());
    }
}

void MoveLast(benchmark::State &state)
{
    double bytesPerRow = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            RecordsetEngine rs = open(state);
            rs.moveFirst();
            state.ResumeTiming();
            rs.moveLast();
            state.PauseTiming();
            bytesPerRow = double(rs.keyset().bytes()) / double(rs.keyset().loaded());
        }
        state.ResumeTiming();
    }
    state.counters["keyset_bytes_per_row"] = bytesPerRow;
}

void GoToBookmark(benchmark::State &state)
{
    RecordsetEngine rs = open(state);
    const std::ptrdiff_t last = rs.keyset().lastIndex();
    std::mt19937 gen(42);
    std::uniform_int_distribution<std::ptrdiff_t> pick(0, last);
    std::vector<QByteArray> marks;
    for (int i = 0; i < 1024; ++i)
        marks.push_back(RecordsetEngine::encodeKey(rs.keyset().at(std::size_t(pick(gen)))));
    std::size_t i = 0;
    for (auto _ : state) {
        rs.goToBookmark(marks[i++ % marks.size()]);
        benchmark::DoNotOptimize(rs.position());
    }
}

void SaveOneChangedField(benchmark::State &state)
{
    RecordsetEngine rs = open(state);
    rs.moveFirst();
    rs.moveNext();
    bool flip = false;
    for (auto _ : state) {
        rs.save({{authorColumn, flip ? QStringLiteral("王伟") : QStringLiteral("李娜")}});
        flip = !flip;
    }
}

// The floor: one UPDATE in its own transaction on the same file, straight through SQLite,
// with the connection settings the program uses (WAL as the file says, synchronous FULL).
void BareSqliteUpdate(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(g_files[state.range(0)]).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    sqlite3_stmt *begin = nullptr, *update = nullptr, *commit = nullptr;
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "UPDATE \"图书记录表\" SET \"作者\" = ?1 WHERE rowid = 3", -1, &update, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    bool flip = false;
    for (auto _ : state) {
        sqlite3_step(begin);
        sqlite3_reset(begin);
        sqlite3_bind_text(update, 1, flip ? "王伟" : "李娜", -1, SQLITE_STATIC);
        if (sqlite3_step(update) != SQLITE_DONE)
            state.SkipWithError("update failed");
        sqlite3_reset(update);
        sqlite3_step(commit);
        sqlite3_reset(commit);
        flip = !flip;
    }
    sqlite3_finalize(begin);
    sqlite3_finalize(update);
    sqlite3_finalize(commit);
    sqlite3_close_v2(db);
}

} // namespace

BENCHMARK(OpenAndFirstRecord)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(MoveNextFromTheStart)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(MovePreviousFromTheEnd)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(MoveLast)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(GoToBookmark)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(SaveOneChangedField)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareSqliteUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SMALL.db LARGE.db [benchmark options]\n", argv[0]);
        return 2;
    }
    g_files[0] = QString::fromLocal8Bit(argv[1]);
    g_files[1] = QString::fromLocal8Bit(argv[2]);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
