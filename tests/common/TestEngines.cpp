/*
 * Switches data tests between SQLite and PostgreSQL through one process-wide flag, which TempData
 * reads by onServer(). select() sets it from the current global data row before a test, and
 * reset() returns to SQLite, which is also what classes without the table get.
 */
#include "TestEngines.h"
#include "PgTestServer.h"

#include <QProcess>
#include <QTest>

namespace {
bool serverSelected = false;
}

void TestEngines::addRows()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void TestEngines::select()
{
    // Needs the "engine" column, so addRows() must have run in initTestCase_data().
    QFETCH_GLOBAL(QString, engine);
    serverSelected = engine == QLatin1String("postgresql");
    if (serverSelected)
        server(); // fails here, before the test makes anything
}

void TestEngines::reset()
{
    serverSelected = false;
}

bool TestEngines::onServer()
{
    return serverSelected;
}

QString TestEngines::server()
{
    try {
        return PgTestServer::shared();
    } catch (const std::exception &e) {
        // Never a silent skip: without its server the run is broken, not partial.
        QTest::qFail(e.what(), __FILE__, __LINE__);
        // qFail() records the failure but does not leave the function, so callers receive an empty
        // string.
        return QString();
    }
}

void TestEngines::outside(const QString &location, const QString &sql)
{
    QProcess p;
    // -X keeps a user's psqlrc out. ON_ERROR_STOP and -bail stop at the first error with the
    // non-zero exit code checked below.
    if (onServer())
        p.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                         QStringLiteral("-q"), QStringLiteral("-d"), location, QStringLiteral("-c"), sql});
    else
        p.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), location, sql});
    // A failed check returns only from this function; the calling test is marked failed but runs
    // on.
    QVERIFY(p.waitForFinished(30000));
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAllStandardError().constData());
}
