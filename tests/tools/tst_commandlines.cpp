/*
 * Runs each command-line tool as a child process and compares its exit code and both output
 * streams with a table of expectations. commandLines_data() builds the table: four rows repeated
 * for each of the five tools, then mistakes peculiar to single tools. Qt Test calls commandLines()
 * once per row, and each call has its own TempData directory as working directory, so relative
 * names such as a.csv would land there. The expected texts are fragments looked for anywhere in a
 * stream, and a default-constructed QString matches any output.
 */
#include "TestMain.h"
#include "TempData.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

// Every tool's command line as a user meets it: help with its exit codes, the version, and
// mistakes told in Chinese with exit code 2, nothing written.
class CommandLinesTest : public QObject {
    Q_OBJECT
private slots:
    void commandLines_data()
    {
        // Rows fill the columns by position and QFETCH reads them back by name and type, so a
        // change here must be matched in every row and in commandLines().
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out"); // expected in standard output
        QTest::addColumn<QString>("err"); // expected in standard error
        const QString help = QStringLiteral("退出码：");
        // The leading space and the line end are part of the check: if the version is 1.2, a tool
        // that prints 1.20 fails.
        const QString version = QStringLiteral(" %1\n").arg(QCoreApplication::applicationVersion());
        for (const char *name : {VANTREL_SAMPLEDB, VANTREL_IMPORT, VANTREL_REPORT, VANTREL_EXPORT, VANTREL_BACKUP}) {
            const QString tool = QString::fromLocal8Bit(name);
            const QString base = QFileInfo(tool).fileName();
            // The tag is the tool's file name and the given words. The temporary behind
            // qPrintable() suffices because newRow() copies the tag.
            auto row = [&](const char *what) -> QTestData & { return QTest::newRow(qPrintable(base + QLatin1Char(' ') + QLatin1String(what))); };
            row("--help") << tool << QStringList{"--help"} << 0 << help << QString();
            row("-h") << tool << QStringList{"-h"} << 0 << QStringLiteral("用法：") + base << QString();
            row("--version") << tool << QStringList{"--version"} << 0 << base + version << QString();
            row("unknown option") << tool << QStringList{"--frobnicate"} << 2 << QString()
                                  << base + QStringLiteral("：不认识的选项“--frobnicate”。");
        }
        const QString sampledb = QString::fromLocal8Bit(VANTREL_SAMPLEDB);
        QTest::newRow("vantrel-sampledb --rows without a number")
            << sampledb << QStringList{"--rows"} << 2 << QString() << QStringLiteral("“--rows”后面要给出 N。");
        QTest::newRow("vantrel-sampledb --rows not a number")
            << sampledb << QStringList{"--rows", "许多"} << 2 << QString() << QStringLiteral("--rows 需要一个非负整数，而不是“许多”。");
        QTest::newRow("vantrel-sampledb stray argument")
            << sampledb << QStringList{"books.db"} << 2 << QString() << QStringLiteral("无法识别的参数“books.db”。");
        // a.mdb does not exist in the working directory, so this also shows that the mistake in
        // the arguments is reported before the absent input could matter.
        QTest::newRow("vantrel-import --to without a path")
            << QString::fromLocal8Bit(VANTREL_IMPORT) << QStringList{"a.mdb", "--to"} << 2 << QString()
            << QStringLiteral("“--to”后面要给出路径。");
        const QString backup = QString::fromLocal8Bit(VANTREL_BACKUP);
        QTest::newRow("vantrel-backup --list with another option")
            << backup << QStringList{"--list", "--to", "x.db"} << 2 << QString() << QStringLiteral("--list 不能与别的选项一起使用。");
        QTest::newRow("vantrel-backup --force without --restore")
            << backup << QStringList{"--force"} << 2 << QString() << QStringLiteral("--force 只用于 --restore。");
        QTest::newRow("vantrel-report without --pdf")
            << QString::fromLocal8Bit(VANTREL_REPORT) << QStringList{"--database", "x.db"} << 2 << QString()
            << QStringLiteral("请用 --pdf 给出要写入的 PDF 文件，或用 --print 打印（二者选一）。");
        const QString exporter = QString::fromLocal8Bit(VANTREL_EXPORT);
        QTest::newRow("vantrel-export without a file")
            << exporter << QStringList{"--database", "x.db"} << 2 << QString() << QStringLiteral("请用 --csv 或 --xlsx 给出要写入的文件");
        QTest::newRow("vantrel-export both kinds")
            << exporter << QStringList{"--csv", "a.csv", "--xlsx", "a.xlsx"} << 2 << QString() << QStringLiteral("只给一个");
        QTest::newRow("vantrel-export unknown encoding")
            << exporter << QStringList{"--csv", "a.csv", "--encoding", "ebcdic"} << 2 << QString() << QStringLiteral("不认识的编码“ebcdic”");
        QTest::newRow("vantrel-export encoding for a workbook")
            << exporter << QStringList{"--xlsx", "a.xlsx", "--encoding", "gbk"} << 2 << QString() << QStringLiteral("--encoding 只用于 CSV 文件");
    }
    void commandLines()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        TempData data;
        QProcess process;
        process.setWorkingDirectory(data.dir());
        process.start(tool, arguments);
        // False also when the tool could not be started. On a timeout the early return destroys
        // process before data, and the QProcess destructor kills a child that is still running.
        QVERIFY(process.waitForFinished(60000));
        const QString stdOut = QString::fromUtf8(process.readAllStandardOutput());
        const QString stdErr = QString::fromUtf8(process.readAllStandardError());
        // Checked first because exitCode() has a meaning only after a normal exit.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
        QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
        QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
        if (exitCode == 2)
            QVERIFY2(stdErr.contains(QStringLiteral("用法：")), qPrintable(stdErr)); // the usage follows the mistake
        // Holds for the help and version rows too, and hidden entries count, so even a leftover
        // temporary file fails the row.
        QCOMPARE(QDir(data.dir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
    }
};

VANTREL_TEST(CommandLinesTest);
#include "tst_commandlines.moc"
