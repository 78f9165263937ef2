#include "forms/FormsRuntime.h"
#include "TestMain.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

void setDefault(const char *name, const char *value)
{
    if (!qEnvironmentVariableIsSet(name))
        qputenv(name, value);
}

} // namespace

bool vantrel::test::soak()
{
    return qEnvironmentVariableIsSet("VANTREL_TEST_SOAK");
}

int vantrel::test::run(int argc, char *argv[], const std::function<std::unique_ptr<QObject>()> &make)
{
    setDefault("QT_QPA_PLATFORM", "offscreen");
    // A crash ends the test at once with QtTest's own message: no debugger attached for a stack
    // dump (it can stall for many minutes), no core file. Set either to 0 to get them back.
    setDefault("QTEST_DISABLE_STACK_DUMP", "1");
    setDefault("QTEST_DISABLE_CORE_DUMP", "1");

    // However the test is started, it never touches the user's own home, data, settings, cache
    // or runtime folder, nor the shared temporary folder; each test that needs a book file makes
    // its own below these. The folders others may pass through are open to them (0711, the
    // temporary one 1777 as /tmp): servers a test starts run as another user. Short names keep
    // sockets made below them within a socket path's 108 bytes.
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/vt-XXXXXX"));
    if (!root.isValid())
        qFatal("no temporary folder for the test: %s", qPrintable(root.errorString()));
    const auto traversable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup
                             | QFile::ExeOther;
    QFile::setPermissions(root.path(), traversable);
    const struct {
        const char *variable;
        const char *folder;
    } folders[] = {{"HOME", "home"}, {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"}, {"XDG_STATE_HOME", "state"}, {"XDG_RUNTIME_DIR", "run"}, {"TMPDIR", "tmp"}};
    for (const auto &[variable, name] : folders) {
        const QString folder = root.filePath(QString::fromLatin1(name));
        if (!QDir().mkdir(folder))
            qFatal("cannot make %s", qPrintable(folder));
        qputenv(variable, QFile::encodeName(folder));
    }
    QFile::setPermissions(root.filePath(QStringLiteral("home")), traversable);
    QFile::setPermissions(root.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Sticky and open to all, as /tmp: chmod, since QFile cannot set the sticky bit.
    if (::chmod(QFile::encodeName(root.filePath(QStringLiteral("tmp"))).constData(), 01777) != 0)
        qFatal("cannot open the test's temporary folder to the servers it starts");

    QApplication app(argc, argv);
    vantrel::FormsRuntime::install();
    QGuiApplication::setQuitOnLastWindowClosed(false);

    // One class per process: QtTest 6.4's crash handler loops for ever when a second qExec in
    // the same process crashes, and QtTest's options only know one class.
    const std::unique_ptr<QObject> test = make();
    return QTest::qExec(test.get(), argc, argv);
}
