// The record set and the report on a PostgreSQL server, beside the same books in a file:
//
//   QT_QPA_PLATFORM=offscreen build/bench/server_bench SMALL LARGE PDF_SERVER PDF_FILE [--benchmark_...]
//
// SMALL and LARGE are connection strings of book lists of 1,000 and 1,000,000 books (move a
// benchmark file there with vantrel-import FILE --to SERVER); PDF_SERVER and PDF_FILE hold the
// same 100,000 books on the server and in a file. Argument N of a benchmark names SMALL (0) or
// LARGE (1), and 2 names SMALL through a relay that adds 0.5 ms each way (a 1 ms round trip, as a
// shop's network would; SMALL must then be a host=FOLDER socket string). Each reports the round
// trips one operation takes (round_trips). The saves write the author of the first book; nothing else is changed. For the
// durable save figures the server keeps fsync and synchronous_commit on
// (scripts/pg-test-server start --durable). bench/README.md says how to run it.
#include "data/BookSchema.h"
#include "data/Command1.h"
#include "data/DataEnvironment1.h"
#include "data/BookCursor.h"
#include "forms/FormsRuntime.h"
#include "report/DataReport1.h"
#include "report/ReportDocument.h"
#include "report/ReportPdfFile.h"
#include "DelayRelay.h"

#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace vantrel;

