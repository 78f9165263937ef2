#pragma once
#include <QProcess>
#include <QStringList>

// A worker process of the reliability suite (see worker/main.cpp) and the lines it printed.
class Worker {
public:
    explicit Worker(const QStringList &arguments);
    ~Worker(); // a worker still running is killed
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // Every complete line printed so far.
    const QStringList &lines();
    bool waitForLine(const QString &line, int milliseconds);
    void kill(); // SIGKILL, then reaps it
    // Waits for the end; the exit status, or -1 when it crashed or did not end in time.
    int finish(int milliseconds);

    // Runs a worker to its end.
    static int run(const QStringList &arguments, int milliseconds = 30000);

private:
    void read();
    QProcess m_process;
    QByteArray m_partial;
    QStringList m_lines;
};
