// The find box's "全部列出" on book files of several sizes:
//   matches_bench BOOKS.db... [--benchmark_repetitions=5 ...]
// Argument N of each benchmark is the Nth file; the files are only read. Each iteration lists
// every match (capped at the list window's 10,000) and counts the rows and the time until the
// first batch reached the window.
#include "data/BookMatches.h"
#include "data/SqliteDatabase.h"
#include "navigator/MatchList.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <cstdio>
#include <vector>

using namespace vantrel;

namespace {

std::vector<QString> g_files;

// `present`: whether some book holds the text; a list that comes back empty where it should not
// (a word the sample files do not have) times nothing, so it is said instead.
void list(benchmark::State &state, const QString &field, const QString &text, bool present)
{
    SqliteDatabase db(g_files.at(std::size_t(state.range(0))), Database::OpenMode::ReadOnly);
    BookSearch search(db); // kept for the connection, as the record set keeps it
    std::int64_t rows = 0;
    double firstMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        bool first = true;
        const auto outcome = BookMatches::list(search, field, text, MatchList::cap, [&](const QList<BookMatches::Row> &) {
            if (first)
                firstMs += double(timer.nsecsElapsed()) / 1e6;
            first = false;
            return true;
        });
        rows = outcome.rows;
        benchmark::DoNotOptimize(outcome);
    }
    if ((rows > 0) != present)
        state.SkipWithError(present ? "no book in this file holds the text this benchmark lists"
                                    : "a book in this file holds the text this benchmark should not list");
    state.counters["rows"] = double(rows);
    state.counters["first_batch_ms"] = firstMs / double(state.iterations());
}

void BM_ListTitleCommon(benchmark::State &s) { list(s, QStringLiteral("图书名称"), QStringLiteral("的小院"), true); }
void BM_ListTitleFew(benchmark::State &s) { list(s, QStringLiteral("图书名称"), QStringLiteral("月下的小院"), true); }
void BM_ListAuthor(benchmark::State &s) { list(s, QStringLiteral("作者"), QStringLiteral("马海燕"), true); }
void BM_ListShortCommon(benchmark::State &s) { list(s, QStringLiteral("图书名称"), QStringLiteral("的"), true); }
void BM_ListShortAbsent(benchmark::State &s) { list(s, QStringLiteral("图书名称"), QStringLiteral("Ω"), false); }
void BM_ListBookNumber(benchmark::State &s) { list(s, QStringLiteral("图书号"), QStringLiteral("500"), true); }

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i)
        g_files.push_back(QString::fromLocal8Bit(argv[i]));
    if (g_files.empty()) {
        std::fprintf(stderr, "usage: matches_bench BOOKS.db...\n");
        return 2;
    }
    for (auto [name, fn] : {std::pair{"ListTitleCommon", &BM_ListTitleCommon}, {"ListTitleFew", &BM_ListTitleFew}, {"ListAuthor", &BM_ListAuthor}, {"ListShortCommon", &BM_ListShortCommon}, {"ListShortAbsent", &BM_ListShortAbsent}, {"ListBookNumber", &BM_ListBookNumber}}) {
        auto *b = benchmark::RegisterBenchmark(name, fn);
        for (std::size_t i = 0; i < g_files.size(); ++i)
            b->Arg(int(i));
        b->Unit(benchmark::kMillisecond)->MinTime(0.5);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