namespace {

std::vector<QString> g_servers; // SMALL, LARGE, SMALL through the 1 ms relay
std::unique_ptr<DelayRelay> g_relay;

// Round trips per operation, from the engine's own count.
void countTrips(benchmark::State &state, quint64 trips)
{
    state.counters["round_trips"] = benchmark::Counter(double(trips), benchmark::Counter::kAvgIterations);
}
QString g_pdfServer, g_pdfFile;

const QString &server(const benchmark::State &state)
{
    return g_servers.at(std::size_t(state.range(0)));
}

BookCursor open(const QString &location)
{
    return BookCursor(location, BookSchema::table(), 5000);
}

const int authorColumn = int(BookSchema::columns().indexOf(QStringLiteral("作者")));

// Connecting, checking the table and its columns, and showing the first book.
void BM_OpenFirst(benchmark::State &state)
{
    quint64 trips = 0;
    for (auto _ : state) {
        BookCursor rs = open(server(state));
        rs.moveFirst();
        benchmark::DoNotOptimize(rs.fieldText(0));
        trips += rs.table().database().roundTrips();
    }
    countTrips(state, trips);
}
BENCHMARK(BM_OpenFirst)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The floor for that: one libpq connection and one SELECT of the first book.
void BM_ConnectSelect(benchmark::State &state)
{
    const QByteArray info = server(state).toUtf8();
    for (auto _ : state) {
        PGconn *conn = PQconnectdb(info.constData());
        PGresult *r = PQexec(conn, R"sql(SELECT * FROM "图书记录表" ORDER BY "记录号" LIMIT 1)sql");
        if (PQresultStatus(r) != PGRES_TUPLES_OK)
            state.SkipWithError("select failed");
        PQclear(r);
        PQfinish(conn);
    }
}
BENCHMARK(BM_ConnectSelect)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One step of the navigator's next or previous button, back and forth near the start.
void BM_MoveNextPrevious(benchmark::State &state)
{
    BookCursor rs = open(server(state));
    rs.moveFirst();
    bool forward = true;
    const quint64 before = rs.table().database().roundTrips();
    for (auto _ : state) {
        forward ? rs.moveNext() : rs.movePrevious();
        forward = !forward;
        benchmark::DoNotOptimize(rs.fieldText(0));
    }
    countTrips(state, rs.table().database().roundTrips() - before);
}
BENCHMARK(BM_MoveNextPrevious)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The last button on a set freshly opened on its first book, as a window opens it (its watch
// has asked the table's facts): the move's statement is the first on the counter for a new
// server process.
void BM_MoveLast(benchmark::State &state)
{
    quint64 trips = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto rs = std::make_unique<BookCursor>(server(state), BookSchema::table(), 5000);
        rs->moveFirst();
        benchmark::DoNotOptimize(rs->changesPolled());
        const quint64 before = rs->table().database().roundTrips();
        state.ResumeTiming();
        rs->moveLast();
        benchmark::DoNotOptimize(rs->fieldText(0));
        state.PauseTiming();
        trips += rs->table().database().roundTrips() - before;
        rs.reset();
        state.ResumeTiming();
    }
    countTrips(state, trips);
}
BENCHMARK(BM_MoveLast)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The last button as a clerk presses it on a set open for a while: first and last in turn
// on one connection, the moves to the last book timed.
void BM_MoveLastWarm(benchmark::State &state)
{
    BookCursor rs = open(server(state));
    rs.moveFirst();
    rs.moveLast();
    quint64 trips = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rs.moveFirst();
        const quint64 before = rs.table().database().roundTrips();
        state.ResumeTiming();
        rs.moveLast();
        benchmark::DoNotOptimize(rs.fieldText(0));
        trips += rs.table().database().roundTrips() - before;
    }
    countTrips(state, trips);
}
BENCHMARK(BM_MoveLastWarm)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A guarded save of one field, committed, with the row as stored coming back for the window.
void BM_SaveOneField(benchmark::State &state)
{
    BookCursor rs = open(server(state));
    rs.moveFirst();
    int n = 0;
    const quint64 before = rs.table().database().roundTrips();
    for (auto _ : state)
        rs.save({{authorColumn, QStringLiteral("作者%1").arg(++n % 2)}});
    countTrips(state, rs.table().database().roundTrips() - before);
}
BENCHMARK(BM_SaveOneField)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor for that save: one bare libpq UPDATE of the same row, committed on its own.
// Both wait on the server, not the processor: their iterations are counted by the clock.
void BM_BareUpdate(benchmark::State &state)
{
    PGconn *conn = PQconnectdb(server(state).toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        state.SkipWithError("no connection");
        PQfinish(conn);
        return;
    }
    PGresult *key = PQexec(conn, R"sql(SELECT min("记录号")::text FROM "图书记录表")sql");
    const QByteArray first = PQgetvalue(key, 0, 0);
    PQclear(key);
    PQclear(PQprepare(conn, "bare", R"sql(UPDATE "图书记录表" SET "作者" = $1 WHERE "记录号" = $2)sql", 2, nullptr));
    int n = 0;
    for (auto _ : state) {
        const QByteArray author = QStringLiteral("作者%1").arg(++n % 2).toUtf8();
        const char *values[] = {author.constData(), first.constData()};
        PGresult *r = PQexecPrepared(conn, "bare", 2, values, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            state.SkipWithError("update failed");
        PQclear(r);
    }
    PQfinish(conn);
}
BENCHMARK(BM_BareUpdate)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What the report needs before it paints page 1: the connection, the count, the first page.
void BM_ReportFirstPage(benchmark::State &state)
{
    const QStringList fields{QStringLiteral("图书号"), QStringLiteral("图书名称"), QStringLiteral("作者"),
                             QStringLiteral("出版社"), QStringLiteral("图书定价"), QStringLiteral("图书类别")};
    for (auto _ : state) {
        DataEnvironment1 env;
        env.Connection1().setFilePath(server(state));
        env.open(fields);
        const auto page = env.Command1().fetch(0, 43, fields);
        benchmark::DoNotOptimize(page.size());
        state.counters["rows"] = double(env.Command1().recordCount());
    }
}
BENCHMARK(BM_ReportFirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole report of 100,000 books as a PDF: from the server (0) and from the file (1).
void BM_ReportPdf(benchmark::State &state)
{
    const QString from = state.range(0) == 0 ? g_pdfServer : g_pdfFile;
    const QString out = QStringLiteral("/tmp/vantrel-server-bench-%1.pdf").arg(state.range(0));
    for (auto _ : state) {
        ReportDocument document(DataReport1::design(), QStringLiteral("网络书店图书报表"));
        document.environment().Connection1().setFilePath(from);
        ReportPdfFile::write(document, out, [](int, int) { return true; });
    }
    QFile::remove(out);
}
BENCHMARK(BM_ReportPdf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FormsRuntime::install();
    std::vector<char *> rest{argv[0]};
    std::vector<QString> given;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]).startsWith("--"))
            rest.push_back(argv[i]);
        else
            given.push_back(QString::fromLocal8Bit(argv[i]));
    }
    if (given.size() != 4) {
        std::fprintf(stderr, "usage: server_bench SMALL LARGE PDF_SERVER PDF_FILE [--benchmark_...]\n");
        return 2;
    }
    g_servers = {given[0], given[1], given[0]};
    if (given[0].startsWith(QStringLiteral("host=/"))) {
        g_relay = std::make_unique<DelayRelay>(given[0].section(u' ', 0, 0).mid(5), 500);
        g_servers[2] = g_relay->through(given[0]);
    }
    g_pdfServer = given[2];
    g_pdfFile = given[3];
    int count = int(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_relay.reset();
    return 0;
}
