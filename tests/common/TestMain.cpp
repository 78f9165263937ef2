#include "forms/FormsRuntime.h"
#include "TestMain.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

void setDefault(const char *name, const char *value)
{
    if (!qEnvironmentVariableIsSet(name))
        qputenv(name, value);
}

} // namespace

int vantrel::test::run(int argc, char *argv[], const std::function<std::unique_ptr<QObject>()> &make)
{
    setDefault("QT_QPA_PLATFORM", "offscreen");
    // A crash ends the test at once with QtTest's own message: no debugger attached for a stack
    // dump (it can stall for many minutes), no core file. Set either to 0 to get them back.
    setDefault("QTEST_DISABLE_STACK_DUMP", "1");
    setDefault("QTEST_DISABLE_CORE_DUMP", "1");

    // However the test is started, it never touches the user's own data, settings or runtime
    // folder; each test that needs a book file makes its own below these.
    QTemporaryDir home;
    if (!home.isValid())
        qFatal("no temporary folder for the test: %s", qPrintable(home.errorString()));
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home.filePath(QString::fromLatin1(name));
        QDir().mkdir(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(name, QFile::encodeName(folder));
    }

    QApplication app(argc, argv);
    vantrel::FormsRuntime::install();
    QGuiApplication::setQuitOnLastWindowClosed(false);

    // One class per process: QtTest 6.4's crash handler loops for ever when a second qExec in
    // the same process crashes, and QtTest's options only know one class.
    const std::unique_ptr<QObject> test = make();
    return QTest::qExec(test.get(), argc, argv);
}
