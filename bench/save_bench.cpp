// Durable saves on a book file and the log they leave, against a bare commit of the same change:
//   save_bench BOOKS.db... [--benchmark_repetitions=5 ...]
// Argument N of each benchmark is the Nth file; the label gives its row count. The files are
// only read: the saves go to copies made at start in $VANTREL_BENCH_SCRATCH (default
// /tmp/vantrel-save-bench), removed at the end.
#include "data/BookCursor.h"
#include "data/BookSchema.h"
#include "data/SqliteDatabase.h"
#include "BareSqlite.h"
#include "ScratchBooks.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vantrel;

namespace {

using bench::BookFile;
std::vector<BookFile> g_files;

const BookFile &file(const benchmark::State &state)
{
    return g_files.at(std::size_t(state.range(0)));
}

using Clock = std::chrono::steady_clock;
double microseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::micro>(to - from).count();
}

const int authorColumn = int(BookSchema::columns().indexOf(QStringLiteral("作者")));

std::unique_ptr<BookCursor> openSecondBook(const QString &path)
{
    auto rs = std::make_unique<BookCursor>(path, BookSchema::table(), 5000);
    rs->moveFirst();
    rs->moveNext();
    return rs;
}

SqliteDatabase &sqliteOf(BookCursor &rs)
{
    return static_cast<SqliteDatabase &>(rs.table().database());
}

void saveFlipped(BookCursor &rs, bool &flip)
{
    rs.save({{authorColumn, flip ? QStringLiteral("王伟") : QStringLiteral("李娜")}});
    flip = !flip;
}

// One save of one edited field, as the clerk waits for it, with the event loop's turn after it
// (as in the program). afterAPause: the fold a pause brings runs between saves, untimed, its
// cost in fold_us, so every save starts a new log.
void saves(benchmark::State &state, bool afterAPause)
{
    const auto set = openSecondBook(file(state).scratch);
    BookCursor &rs = *set;
    bool flip = false;
    saveFlipped(rs, flip); // the file's first save by the program sets up its history: not timed
    double folding = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        saveFlipped(rs, flip);
        const auto t1 = Clock::now();
        QCoreApplication::processEvents();
        if (afterAPause)
            sqliteOf(rs).foldLog();
        folding += microseconds(t1, Clock::now());
        state.SetIterationTime(microseconds(t0, t1) / 1e6);
    }
    state.counters["fold_us"] = folding / double(state.iterations());
    state.SetLabel(std::to_string(file(state).rows) + " rows");
}
void Save(benchmark::State &state) { saves(state, false); }
void SaveAfterAPause(benchmark::State &state) { saves(state, true); }

// The floor: the same UPDATE (the file's history triggers fire for it too) in its own
// transaction straight through SQLite, synchronous FULL, SQLite's own folding. afterAFold: a
// TRUNCATE checkpoint between commits, untimed, as SaveAfterAPause has.
void bareCommits(benchmark::State &state, bool afterAFold)
{
    sqlite3 *db = bench::openBare(file(state).scratch);
    sqlite3_stmt *update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE \"图书记录表\" SET \"作者\" = ?1 WHERE rowid = 2", -1, &update, nullptr);
    bool flip = false;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!bench::bareUpdate(db, update, flip))
            state.SkipWithError("update failed");
        state.SetIterationTime(microseconds(t0, Clock::now()) / 1e6);
        if (afterAFold)
            sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        flip = !flip;
    }
    sqlite3_finalize(update);
    sqlite3_close_v2(db);
    state.SetLabel(std::to_string(file(state).rows) + " rows");
}
void BareCommit(benchmark::State &state) { bareCommits(state, false); }
void BareCommitAfterAFold(benchmark::State &state) { bareCommits(state, true); }

// Save and floor in turn, one of each per iteration on the same file, so that both meet the
// disk as it is at that moment (on a shared disk a flush varies tenfold from second to second):
// the medians of each and their ratio as counters, the save's time as the iteration's.
void SaveBesideBareCommit(benchmark::State &state)
{
    const auto set = openSecondBook(file(state).scratch);
    BookCursor &rs = *set;
    bool flip = false;
    saveFlipped(rs, flip);
    sqlite3 *db = bench::openBare(file(state).scratch);
    sqlite3_stmt *update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE \"图书记录表\" SET \"作者\" = ?1 WHERE rowid = 3", -1, &update, nullptr);
    std::vector<double> saving;
    std::vector<double> bare;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        saveFlipped(rs, flip);
        const auto t1 = Clock::now();
        QCoreApplication::processEvents();
        const auto t2 = Clock::now();
        if (!bench::bareUpdate(db, update, flip))
            state.SkipWithError("update failed");
        const auto t3 = Clock::now();
        saving.push_back(microseconds(t0, t1));
        bare.push_back(microseconds(t2, t3));
        state.SetIterationTime(microseconds(t0, t1) / 1e6);
    }
    sqlite3_finalize(update);
    sqlite3_close_v2(db);
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["save_us"] = median(saving);
    state.counters["bare_us"] = median(bare);
    state.counters["ratio"] = median(saving) / median(bare);
    state.SetLabel(std::to_string(file(state).rows) + " rows");
}

