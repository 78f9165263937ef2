#include "TestEngines.h"
#include "PgTestServer.h"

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
        return QString();
    }
}
