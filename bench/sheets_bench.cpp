// Spreadsheets in and out, as processes a user runs, on 1,000 and 1,000,000 books:
//   ExportCsv     vantrel-export --csv          floor: the sqlite3 shell's -csv of the same query;
//                 floor_durable the same with the file and its folder synced after, as the tool's are
//   ImportCsv     vantrel-import FILE.csv --append into an empty book file   floor: the shell's .import of the same file into a
//                 table of the same shape (the book table with its index, counter and search
//                 index, made empty by vantrel-sampledb), through a scratch table, in one go;
//                 the history's triggers are not in the floor's file: the tool passes them over
//                 for a load and records one line instead
// peak_rss_MB is each process's peak: flat with the rows for ours.
//
//   build/bench/sheets_bench [--benchmark_filter=...] [--benchmark_enable_random_interleaving=true]
//   VANTREL_BENCH_DIR  where the book files and sheets go (default /tmp/vantrel-sheets-bench)
#include "BenchProcess.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

QString dir() { return bench::benchDir("vantrel-sheets-bench"); }

QString columns()
{
    return QStringLiteral("\"图书号\",\"图书名称\",\"图书封面\",\"作者\",\"出版社\",\"图书定价\",\"图书数量\",\"图书类别\",\"内容简介\"");
}

// The books as vantrel-export writes them, made once per size.
QString sheetOf(int rows)
{
    const QString csv = dir() + QStringLiteral("/books-%1.csv").arg(rows);
    if (!QFileInfo::exists(csv))
        QProcess::execute(bench::tool("vantrel-export"),
                          {QStringLiteral("--database"), bench::sampleBooks(dir(), rows), QStringLiteral("--csv"), csv,
                           QStringLiteral("--encoding"), QStringLiteral("utf-8")});
    return csv;
}

// An empty book file of the program's own shape, for the tool to append to; without the
// history's triggers for the floor, which would otherwise write nine history rows a book.
QString emptyBookFile(bool history)
{
    const QString path = dir() + (history ? QStringLiteral("/empty.db") : QStringLiteral("/empty-floor.db"));
    if (!QFileInfo::exists(path)) {
        QProcess::execute(bench::tool("vantrel-sampledb"), {QStringLiteral("--path"), path});
        QString sql = QStringLiteral("DELETE FROM \"图书记录表\"; VACUUM;");
        if (!history)
            sql.prepend(QStringLiteral("DROP TRIGGER \"图书修改记录_新增\"; DROP TRIGGER \"图书修改记录_修改\"; "
                                       "DROP TRIGGER \"图书修改记录_删除\"; "));
        QProcess::execute(QStringLiteral("sqlite3"), {path, sql});
    }
    return path;
}

// What the tool does after writing its file: the file and the folder its name is in synced.
bool syncFileAndFolder(const QString &path)
{
    bool synced = true;
    for (const QString &name : {path, QFileInfo(path).absolutePath()}) {
        const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
        synced = synced && fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
    }
    return synced;
}

void record(benchmark::State &state, const bench::ProcessRun &run)
{
    if (run.status != 0)
        state.SkipWithError("the process failed");
    state.SetIterationTime(run.seconds);
    state.counters["peak_rss_MB"] = run.maxRssKb / 1024.0;
}

enum class Export { Tool,
                    Floor,
                    FloorDurable };

void BM_ExportCsv(benchmark::State &state, Export kind)
{
    const int rows = int(state.range(0));
    const QString db = bench::sampleBooks(dir(), rows);
    const QString out = dir() + QStringLiteral("/out.csv");
    for (auto _ : state) {
        QFile::remove(out);
        const QStringList command = kind != Export::Tool
                                        ? QStringList{QStringLiteral("sqlite3"), QStringLiteral("-csv"), QStringLiteral("-header"), db,
                                                      QStringLiteral(".output ") + out,
                                                      QStringLiteral("SELECT %1 FROM \"图书记录表\" ORDER BY \"记录号\"").arg(columns())}
                                        : QStringList{bench::tool("vantrel-export"), QStringLiteral("--database"), db, QStringLiteral("--csv"), out};
        bench::ProcessRun run = bench::runProcess(command, dir() + QStringLiteral("/maxrss.txt"));
        if (kind == Export::FloorDurable) {
            QElapsedTimer timer;
            timer.start();
            if (!syncFileAndFolder(out))
                run.status = -1;
            run.seconds += timer.nsecsElapsed() / 1e9;
        }
        record(state, run);
    }
    QFile::remove(out);
}

// tool: --append into the same empty book file the floor gets; new: a new book file, its
// schema made and the file moved into place when complete.
enum class Import { Tool,
                    New,
                    Floor };

void BM_ImportCsv(benchmark::State &state, Import kind)
{
    const int rows = int(state.range(0));
    const QString csv = sheetOf(rows);
    const QString target = dir() + QStringLiteral("/imported.db");
    for (auto _ : state) {
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(target + QLatin1String(suffix));
        if (kind != Import::New)
            QFile::copy(emptyBookFile(kind == Import::Tool), target);
        QStringList command{bench::tool("vantrel-import"), csv, QStringLiteral("--to"), target};
        if (kind == Import::Tool)
            command << QStringLiteral("--append");
        if (kind == Import::Floor)
            command = QStringList{QStringLiteral("sqlite3"), target, QStringLiteral(".import --csv ") + csv + QStringLiteral(" 临时"),
                                  QStringLiteral("INSERT INTO \"图书记录表\" (%1) SELECT * FROM \"临时\"; DROP TABLE \"临时\";").arg(columns())};
        record(state, bench::runProcess(command, dir() + QStringLiteral("/maxrss.txt")));
    }
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(target + QLatin1String(suffix));
}

// Each side at each size; many runs of the short ones, whose medians a busy machine moves most.
void registerAll()
{
    const std::pair<const char *, void (*)(benchmark::State &)> all[] = {
        {"BM_ExportCsv/tool", [](benchmark::State &s) { BM_ExportCsv(s, Export::Tool); }},
        {"BM_ExportCsv/floor", [](benchmark::State &s) { BM_ExportCsv(s, Export::Floor); }},
        {"BM_ExportCsv/floor_durable", [](benchmark::State &s) { BM_ExportCsv(s, Export::FloorDurable); }},
        {"BM_ImportCsv/tool", [](benchmark::State &s) { BM_ImportCsv(s, Import::Tool); }},
        {"BM_ImportCsv/new", [](benchmark::State &s) { BM_ImportCsv(s, Import::New); }},
        {"BM_ImportCsv/floor", [](benchmark::State &s) { BM_ImportCsv(s, Import::Floor); }},
    };
    for (const auto &[name, run] : all)
        for (const int rows : {1000, 1000000})
            benchmark::RegisterBenchmark(name, run)
                ->Arg(rows)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(rows <= 1000 ? 21 : 5)
                ->ReportAggregatesOnly(true);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
