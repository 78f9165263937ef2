#include "TestMain.h"

#include "core/Error.h"
#include "core/SharedLibrary.h"

#include <QTemporaryDir>
#include <QFile>
#include <QTest>

using namespace vantrel;

// A library loaded on first use: a missing or damaged one, or one without the function, fails
// the step with the catalogue's text naming what needs it, the file and the package to install.
class SharedLibraryTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void whatCannotBeLoadedIsNamed_data()
    {
        QVERIFY(dir.isValid());
        const QString damaged = dir.filePath(QStringLiteral("libdamaged.so.1"));
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a library\n");
        file.close();
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("why"); // part of the text saying what went wrong
        QTest::newRow("not installed") << QStringLiteral("libvantrel-absent.so.1") << QStringLiteral("f")
                                       << QStringLiteral("libvantrel-absent.so.1");
        QTest::newRow("damaged") << damaged << QStringLiteral("f") << QStringLiteral("libdamaged.so.1");
        QTest::newRow("no such function") << QStringLiteral("libz.so.1") << QStringLiteral("vantrel_no_such_function")
                                          << QStringLiteral("其中没有函数 vantrel_no_such_function");
    }
    void whatCannotBeLoadedIsNamed()
    {
        QFETCH(QString, file);
        QFETCH(QString, function);
        QFETCH(QString, why);
        const QByteArray fileName = file.toLocal8Bit(), functionName = function.toLatin1();
        SharedLibrary library(fileName.constData(), "vantrel-test-package", QStringLiteral("测试用途"));
        for (int attempt = 0; attempt < 2; ++attempt) { // and again on the next try, not a stale answer
            try {
                library.symbol(functionName.constData());
                QFAIL("a function was found");
            } catch (const Error &e) {
                QCOMPARE(e.number(), int(ErrorCatalog::LibraryMissing));
                for (const QString &part : {QStringLiteral("测试用途需要的程序库 ") + file, why,
                                            QStringLiteral("请安装软件包 vantrel-test-package")})
                    QVERIFY2(e.text().contains(part), qPrintable(e.text()));
            }
        }
    }

    void aFunctionFoundIsTheLibrarysOwn()
    {
        SharedLibrary z("libz.so.1", "zlib1g", QStringLiteral("测试用途"));
        const auto version = reinterpret_cast<const char *(*)()>(z.symbol("zlibVersion"));
        QVERIFY(version);
        QVERIFY2(QByteArray(version()).startsWith("1."), version());
    }
};

VANTREL_TEST(SharedLibraryTest);
#include "tst_sharedlibrary.moc"
