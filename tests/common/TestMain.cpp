#include "forms/FormsRuntime.h"
#include "TestRegistry.h"

#include <QApplication>
#include <QTest>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vantrel::FormsRuntime::install();
    QGuiApplication::setQuitOnLastWindowClosed(false);

    int failures = 0;
    for (const auto &factory : vantrel::test::registry()) {
        std::unique_ptr<QObject> test = factory();
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
