#pragma once
#include <QObject>
#include <functional>
#include <memory>

// Each tests/MODULE/tst_NAME.cpp holds one QtTest class and ends with VANTREL_TEST(Class),
// which makes it a program of its own: `tst_NAME -functions`, `tst_NAME someFunction:row` and
// every other QtTest option work on that class as they do with QTEST_MAIN.
namespace vantrel::test {

// Sets up the process as every test needs it (offscreen, private folders, the program's
// runtime, no debugger on a crash), then runs the class that make() returns.
int run(int argc, char *argv[], const std::function<std::unique_ptr<QObject>()> &make);

// True in a soak run (VANTREL_TEST_SOAK set, as the soak entries of tests/CMakeLists.txt do):
// a test then takes its long form (hundreds of kills, the program's real time limits).
bool soak();

} // namespace vantrel::test

#define VANTREL_TEST(Class)                                                              \
    int main(int argc, char *argv[])                                                     \
    {                                                                                    \
        return vantrel::test::run(argc, argv, [] { return std::make_unique<Class>(); }); \
    }
