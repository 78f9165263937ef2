// The record set on book files of several sizes, in one run:
//   bench_recordset BOOKS.db... [--benchmark_repetitions=5 ...]
// Argument N of each benchmark is the Nth file; the label gives its row count. The files are
// only read: the benchmarks that write work on copies made at start in $VANTREL_BENCH_SCRATCH
// (default /tmp/vantrel-bench-scratch), removed at the end.
#include "data/BookSchema.h"
#include "data/SqliteDatabase.h"
#include "BareSqlite.h"
#include "ScratchBooks.h"
#include "data/BookCursor.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

using namespace vantrel;

namespace {

using bench::BookFile;
std::vector<BookFile> g_files;

const BookFile &file(const benchmark::State &state)
{
    return g_files.at(std::size_t(state.range(0)));
}

BookCursor open(const QString &path)
{
    return BookCursor(path, BookSchema::table(), 5000);
}

const int authorColumn = int(BookSchema::columns().indexOf(QStringLiteral("作者")));

// The key `offset` rows from the start (or from the end), straight from the table.
std::int64_t keyAt(const QString &path, qint64 offset, bool fromEnd)
{
    SqliteDatabase db(path, Database::OpenMode::ReadOnly);
    auto st = db.prepare(fromEnd ? QStringLiteral(R"sql(SELECT rowid FROM "图书记录表" ORDER BY rowid DESC LIMIT 1 OFFSET ?1)sql")
                                 : QStringLiteral(R"sql(SELECT rowid FROM "图书记录表" ORDER BY rowid LIMIT 1 OFFSET ?1)sql"));
    st.bind(1, offset);
    st.step();
    return st.int64(0);
}

using Clock = std::chrono::steady_clock;

// Times `step` alone on a set freshly opened on its first record, once per iteration.
template<typename Step>
void onFreshSet(benchmark::State &state, const QString &path, Step step)
{
    for (auto _ : state) {
        BookCursor rs = open(path);
        rs.moveFirst();
        const auto t0 = Clock::now();
        step(rs);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        state.counters["keys_held"] = double(rs.keyset().loaded());
        state.counters["key_bytes"] = double(rs.keyset().bytes());
    }
    state.SetLabel(std::to_string(file(state).rows) + " rows");
}

void OpenAndFirstRecord(benchmark::State &state)
{
    for (auto _ : state) {
        BookCursor rs = open(file(state).path);
        rs.moveFirst();
        benchmark::DoNotOptimize(rs.fieldText(authorColumn));
    }
    state.SetLabel(std::to_string(file(state).rows) + " rows");
}

void MoveNextFromTheStart(benchmark::State &state)
{
    BookCursor rs = open(file(state).path);
    rs.moveFirst();
    for (auto _ : state) {
        rs.moveNext();
        benchmark::DoNotOptimize(rs.position());
    }
    state.SetLabel(std::to_string(file(state).rows) + " rows");
}

// Each move back from the end, the chunk reads included; a fresh set from the end whenever
// the walk reaches the start (untimed), so every size walks the same first stretch.
void MovePreviousFromTheEnd(benchmark::State &state)
{
    auto rs = std::make_unique<BookCursor>(file(state).path, BookSchema::table(), 5000);
    rs->moveLast();
    int walked = 0;
    for (auto _ : state) {
        if (rs->position() == 0 || ++walked == 5000) {
            state.PauseTiming();
            rs = std::make_unique<BookCursor>(file(state).path, BookSchema::table(), 5000);
            rs->moveLast();
            walked = 0;
            state.ResumeTiming();
        }
        rs->movePrevious();
        benchmark::DoNotOptimize(rs->position());
    }
    state.counters["keys_held"] = double(rs->keyset().loaded());
    state.SetLabel(std::to_string(file(state).rows) + " rows");
}

void MoveLast(benchmark::State &state)
{
    onFreshSet(state, file(state).path, [](BookCursor &rs) {
        rs.moveLast();
        benchmark::DoNotOptimize(rs.position());
    });
}

void BookmarkNearTheStart(benchmark::State &state)
{
    const QByteArray mark = BookCursor::encodeKey(keyAt(file(state).path, 100, false));
    onFreshSet(state, file(state).path, [&](BookCursor &rs) { rs.goToBookmark(mark); });
}

void BookmarkNearTheEnd(benchmark::State &state)
{
    const QByteArray mark = BookCursor::encodeKey(keyAt(file(state).path, 100, true));
    onFreshSet(state, file(state).path, [&](BookCursor &rs) { rs.goToBookmark(mark); });
}

// Far from both ends nothing near is read: the position is counted from the start.
void BookmarkInTheMiddle(benchmark::State &state)
{
    const QByteArray mark = BookCursor::encodeKey(keyAt(file(state).path, file(state).rows / 2, false));
    onFreshSet(state, file(state).path, [&](BookCursor &rs) { rs.goToBookmark(mark); });
}

// Bookmarks of books the user has been to: 1000 from the start, 1000 from the end.
void BookmarkOfAWalkedBook(benchmark::State &state)
{
    BookCursor rs = open(file(state).path);
    std::vector<QByteArray> marks;
    rs.moveFirst();
    for (int i = 0; i < 1000; ++i, rs.moveNext())
        marks.push_back(rs.bookmark());
    rs.moveLast();
    for (int i = 0; i < 1000; ++i, rs.movePrevious())
        marks.push_back(rs.bookmark());
    std::mt19937 gen(42);
    std::shuffle(marks.begin(), marks.end(), gen);
    std::size_t i = 0;
    for (auto _ : state) {
        rs.goToBookmark(marks[i++ % marks.size()]);
        benchmark::DoNotOptimize(rs.position());
    }
    state.SetLabel(std::to_string(file(state).rows) + " rows");
}

// A new book stored from a fresh set: a durable insert, then its place at the end.
void NewBookAtTheEnd(benchmark::State &state)
{
    onFreshSet(state, file(state).scratch, [](BookCursor &rs) {
        rs.addNew();
        rs.save({{authorColumn, QStringLiteral("新作者")}});
        benchmark::DoNotOptimize(rs.position());
    });
}

// What the clerk waits for: the save returns once its commit is on disk. The event loop gets
// its turn after each save, untimed (fold_us), as in the program; the log's fold waits for a
// pause (save_bench times saves after one), so both append to the log.
void saves(benchmark::State &state, bool foldBetween)
{
    BookCursor rs = open(file(state).scratch);
    rs.moveFirst();
    rs.moveNext();
    bool flip = false;
    double folding = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        rs.save({{authorColumn, flip ? QStringLiteral("王伟") : QStringLiteral("李娜")}});
        const auto t1 = Clock::now();
        if (foldBetween)
            QCoreApplication::processEvents();
        folding += std::chrono::duration<double, std::micro>(Clock::now() - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        flip = !flip;
    }
    QCoreApplication::processEvents();
    if (foldBetween)
        state.counters["fold_us"] = folding / double(state.iterations());
    state.SetLabel(std::to_string(file(state).rows) + " rows");
}
void SaveOneChangedField(benchmark::State &state) { saves(state, true); }
void SaveBurst(benchmark::State &state) { saves(state, false); }

// The floor of a save: one UPDATE in its own transaction on the same file, straight through
// SQLite, with the connection settings the program uses (WAL as the file says, synchronous FULL).
void BareSqliteUpdate(benchmark::State &state)
{
    sqlite3 *db = bench::openBare(file(state).scratch);
    sqlite3_stmt *update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE \"图书记录表\" SET \"作者\" = ?1 WHERE rowid = 3", -1, &update, nullptr);
    bool flip = false;
    for (auto _ : state) {
        if (!bench::bareUpdate(db, update, flip))
            state.SkipWithError("update failed");
        flip = !flip;
    }
    sqlite3_finalize(update);
    sqlite3_close_v2(db);
    state.SetLabel(std::to_string(file(state).rows) + " rows");
}

