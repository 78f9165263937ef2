/*
 * Starts a worker process and gathers its standard output as lines. Both waiting and ending go
 * through read(), which moves complete lines from m_partial to m_lines.
 */
#include "Worker.h"

#include <QDeadlineTimer>

Worker::Worker(const QStringList &arguments)
{
    m_process.setProgram(QStringLiteral(VANTREL_WORKER));
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    m_process.waitForStarted();
}

Worker::~Worker()
{
    if (m_process.state() != QProcess::NotRunning)
        kill();
}

void Worker::read()
{
    m_partial += m_process.readAllStandardOutput();
    qsizetype end;
    // An unfinished line waits for its rest: "a\nb" yields "a" and keeps "b". Decoding whole lines
    // also keeps a UTF-8 character split between two reads intact.
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines << QString::fromUtf8(m_partial.left(end));
        m_partial.remove(0, end + 1);
    }
}

const QStringList &Worker::lines()
{
    read();
    return m_lines;
}

bool Worker::waitForLine(const QString &line, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!lines().contains(line)) {
        // Looks once more, since the line may have arrived just before the process ended or time
        // ran out.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return lines().contains(line);
        m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

void Worker::kill()
{
    m_process.kill();
    m_process.waitForFinished(10000);
    // Keeps what the worker printed before it died.
    read();
}

int Worker::finish(int milliseconds)
{
    if (!m_process.waitForFinished(milliseconds)) {
        kill();
        return -1;
    }
    read();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

int Worker::run(const QStringList &arguments, int milliseconds)
{
    Worker worker(arguments);
    return worker.finish(milliseconds);
}
