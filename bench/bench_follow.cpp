// What following other clerks' saves costs while nothing changes, on a small and a large book
// list (two files, or two book tables on a server given by connection strings):
//   bench_follow SMALL LARGE [--benchmark_repetitions=5 ...]
// Argument 0 of each benchmark is the small one, 1 the large one. Nothing is written, but the
// navigator opens them for writing: use copies made for the purpose.
#include "core/DatabasePath.h"
#include "data/BookSchema.h"
#include "data/Database.h"
#include "data/DatabaseLocation.h"
#include "data/BookCursor.h"
#include "forms/FormsRuntime.h"
#include "navigator/ChangeFollower.h"
#include "navigator/RecordNavigator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <ctime>

using namespace vantrel;

namespace {

QString g_files[2];

// One check with nothing changed: what each tick of the timer (and each activation) costs.
void IdleCheck(benchmark::State &state)
{
    BookCursor rs(g_files[state.range(0)], BookSchema::table(), 5000);
    rs.moveFirst();
    rs.othersChanged();
    for (auto _ : state) {
        if (rs.othersChanged())
            state.SkipWithError("the file changed during the benchmark");
    }
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A shown window whose navigator is open (following) or not (the event loop's own idle cost),
// left alone for a stretch; the counter is the process's CPU time per minute so spent.
void IdleWindowCpu(benchmark::State &state, bool open)
{
    // The navigator opens the design's path, mapped under the data folder: a link there.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    const QString location = g_files[state.range(0)];
    if (Database::isServer(location)) {
        qputenv(DatabaseLocation::environmentVariable, location.toUtf8());
    } else {
        qunsetenv(DatabaseLocation::environmentVariable);
        const QString mapped = DatabasePath::mappedDesignPath();
        QDir().mkpath(QFileInfo(mapped).path());
        QFile::link(QFileInfo(location).absoluteFilePath(), mapped);
    }
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *navigator = new RecordNavigator(&window);
    for (const QString &column : BookSchema::columns()) {
        auto *box = new QLineEdit(&window);
        layout->addWidget(box);
        navigator->bind(box, column);
    }
    layout->addWidget(navigator);
    window.show();
    if (open) {
        navigator->open();
        if (!navigator->isOpen()) {
            state.SkipWithError("the navigator did not open the file");
            return;
        }
    }
    const int stretchMs = 10 * ChangeFollower::intervalMs();
    double cpu = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        QEventLoop loop;
        QTimer::singleShot(stretchMs, &loop, &QEventLoop::quit);
        loop.exec();
        cpu += processCpuSeconds() - before;
    }
    state.counters["cpu_ms_per_minute"] =
        benchmark::Counter(cpu * 1000.0 * 60000.0 / stretchMs / double(state.iterations()));
}

void IdleWindowFollowing(benchmark::State &state)
{
    IdleWindowCpu(state, true);
}

void IdleWindowClosed(benchmark::State &state)
{
    IdleWindowCpu(state, false);
}

} // namespace

BENCHMARK(IdleCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(IdleWindowFollowing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(IdleWindowClosed)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FormsRuntime::install();
    benchmark::Initialize(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SMALL.db LARGE.db [benchmark options]\n", argv[0]);
        return 2;
    }
    g_files[0] = QString::fromLocal8Bit(argv[1]);
    g_files[1] = QString::fromLocal8Bit(argv[2]);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