// The floor of a new book: one INSERT in its own transaction, straight through SQLite.
void BareSqliteInsert(benchmark::State &state)
{
    sqlite3 *db = bench::openBare(file(state).scratch);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO \"图书记录表\" (\"作者\") VALUES ('新作者')", -1, &insert, nullptr);
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (sqlite3_step(insert) != SQLITE_DONE)
            state.SkipWithError("insert failed");
        sqlite3_reset(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(insert);
    sqlite3_close_v2(db);
    state.SetLabel(std::to_string(file(state).rows) + " rows");
}

// The floor of reading every key: no order asked, so SQLite walks its smallest index.
void BareKeysetScan(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file(state).path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM \"图书记录表\"", -1, &st, nullptr);
    for (auto _ : state) {
        std::vector<std::int64_t> keys;
        while (sqlite3_step(st) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(st, 0));
        sqlite3_reset(st);
        benchmark::DoNotOptimize(keys.data());
    }
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    state.SetLabel(std::to_string(file(state).rows) + " rows");
}

// The floor's statements on one connection, straight through SQLite: a book's position counted
// from its end (from the end also the row counter) and its row, in one read transaction.
struct BareLookup {
    sqlite3 *db = nullptr;
    sqlite3_stmt *count = nullptr, *counter = nullptr, *row = nullptr;
    bool fromEnd;

