/*
 * Drives a private CUPS server through child processes: a script for its life cycle and the CUPS
 * command line tools for its queues. The start command prints a folder, and the socket, the
 * captured PDFs and the later stop, halt and start calls are all found from that one path.
 * CUPS_SERVER is changed for the whole process between constructor and destructor, so two of these
 * objects may only overlap nested, the later one going first.
 */
#include "CupsTestServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <stdexcept>

QString CupsTestServer::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // Also reached on a timeout, when the child may still run: it is ended and waited for
        // before its error output is read.
        process.kill();
        process.waitForFinished();
        throw std::runtime_error(program.toStdString() + " " + arguments.join(u' ').toStdString() + " failed: "
                                 + process.readAllStandardError().toStdString());
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// CUPS_SERVER is changed only after the start succeeded. If run() throws, no destructor follows,
// and the environment is still as it was.
CupsTestServer::CupsTestServer()
    : m_folder(run(QStringLiteral(VANTREL_CUPS_TEST_SERVER),
                   {QStringLiteral("start"), QStringLiteral("--owner"),
                    QString::number(QCoreApplication::applicationPid())})),
      m_previous(qgetenv("CUPS_SERVER"))
{
    qputenv("CUPS_SERVER", socket().toLocal8Bit());
}

CupsTestServer::~CupsTestServer()
{
    // An exception leaving a destructor would end the process, and the variable below must be
    // restored in either case.
    try {
        run(QStringLiteral(VANTREL_CUPS_TEST_SERVER), {QStringLiteral("stop"), m_folder});
    } catch (const std::exception &e) {
        qWarning("%s", e.what()); // the watcher removes it once this process ends
    }
    // Null means the variable was not set, which differs from set but empty.
    if (m_previous.isNull())
        qunsetenv("CUPS_SERVER");
    else
        qputenv("CUPS_SERVER", m_previous);
}

QStringList CupsTestServer::jobs(const QString &queue) const
{
    QDir out(m_folder + QStringLiteral("/out/") + queue);
    QStringList files = out.entryList({QStringLiteral("job-*.pdf")}, QDir::Files);
    // Compares job numbers, not names: "job-10.pdf" loses its first four and last four characters
    // and gives 10, which sorts after 2, while by name it would come first.
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        return a.mid(4).chopped(4).toInt() < b.mid(4).chopped(4).toInt();
    });
    for (QString &file : files)
        file = out.filePath(file);
    return files;
}

QStringList CupsTestServer::waitForJobs(const QString &queue, int count) const
{
    // Looks every 50 ms for up to 20 seconds. The count includes jobs from before the call, and
    // the result may hold more than asked for.
    const QDeadlineTimer deadline(20000);
    QStringList found = jobs(queue);
    while (found.size() < count && !deadline.hasExpired()) {
        QThread::msleep(50);
        found = jobs(queue);
    }
    return found;
}

// Only new jobs are refused; those already in the queue still print.
void CupsTestServer::reject(const QString &queue)
{
    run(QStringLiteral("cupsreject"), {QStringLiteral("-h"), socket(), queue});
}

void CupsTestServer::accept(const QString &queue)
{
    run(QStringLiteral("cupsaccept"), {QStringLiteral("-h"), socket(), queue});
}

// The opposite of reject(): new jobs are taken but wait until resume().
void CupsTestServer::pause(const QString &queue)
{
    run(QStringLiteral("cupsdisable"), {QStringLiteral("-h"), socket(), queue});
}

void CupsTestServer::resume(const QString &queue)
{
    run(QStringLiteral("cupsenable"), {QStringLiteral("-h"), socket(), queue});
}

void CupsTestServer::add(const QString &queue, bool jamming)
{
    // The capture device fails every job sent to a folder named Broken.
    const QString out = m_folder + QStringLiteral("/out/") + (jamming ? QStringLiteral("Broken") : queue);
    // The folder must exist before its permissions can be widened. Others need to write and pass
    // through because the server may run as another user.
    QDir().mkpath(out);
    QFile::setPermissions(out, QFile::permissions(out) | QFile::WriteOther | QFile::ExeOther);
    // After -p, -E enables the queue and makes it accept jobs; placed before it, the same option
    // would ask for encryption.
    run(QStringLiteral("lpadmin"), {QStringLiteral("-h"), socket(), QStringLiteral("-p"), queue, QStringLiteral("-E"),
                                    QStringLiteral("-v"), QStringLiteral("capture:") + out, QStringLiteral("-P"),
                                    m_folder + QStringLiteral("/A4.ppd"), QStringLiteral("-o"),
                                    QStringLiteral("printer-error-policy=") + (jamming ? QStringLiteral("stop-printer") : QStringLiteral("abort-job"))});
}

void CupsTestServer::remove(const QString &queue)
{
    run(QStringLiteral("lpadmin"), {QStringLiteral("-h"), socket(), QStringLiteral("-x"), queue});
}

void CupsTestServer::halt()
{
    run(QStringLiteral(VANTREL_CUPS_TEST_SERVER), {QStringLiteral("halt"), m_folder});
}

void CupsTestServer::start()
{
    run(QStringLiteral(VANTREL_CUPS_TEST_SERVER), {QStringLiteral("start"), m_folder});
}
