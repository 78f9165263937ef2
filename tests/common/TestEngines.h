#pragma once
#include <QString>

// The one table of engines the data tests run over. A test class that declares
//     void initTestCase_data() { TestEngines::addRows(); }
//     void init() { TestEngines::select(); }
//     void cleanup() { TestEngines::reset(); }
// runs every test function once per engine; TempData then makes its book list on that engine.
// The PostgreSQL rows need the server that scripts/test starts (VANTREL_TEST_SERVER). Without
// it they fail under scripts/test or CI, and are skipped, saying so, only when run by hand.
class TestEngines {
public:
    static constexpr const char *serverVariable = "VANTREL_TEST_SERVER";

    static void addRows();
    static void select();
    static void reset();
    static bool onServer();
    static QString server(); // the test server's connection string; skips or fails without one
};
