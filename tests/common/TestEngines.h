#pragma once
#include <QString>

// The one table of engines the data tests run over. A test class that declares
//     void initTestCase_data() { TestEngines::addRows(); }
//     void init() { TestEngines::select(); }
//     void cleanup() { TestEngines::reset(); }
// runs every test function once per engine; TempData then makes its book list on that engine.
// The PostgreSQL rows use the run's throwaway server (PgTestServer); when it cannot be had they
// fail, never skip.
class TestEngines {
public:
    static void addRows();
    static void select();
    static void reset();
    static bool onServer();
    static QString server(); // the test server's connection string; the test fails without one
    // A statement by another program on the selected engine: the sqlite3 shell on a file, psql
    // on a server. The test fails when it does.
    static void outside(const QString &location, const QString &sql);
};