// Another process that holds one read transaction, as an export or a report printed from one
// snapshot does, until released.
class LongReader {
public:
    explicit LongReader(const QString &path)
    {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            sqlite3 *db = nullptr;
            sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
            const int rc = sqlite3_exec(db, "BEGIN; SELECT count(*) FROM \"图书记录表\"", nullptr, nullptr, nullptr);
            char byte = rc == SQLITE_OK ? 'r' : 'x';
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(release[0], &byte, 1);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char byte = 0;
        m_reading = ::read(ready[0], &byte, 1) == 1 && byte == 'r';
        ::close(ready[0]);
    }
    ~LongReader() { release(); }
    bool reading() const { return m_reading; }
    void release()
    {
        if (m_pid <= 0)
            return;
        ::close(m_release);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_reading = false;
};

// The fastest and the slowest of the timed saves: on a shared disk one flush in a few waits
// for someone else's.
void countSpread(benchmark::State &state, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    if (times.empty())
        return;
    state.counters["first_min_ms"] = times.front() / 1e3;
    state.counters["first_median_ms"] = times[times.size() / 2] / 1e3;
    state.counters["first_max_ms"] = times.back() / 1e3;
}

// The save a clerk makes once the long read is over, timed as the iteration from the event loop;
// then the fold the event loop or the pause would run next, here, timed apart into `folding`.
double firstSaveFromTheEventLoop(benchmark::State &state, BookCursor &rs, bool &flip, double &folding)
{
    double saving = 0;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        const auto t0 = Clock::now();
        saveFlipped(rs, flip);
        saving = microseconds(t0, Clock::now());
        loop.quit();
    });
    loop.exec();
    state.SetIterationTime(saving / 1e6);
    const auto t1 = Clock::now();
    sqliteOf(rs).foldLog();
    folding += microseconds(t1, Clock::now());
    return saving;
}

// The first save after a long read elsewhere: another process holds one snapshot while this
// one makes `range(1)` saves (untimed; the log's size then in log_mb), then lets go. Timed: the
// next save, made from the event loop as the program makes it; the fold that the loop or the
// pause then runs, apart in fold_ms.
void FirstSaveAfterALongRead(benchmark::State &state)
{
    const QString &path = file(state).scratch;
    const auto set = openSecondBook(path);
    BookCursor &rs = *set;
    bool flip = false;
    saveFlipped(rs, flip);
    double logBytes = 0;
    double folding = 0;
    std::vector<double> firstSaves;
    for (auto _ : state) {
        sqliteOf(rs).foldLog();
        {
            LongReader reader(path);
            if (!reader.reading()) {
                state.SkipWithError("the reader did not start");
                return;
            }
            for (int i = 0; i < state.range(1); ++i)
                saveFlipped(rs, flip);
            logBytes += double(QFileInfo(SqliteDatabase::logOf(path)).size());
        }
        firstSaves.push_back(firstSaveFromTheEventLoop(state, rs, flip, folding));
    }
    state.counters["log_mb"] = logBytes / double(state.iterations()) / 1e6;
    countSpread(state, firstSaves);
    state.counters["fold_ms"] = folding / double(state.iterations()) / 1e3;
    state.SetLabel(std::to_string(file(state).rows) + " rows, " + std::to_string(state.range(1)) + " saves during the read");
}

// The tools a long read runs: the build's own, or those in $VANTREL_BENCH_TOOLS (an older
// build's, to compare with).
QString toolPath(const QString &name)
{
    const QByteArray env = qgetenv("VANTREL_BENCH_TOOLS");
    const QString folder =
        env.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/..") : QString::fromLocal8Bit(env);
    return folder + QLatin1Char('/') + name;
}

