// Start-up: process start to the first book painted, Vantrel against the bare Qt window of
// bench/floors/startup_floor.cpp on the same book file, taken in turns.
//   startup_bench BOOKS.db [ROUNDS]                       # offscreen
//   xvfb-run -a -s "-screen 0 1280x1024x24" startup_bench BOOKS.db [ROUNDS] --xcb
//   startup_bench BOOKS.db [ROUNDS] [--xcb] --installed PREFIX   # PREFIX/bin/Vantrel, its icons
//   startup_bench BOOKS.db [ROUNDS] --faces   # the floor draws in the browse window's faces
// With --installed the program is the one `cmake --install build --prefix PREFIX` put there,
// and both processes find PREFIX/share before /usr/share (XDG_DATA_DIRS), as an installed
// package's programs find its icon.
// Each process runs with the LD_PRELOAD probe bench/floors/first_paint_probe.cpp: the clock
// starts just before the process is spawned (VPERF_T0, CLOCK_MONOTONIC) and stops when a line
// edit showing the first book's number has been painted and that event-loop round is done;
// the probe then ends the process. Vantrel runs as a user starts it, with its book file at
// the mapped path of a private XDG_DATA_HOME; nothing in it knows it is measured.
#include "data/BookSchema.h"
#include "data/SqliteDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ctime>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

