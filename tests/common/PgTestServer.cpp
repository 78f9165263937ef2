/*
 * Controls PostgreSQL servers through a script, one blocking call per action. What the start
 * command prints serves twice: tests connect with it, and later commands pass it back to name the
 * server. Pools and standbys differ only in their start arguments, so the same destructor stops
 * them too.
 */
#include "PgTestServer.h"

#include <QCoreApplication>
#include <QProcess>

#include <stdexcept>

QString PgTestServer::run(const QStringList &arguments)
{
    QProcess script;
    script.start(QStringLiteral(VANTREL_PG_TEST_SERVER), arguments);
    if (!script.waitForFinished(120000) || script.exitStatus() != QProcess::NormalExit
        || script.exitCode() != 0) {
        // After a timeout the script may still be running; it must have ended before its error
        // output is collected for the message.
        script.kill();
        script.waitForFinished();
        throw std::runtime_error("pg-test-server " + arguments.join(u' ').toStdString() + " failed: "
                                 + script.readAllStandardError().toStdString());
    }
    return QString::fromUtf8(script.readAllStandardOutput()).trimmed();
}

PgTestServer::PgTestServer() : PgTestServer(QStringList{QStringLiteral("start")}) { }

// The owner is added after the caller's arguments, as in "pool SERVER transaction --owner 4711".
// If run() throws, no object exists and no stop is sent.
PgTestServer::PgTestServer(const QStringList &startArguments)
    : m_connection(run(startArguments + QStringList{QStringLiteral("--owner"), QString::number(QCoreApplication::applicationPid())}))
{
}

// make_unique cannot reach the private constructor, hence the plain new.
std::unique_ptr<PgTestServer> PgTestServer::pool(const QString &server, const QString &mode)
{
    return std::unique_ptr<PgTestServer>(new PgTestServer({QStringLiteral("pool"), server, mode}));
}

std::unique_ptr<PgTestServer> PgTestServer::standby(const QString &server)
{
    return std::unique_ptr<PgTestServer>(new PgTestServer({QStringLiteral("standby"), server}));
}

void PgTestServer::promote()
{
    run({QStringLiteral("promote"), m_connection});
}

PgTestServer::~PgTestServer()
{
    // Nothing may be thrown out of a destructor, so a failed stop is only a warning.
    try {
        run({QStringLiteral("stop"), m_connection});
    } catch (const std::exception &e) {
        // The watcher removes it once this process ends.
        qWarning("%s", e.what());
    }
}

void PgTestServer::halt()
{
    run({QStringLiteral("halt"), m_connection});
}

void PgTestServer::start()
{
    run({QStringLiteral("start"), m_connection});
}

void PgTestServer::restart()
{
    run({QStringLiteral("restart"), m_connection});
}

void PgTestServer::freeze()
{
    run({QStringLiteral("freeze"), m_connection});
}

void PgTestServer::thaw()
{
    run({QStringLiteral("thaw"), m_connection});
}

// A variable that is set but empty counts as unset. The static is filled by the first call that
// succeeds; if run() throws, the next call tries again.
QString PgTestServer::shared()
{
    const QString fromRun = qEnvironmentVariable("VANTREL_TEST_PG");
    if (!fromRun.isEmpty())
        return fromRun;
    // Left to the script's watcher: nothing can run a process after the application has gone.
    static const QString own = run({QStringLiteral("start"), QStringLiteral("--owner"),
                                    QString::number(QCoreApplication::applicationPid())});
    return own;
}
