// Spreadsheets in and out, as processes a user runs, on 1,000 and 1,000,000 books:
//   ExportCsv     vantrel-export --csv          floor: the sqlite3 shell's -csv of the same query
//   ImportCsv     vantrel-import FILE.csv --append into an empty book file   floor: the shell's .import of the same file into a
//                 table of the same shape (the book table with its index, counter and search
//                 index, made empty by vantrel-sampledb), through a scratch table, in one go
// peak_rss_MB is each process's peak: flat with the rows for ours.
//
//   build/bench/sheets_bench [--benchmark_filter=...]
//   VANTREL_BENCH_DIR  where the book files and sheets go (default /tmp/vantrel-sheets-bench)
#include "BenchProcess.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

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

// An empty book file of the program's own shape, for the floor to import into.
QString emptyBookFile()
{
    const QString path = dir() + QStringLiteral("/empty.db");
    if (!QFileInfo::exists(path)) {
        QProcess::execute(bench::tool("vantrel-sampledb"), {QStringLiteral("--path"), path});
        QProcess::execute(QStringLiteral("sqlite3"), {path, QStringLiteral("DELETE FROM \"图书记录表\"; VACUUM;")});
    }
    return path;
}

void record(benchmark::State &state, const bench::ProcessRun &run)
{
    if (run.status != 0)
        state.SkipWithError("the process failed");
    state.SetIterationTime(run.seconds);
    state.counters["peak_rss_MB"] = run.maxRssKb / 1024.0;
}

void BM_ExportCsv(benchmark::State &state, bool floor)
{
    const int rows = int(state.range(0));
    const QString db = bench::sampleBooks(dir(), rows);
    const QString out = dir() + QStringLiteral("/out.csv");
    for (auto _ : state) {
        QFile::remove(out);
        const QStringList command = floor
                                        ? QStringList{QStringLiteral("sqlite3"), QStringLiteral("-csv"), QStringLiteral("-header"), db,
                                                      QStringLiteral(".output ") + out,
                                                      QStringLiteral("SELECT %1 FROM \"图书记录表\" ORDER BY \"记录号\"").arg(columns())}
                                        : QStringList{bench::tool("vantrel-export"), QStringLiteral("--database"), db, QStringLiteral("--csv"), out};
        record(state, bench::runProcess(command, dir() + QStringLiteral("/maxrss.txt")));
    }
    QFile::remove(out);
}
BENCHMARK_CAPTURE(BM_ExportCsv, tool, false)->Arg(1000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ExportCsv, floor, true)->Arg(1000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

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
            QFile::copy(emptyBookFile(), target);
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
BENCHMARK_CAPTURE(BM_ImportCsv, tool, Import::Tool)->Arg(1000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ImportCsv, new, Import::New)->Arg(1000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ImportCsv, floor, Import::Floor)->Arg(1000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