    BareLookup(const QByteArray &path, bool fromEnd)
        : fromEnd(fromEnd)
    {
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(db, fromEnd ? "SELECT count(*) FROM \"图书记录表\" WHERE rowid > ?1" : "SELECT count(*) FROM \"图书记录表\" WHERE rowid < ?1", -1, &count, nullptr);
        sqlite3_prepare_v2(db, "SELECT \"行数\" FROM \"图书记录表_行数\"", -1, &counter, nullptr);
        sqlite3_prepare_v2(db, "SELECT \"图书号\", \"图书名称\", \"图书封面\", \"作者\", \"出版社\", \"图书定价\", \"图书数量\", "
                               "\"图书类别\", \"内容简介\" FROM \"图书记录表\" WHERE rowid = ?1",
                           -1, &row, nullptr);
    }
    ~BareLookup()
    {
        for (sqlite3_stmt *st : {count, counter, row})
            sqlite3_finalize(st);
        sqlite3_close_v2(db);
    }
    // The book's row read (columns taken as text), and its position.
    std::int64_t lookUp(benchmark::State &state, std::int64_t key)
    {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_int64(count, 1, key);
        sqlite3_step(count);
        std::int64_t position = sqlite3_column_int64(count, 0);
        sqlite3_reset(count);
        if (fromEnd) {
            sqlite3_step(counter);
            position = sqlite3_column_int64(counter, 0) - 1 - position;
            sqlite3_reset(counter);
        }
        sqlite3_bind_int64(row, 1, key);
        if (sqlite3_step(row) != SQLITE_ROW)
            state.SkipWithError("no such book");
        for (int c = 0; c < 9; ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(row, c));
        sqlite3_reset(row);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        return position;
    }
};

// The lookup above for a book 100 from either end, its statements prepared once, looped on one
// connection: every page it needs is cached after the first round. What the cold pages of a
// fresh set cost shows against the floor below.
void bareBookmark(benchmark::State &state, bool fromEnd)
{
    const std::int64_t key = keyAt(file(state).path, 100, fromEnd);
    BareLookup lookup(QFile::encodeName(file(state).path), fromEnd);
    std::int64_t position = 0;
    for (auto _ : state)
        position = lookup.lookUp(state, key);
    benchmark::DoNotOptimize(position);
    state.SetLabel(std::to_string(file(state).rows) + " rows");
}
void BareBookmarkNearTheStart(benchmark::State &state) { bareBookmark(state, false); }
void BareBookmarkNearTheEnd(benchmark::State &state) { bareBookmark(state, true); }