long long nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Runs one process with the probe; returns the "key=value" figures of its log line.
std::map<std::string, double> runOnce(const std::vector<std::string> &argv, const std::vector<std::string> &extraEnv,
                                      const QString &log)
{
    QFile::remove(log);
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const std::string &e : extraEnv)
        env.push_back(e);
    env.push_back("VPERF_LOG=" + log.toStdString());
    env.push_back("LD_PRELOAD=" VANTREL_PROBE);
    const long long t0 = nowNs();
    env.push_back("VPERF_T0=" + std::to_string(t0));
    std::vector<char *> args, envp;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    // Qt's platform notes on stderr would only interleave with the figures.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    if (!qEnvironmentVariableIsSet("VPERF_VERBOSE"))
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &quiet, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return {};
    int status = 0;
    waitpid(pid, &status, 0);
    if (qEnvironmentVariableIsSet("VPERF_VERBOSE"))
        std::fprintf(stderr, "%s: exit status %d\n", args[0], status);
    std::map<std::string, double> figures;
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return figures;
    for (const QByteArray &field : f.readAll().simplified().split(' ')) {
        const int eq = field.indexOf('=');
        if (eq > 0)
            figures[field.left(eq).toStdString()] = field.mid(eq + 1).split(' ').first().toDouble();
    }
    return figures;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s BOOKS.db [ROUNDS] [--xcb]\n", argv[0]);
        return 2;
    }
    const QString books = QString::fromLocal8Bit(argv[1]);
    int rounds = 21;
    bool xcb = false, faces = false;
    std::string prefix;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--xcb") == 0)
            xcb = true;
        else if (std::strcmp(argv[i], "--faces") == 0)
            faces = true;
        else if (std::strcmp(argv[i], "--installed") == 0 && i + 1 < argc)
            prefix = argv[++i];
        else
            rounds = std::atoi(argv[i]);
    }
    QString firstNumber;
    {
        vantrel::SqliteDatabase db(books, vantrel::Database::OpenMode::ReadOnly);
        auto st = db.prepare(QStringLiteral(R"sql(SELECT "图书号" FROM "图书记录表" ORDER BY rowid LIMIT 1)sql"));
        if (!st.step()) {
            std::fprintf(stderr, "%s holds no book\n", argv[1]);
            return 1;
        }
        firstNumber = st.text(0);
    }
    QTemporaryDir home;
    const QString mapped = home.path() + QStringLiteral("/Vantrel/E/VB/wssdk97.mdb");
    QDir().mkpath(QFileInfo(mapped).path());
    if (!QFile::copy(books, mapped)) {
        std::fprintf(stderr, "cannot copy %s\n", argv[1]);
        return 1;
    }
    const QString floorBooks = home.path() + QStringLiteral("/floor.db");
    QFile::copy(books, floorBooks);
    // Copies of a read-only sample stay read-only, and Vantrel would stop at its box saying so.
    for (const QString &copy : {mapped, floorBooks})
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDir().mkpath(home.path() + QStringLiteral("/run"));
    QFile::setPermissions(home.path() + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    std::vector<std::string> env = {
        "QT_QPA_PLATFORM=" + std::string(xcb ? "xcb" : "offscreen"),
        "XDG_DATA_HOME=" + home.path().toStdString(),
        "XDG_RUNTIME_DIR=" + (home.path() + QStringLiteral("/run")).toStdString(),
        "VPERF_EXPECT=" + firstNumber.toStdString(),
    };
    if (!prefix.empty())
        env.push_back("XDG_DATA_DIRS=" + prefix + "/share:/usr/share");
    const std::string vantrel = prefix.empty() ? std::string(VANTREL_EXE) : prefix + "/bin/Vantrel";
    struct Subject {
        const char *name;
        std::vector<std::string> argv;
        std::vector<double> firstPaint, done, rss;
    };
    std::vector<Subject> subjects = {
        {"vantrel", {vantrel}, {}, {}, {}},
        {"floor", {VANTREL_STARTUP_FLOOR, floorBooks.toStdString()}, {}, {}, {}},
    };
    if (faces)
        subjects[1].argv.push_back("--faces");
    const QString log = home.path() + QStringLiteral("/probe.log");
    for (Subject &s : subjects)
        runOnce(s.argv, env, log); // warm the page cache and the font caches once
    for (int r = 0; r < rounds; ++r) {
        for (Subject &s : subjects) {
            auto figures = runOnce(s.argv, env, log);
            for (int retry = 0; retry < 3 && !figures.count("first_done_ms"); ++retry) {
                std::fprintf(stderr, "%s: no first paint logged, run again\n", s.name);
                figures = runOnce(s.argv, env, log);
            }
            if (!figures.count("first_done_ms"))
                return 1;
            s.firstPaint.push_back(figures.at("first_paint_ms"));
            s.done.push_back(figures.at("first_done_ms"));
            s.rss.push_back(figures.count("rss") ? figures.at("rss") : 0);
        }
    }
    std::printf("platform %s, %d rounds, first book \"%s\"%s%s\n", xcb ? "xcb (Xvfb)" : "offscreen", rounds,
                qPrintable(firstNumber), prefix.empty() ? "" : (", installed in " + prefix).c_str(),
                faces ? ", the floor in the browse window's faces" : "");
    for (const Subject &s : subjects) {
        std::printf("%-8s first book paint starts: median %.2f ms; painted and flushed: median %.2f ms "
                    "(min %.2f, max %.2f); rss median %.0f kB\n",
                    s.name, median(s.firstPaint), median(s.done), *std::min_element(s.done.begin(), s.done.end()),
                    *std::max_element(s.done.begin(), s.done.end()), median(s.rss));
    }
    std::printf("ratio vantrel/floor (painted and flushed): %.3f\n", median(subjects[0].done) / median(subjects[1].done));
    // Each round's own ratios (the two runs side by side), so the spread shows beside the median.
    const auto perRound = [&](const char *what, std::vector<double> Subject::*figure) {
        std::vector<double> ratios;
        for (std::size_t r = 0; r < (subjects[0].*figure).size(); ++r)
            if ((subjects[1].*figure)[r] > 0)
                ratios.push_back((subjects[0].*figure)[r] / (subjects[1].*figure)[r]);
        if (ratios.empty())
            return;
        std::sort(ratios.begin(), ratios.end());
        std::printf("per-round %s ratio: median %.3f, quartiles %.3f-%.3f, min %.3f, max %.3f\n", what, median(ratios),
                    ratios[ratios.size() / 4], ratios[(3 * ratios.size()) / 4], ratios.front(), ratios.back());
    };
    perRound("time", &Subject::done);
    perRound("rss", &Subject::rss);
    std::printf("rss ratio vantrel/floor (medians): %.3f\n", median(subjects[0].rss) / median(subjects[1].rss));
    return 0;
}
