// Book report benchmarks: the first page in the preview on a million rows against a dozen,
// PDF export of 100,000 rows (in process and as the command-line tool, beside the bare
// QPainter floor when REPORT_FLOOR names its binary), and peak memory against the row count.
//
//   QT_QPA_PLATFORM=offscreen build/bench/report_bench [--benchmark_filter=...]
//   VANTREL_BENCH_DIR  where the generated book databases go (default /tmp/vantrel-report-bench)
//   REPORT_FLOOR       the floor program built from bench/floors/report_floor.cpp
#include "BenchProcess.h"
#include "forms/FormsRuntime.h"
#include "report/DataReport1.h"
#include "data/Database.h"
#include "report/ReportDocument.h"
#include "report/ReportPdfFile.h"
#include "report/ReportPreview.h"
#include "report/ReportViewer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace vantrel;

namespace {

QString benchDir() { return bench::benchDir("vantrel-report-bench"); }

QString books(int rows) { return bench::sampleBooks(benchDir(), rows); }

// What a user waits for after "图书报表": the rows counted, the window's viewer built and its
// first page painted (rows fetched, text drawn).
void BM_PreviewFirstPage(benchmark::State &state)
{
    const QString path = books(int(state.range(0)));
    QImage image(792, 573, QImage::Format_RGB32);
    for (auto _ : state) {
        auto document = std::make_shared<ReportDocument>(DataReport1::design(), QStringLiteral("网络书店图书报表"));
        document->environment().Connection1().setFilePath(path);
        document->read();
        ReportViewer viewer(document);
        viewer.resize(image.size());
        viewer.render(&image);
        benchmark::DoNotOptimize(image.bits());
        state.counters["pages"] = viewer.preview()->pageCount();
    }
}
BENCHMARK(BM_PreviewFirstPage)->Arg(12)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same through the report object, as "图书报表" does it: rows read, window built and
// shown, until the preview has painted page 1; then the window is unloaded again.
void BM_ShowReport(benchmark::State &state)
{
    const QString path = books(int(state.range(0)));
    const QString home = benchDir() + QStringLiteral("/home-%1").arg(state.range(0));
    const QString mapped = home + QStringLiteral("/Vantrel/E/VB/wssdk97.mdb");
    QDir().mkpath(QFileInfo(mapped).absolutePath());
    QFile::remove(mapped);
    QFile::link(path, mapped);
    qputenv("XDG_DATA_HOME", home.toUtf8());
    DataReport1 report;
    report.DataReport_Initialize([&report]() -> DataReport1 & { return report; });
    for (auto _ : state) {
        report.show();
        ReportPreview *preview = report.viewer()->preview();
        while (preview->lastPaintedPages().first != 0)
            QCoreApplication::processEvents();
        state.PauseTiming();
        report.unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShowReport)->Arg(12)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Moving to the last page of a million rows and painting it.
void BM_PreviewLastPage(benchmark::State &state)
{
    const QString path = books(int(state.range(0)));
    auto document = std::make_shared<ReportDocument>(DataReport1::design(), QStringLiteral("网络书店图书报表"));
    document->environment().Connection1().setFilePath(path);
    document->read();
    QImage image(792, 573, QImage::Format_RGB32);
    for (auto _ : state) {
        state.PauseTiming();
        ReportViewer viewer(document); // a fresh viewer: no page cached
        viewer.resize(image.size());
        document->read();
        state.ResumeTiming();
        viewer.lastPage();
        viewer.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_PreviewLastPage)->Arg(12)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ExportPdf(benchmark::State &state)
{
    const QString path = books(int(state.range(0)));
    const QString out = benchDir() + QStringLiteral("/export.pdf");
    for (auto _ : state) {
        ReportDocument document(DataReport1::design(), QStringLiteral("网络书店图书报表"));
        document.environment().Connection1().setFilePath(path);
        ReportPdfFile::write(document, out);
    }
    state.counters["pdf_bytes"] = double(QFileInfo(out).size());
    QFile::remove(out);
}
BENCHMARK(BM_ExportPdf)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// The same on Letter paper, the floor's page size.
void BM_ExportLetterPdf(benchmark::State &state)
{
    const QString path = books(int(state.range(0)));
    const QString out = benchDir() + QStringLiteral("/letter.pdf");
    for (auto _ : state) {
        ReportDocument document(DataReport1::design(), QStringLiteral("网络书店图书报表"));
        document.environment().Connection1().setFilePath(path);
        ReportPdfFile::write(document, out, {}, 0, -1, QPageSize(QPageSize::Letter));
    }
    QFile::remove(out);
}
BENCHMARK(BM_ExportLetterPdf)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// A whole process, as a user runs it: wall time and peak resident memory.
bench::ProcessRun runProcess(const QStringList &command)
{
    return bench::runProcess(command, benchDir() + QStringLiteral("/maxrss.txt"));
}

QString ourTool()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../vantrel-report");
}

void BM_ProcessPdf(benchmark::State &state, bool floor)
{
    const QString db = books(int(state.range(0)));
    const QString out = benchDir() + (floor ? QStringLiteral("/floor.pdf") : QStringLiteral("/tool.pdf"));
    const QString floorBinary = qEnvironmentVariable("REPORT_FLOOR");
    if (floor && floorBinary.isEmpty()) {
        state.SkipWithError("REPORT_FLOOR is not set");
        return;
    }
    for (auto _ : state) {
        // The floor gets the faces our substitution picks for 宋体 and 楷体_GB2312.
        const bench::ProcessRun run = floor
                                          ? runProcess({floorBinary, db, out, QStringLiteral("clip"), QStringLiteral("AR PL SungtiL GB"),
                                                        QStringLiteral("AR PL KaitiM GB")})
                                          : runProcess({ourTool(), QStringLiteral("--pdf"), out, QStringLiteral("--database"), db});
        if (run.status != 0) {
            state.SkipWithError("process failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        state.counters["peak_rss_MB"] = run.maxRssKb / 1024.0;
    }
    QFile::remove(out);
}
BENCHMARK_CAPTURE(BM_ProcessPdf, tool, false)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_ProcessPdf, floor, true)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vantrel::FormsRuntime::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
