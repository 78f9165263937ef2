#include "TestEngines.h"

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
    QFETCH_GLOBAL(QString, engine);
    serverSelected = engine == QLatin1String("postgresql");
    if (serverSelected)
        server(); // skips or fails here, before the test makes anything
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
    const QString server = qEnvironmentVariable(serverVariable);
    if (!server.isEmpty())
        return server;
    // scripts/test always starts one; a run there or in CI without it is broken, not partial.
    if (qEnvironmentVariableIsSet("VANTREL_TEST_REQUIRE_SERVER") || qEnvironmentVariableIsSet("CI"))
        QTest::qFail("no PostgreSQL test server: VANTREL_TEST_SERVER is not set", __FILE__, __LINE__);
    else
        QTest::qSkip("PostgreSQL row skipped: VANTREL_TEST_SERVER is not set (scripts/test starts a server)",
                     __FILE__, __LINE__);
    return QString();
}