// The floor of the bookmarks: the lookup on a connection as fresh as the set they are timed on
// (the same warmth on both sides): opened, its statements prepared, the first 64 keys and the
// first row read (all untimed), then the one lookup timed. The pages near the book are not in
// this connection's cache yet, as they are not in the set's: each is a read from the system's
// file cache, which the lookup above, looping on one connection, never pays.
void freshBareBookmark(benchmark::State &state, bool fromEnd)
{
    const std::int64_t key = keyAt(file(state).path, 100, fromEnd);
    const QByteArray path = QFile::encodeName(file(state).path);
    std::int64_t position = 0;
    for (auto _ : state) {
        BareLookup lookup(path, fromEnd);
        sqlite3_stmt *first = nullptr;
        sqlite3_prepare_v2(lookup.db, "SELECT rowid FROM \"图书记录表\" ORDER BY rowid LIMIT 64", -1, &first, nullptr);
        std::int64_t firstKey = 0;
        for (bool any = false; sqlite3_step(first) == SQLITE_ROW; any = true) {
            if (!any)
                firstKey = sqlite3_column_int64(first, 0);
        }
        sqlite3_finalize(first);
        sqlite3_bind_int64(lookup.row, 1, firstKey);
        sqlite3_step(lookup.row);
        sqlite3_reset(lookup.row);

        const auto t0 = Clock::now();
        position = lookup.lookUp(state, key);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    benchmark::DoNotOptimize(position);
    state.SetLabel(std::to_string(file(state).rows) + " rows");
}
void FreshBareBookmarkNearTheStart(benchmark::State &state) { freshBareBookmark(state, false); }
void FreshBareBookmarkNearTheEnd(benchmark::State &state) { freshBareBookmark(state, true); }

void eachFile(benchmark::internal::Benchmark *b)
{
    for (std::size_t i = 0; i < g_files.size(); ++i)
        b->Arg(std::int64_t(i));
}

} // namespace

int main(int argc, char **argv)
{
    // An application, as the program has: a save's fold waits for its event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s BOOKS.db... [benchmark options]\n", argv[0]);
        return 2;
    }
    const QString scratch = bench::scratchDir("vantrel-bench-scratch");
    g_files = bench::scratchCopies(argc, argv, scratch);
    if (g_files.empty())
        return 1;
    const auto us = benchmark::kMicrosecond;
    benchmark::RegisterBenchmark("OpenAndFirstRecord", OpenAndFirstRecord)->Apply(eachFile)->Unit(us);
    benchmark::RegisterBenchmark("MoveNextFromTheStart", MoveNextFromTheStart)->Apply(eachFile)->Unit(us);
    benchmark::RegisterBenchmark("MovePreviousFromTheEnd", MovePreviousFromTheEnd)->Apply(eachFile)->Unit(us);
    using Fn = void (*)(benchmark::State &);
    for (auto [name, fn] : {std::pair<const char *, Fn>{"MoveLast", MoveLast}, {"BookmarkNearTheStart", BookmarkNearTheStart}, {"BookmarkNearTheEnd", BookmarkNearTheEnd}, {"NewBookAtTheEnd", NewBookAtTheEnd}})
        benchmark::RegisterBenchmark(name, fn)->Apply(eachFile)->Unit(us)->UseManualTime()->Iterations(200);
    benchmark::RegisterBenchmark("BookmarkInTheMiddle", BookmarkInTheMiddle)->Apply(eachFile)->Unit(us)->UseManualTime()->Iterations(10);
    benchmark::RegisterBenchmark("BookmarkOfAWalkedBook", BookmarkOfAWalkedBook)->Apply(eachFile)->Unit(us);
    benchmark::RegisterBenchmark("SaveOneChangedField", SaveOneChangedField)->Apply(eachFile)->Unit(us)->UseManualTime();
    benchmark::RegisterBenchmark("SaveBurst", SaveBurst)->Apply(eachFile)->Unit(us)->UseManualTime();
    benchmark::RegisterBenchmark("BareSqliteUpdate", BareSqliteUpdate)->Apply(eachFile)->Unit(us);
    benchmark::RegisterBenchmark("BareSqliteInsert", BareSqliteInsert)->Apply(eachFile)->Unit(us)->Iterations(200);
    benchmark::RegisterBenchmark("BareKeysetScan", BareKeysetScan)->Apply(eachFile)->Unit(us);
    benchmark::RegisterBenchmark("BareBookmarkNearTheStart", BareBookmarkNearTheStart)->Apply(eachFile)->Unit(us);
    benchmark::RegisterBenchmark("BareBookmarkNearTheEnd", BareBookmarkNearTheEnd)->Apply(eachFile)->Unit(us);
    benchmark::RegisterBenchmark("FreshBareBookmarkNearTheStart", FreshBareBookmarkNearTheStart)->Apply(eachFile)->Unit(us)->UseManualTime()->Iterations(200);
    benchmark::RegisterBenchmark("FreshBareBookmarkNearTheEnd", FreshBareBookmarkNearTheEnd)->Apply(eachFile)->Unit(us)->UseManualTime()->Iterations(200);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::removeScratchCopies(g_files, scratch);
    return 0;
}
