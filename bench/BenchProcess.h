#pragma once
// What the process benchmarks share: their scratch folder, sample book files made by
// vantrel-sampledb and kept between runs, and a whole process timed with its peak memory.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace bench {

// VANTREL_BENCH_DIR, else /tmp/<fallback>.
inline QString benchDir(const char *fallback)
{
    const QString dir = qEnvironmentVariable("VANTREL_BENCH_DIR", QStringLiteral("/tmp/") + QLatin1String(fallback));
    QDir().mkpath(dir);
    return dir;
}

// A program built next to the benchmarks' folder: vantrel-sampledb, vantrel-export, …
inline QString tool(const char *name)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../") + QLatin1String(name);
}

// The sample tool's dozen books, plus generated ones when rows is larger.
inline QString sampleBooks(const QString &dir, int rows)
{
    const QString path = dir + QStringLiteral("/sample-%1.db").arg(rows);
    if (QFileInfo::exists(path))
        return path;
    std::fprintf(stderr, "making %s ...\n", qPrintable(path));
    QStringList args{QStringLiteral("--path"), path};
    if (rows > 12)
        args << QStringLiteral("--rows") << QString::number(rows - 12);
    QProcess::execute(tool("vantrel-sampledb"), args);
    return path;
}

struct ProcessRun {
    double seconds;
    long maxRssKb;
    int status;
};

// Through GNU time, whose own footprint is small: a child spawned straight from the benchmark
// would be charged the benchmark's resident memory as its peak. Output goes to /dev/null.
inline ProcessRun runProcess(const QStringList &command, const QString &rssFile)
{
    QStringList argv{QStringLiteral("/usr/bin/time"), QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"),
                     rssFile};
    argv << command;
    QList<QByteArray> bytes;
    for (const QString &a : argv)
        bytes << a.toLocal8Bit();
    std::vector<char *> args;
    for (QByteArray &b : bytes)
        args.push_back(b.data());
    args.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    pid_t pid;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {0, 0, -1};
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = timer.nsecsElapsed() / 1e9;
    QFile rss(rssFile);
    long kb = 0;
    if (rss.open(QIODevice::ReadOnly))
        kb = rss.readAll().trimmed().split('\n').last().toLong();
    return {seconds, kb, status};
}

} // namespace bench