// The same after a real long read: a tool reading the whole list in another process, this one
// saving all the while (saves_during). log_max_mb: the log's largest size while the tool ran,
// looked at after every save; log_mb: its size when the tool is done; export_s: the tool's time;
// save_max_ms: the slowest of those saves, save_max_at_s when it began (with no event loop running, a save whose commit
// passes 1000 pages folds the log at once, as SQLite would, so the one after a reader lets go
// pays for folding all that grew meanwhile).
void firstSaveAfterATool(benchmark::State &state, const QString &tool, const QString &option, const QString &output)
{
    const QString &path = file(state).scratch;
    const auto set = openSecondBook(path);
    BookCursor &rs = *set;
    bool flip = false;
    saveFlipped(rs, flip);
    const QString out = QFileInfo(path).absolutePath() + QLatin1Char('/') + output;
    const QString log = SqliteDatabase::logOf(path);
    double saves = 0;
    double logBytes = 0;
    double logMost = 0;
    double slowest = 0;
    double slowestAt = 0;
    double folding = 0;
    double exporting = 0;
    std::vector<double> firstSaves;
    for (auto _ : state) {
        sqliteOf(rs).foldLog();
        QProcess reader;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        reader.setProcessEnvironment(env);
        // What the tool says on stdout would fall into the benchmark's own output.
        reader.setStandardOutputFile(QProcess::nullDevice());
        reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const auto t0 = Clock::now();
        reader.start(toolPath(tool), {option, out, QStringLiteral("--database"), path});
        double most = 0;
        while (!reader.waitForFinished(0) && reader.state() != QProcess::NotRunning) {
            const auto s0 = Clock::now();
            saveFlipped(rs, flip);
            if (const double took = microseconds(s0, Clock::now()); took > slowest) {
                slowest = took;
                slowestAt = microseconds(t0, s0);
            }
            saves += 1;
            most = std::max(most, double(QFileInfo(log).size()));
        }
        exporting += microseconds(t0, Clock::now());
        if (reader.exitCode() != 0) {
            state.SkipWithError("the tool failed");
            return;
        }
        logMost = std::max(logMost, most);
        logBytes += double(QFileInfo(log).size());
        firstSaves.push_back(firstSaveFromTheEventLoop(state, rs, flip, folding));
    }
    QFile::remove(out);
    const double n = double(state.iterations());
    state.counters["export_s"] = exporting / n / 1e6;
    state.counters["saves_during"] = saves / n;
    state.counters["log_max_mb"] = logMost / 1e6;
    state.counters["save_max_ms"] = slowest / 1e3;
    state.counters["save_max_at_s"] = slowestAt / 1e6;
    state.counters["log_mb"] = logBytes / n / 1e6;
    state.counters["fold_ms"] = folding / n / 1e3;
    countSpread(state, firstSaves);
    state.SetLabel(std::to_string(file(state).rows) + " rows");
}

void FirstSaveAfterAPdfExport(benchmark::State &state)
{
    firstSaveAfterATool(state, QStringLiteral("vantrel-report"), QStringLiteral("--pdf"), QStringLiteral("export.pdf"));
}

void FirstSaveAfterACsvExport(benchmark::State &state)
{
    firstSaveAfterATool(state, QStringLiteral("vantrel-export"), QStringLiteral("--csv"), QStringLiteral("export.csv"));
}

void eachFile(benchmark::internal::Benchmark *b)
{
    for (std::size_t i = 0; i < g_files.size(); ++i)
        b->Arg(std::int64_t(i));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // a save's fold waits for its event loop, as in the program
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s BOOKS.db... [benchmark options]\n", argv[0]);
        return 2;
    }
    const QString scratch = bench::scratchDir("vantrel-save-bench");
    g_files = bench::scratchCopies(argc, argv, scratch);
    if (g_files.empty())
        return 1;
    // The copies on disk before anything is timed: else the first flushes wait behind them.
    ::sync();
    const auto us = benchmark::kMicrosecond;
    // Each save next to its floor on the same file, so that both meet the same disk.
    using Fn = void (*)(benchmark::State &);
    for (std::size_t i = 0; i < g_files.size(); ++i) {
        for (auto [name, fn] : {std::pair<const char *, Fn>{"Save", Save},
                                {"BareCommit", BareCommit},
                                {"SaveAfterAPause", SaveAfterAPause},
                                {"BareCommitAfterAFold", BareCommitAfterAFold}})
            benchmark::RegisterBenchmark(name, fn)->Arg(std::int64_t(i))->Unit(us)->UseManualTime();
    }
    benchmark::RegisterBenchmark("SaveBesideBareCommit", SaveBesideBareCommit)->Apply(eachFile)->Unit(us)->UseManualTime();
    auto *longRead = benchmark::RegisterBenchmark("FirstSaveAfterALongRead", FirstSaveAfterALongRead);
    for (std::size_t i = 0; i < g_files.size(); ++i)
        longRead->Args({std::int64_t(i), 2000});
    longRead->Unit(us)->UseManualTime()->Iterations(5);
    for (auto [name, fn] : {std::pair<const char *, Fn>{"FirstSaveAfterAPdfExport", FirstSaveAfterAPdfExport},
                            {"FirstSaveAfterACsvExport", FirstSaveAfterACsvExport}})
        benchmark::RegisterBenchmark(name, fn)->Apply(eachFile)->Unit(us)->UseManualTime()->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::removeScratchCopies(g_files, scratch);
    return 0;
}
