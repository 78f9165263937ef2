/*
 * Runs the sample database tool as a separate process and checks the file it writes, both by SQL
 * and through the book window. It also checks that the tool leaves an existing file alone and that
 * the book generator gives the same book for the same index.
 */
#include "TestMain.h"
#include "BookWindow.h"
#include "TempData.h"

#include "data/SqliteDatabase.h"
#include "data/SampleBooks.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace vantrel;

class SampleDbTest : public QObject {
    Q_OBJECT
private slots:
    void toolWritesTheSampleAtTheFixedPlace()
    {
        TempData temp;
        QProcess tool;
        // No path is passed, so the tool has to choose the same place that TempData and the window
        // use.
        tool.start(QStringLiteral(VANTREL_SAMPLEDB), {"--rows", "30"});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY(QFile::exists(temp.databasePath())); // folders made on the way

        SqliteDatabase db(temp.databasePath(), Database::OpenMode::ReadOnly);
        auto mode = db.prepare("PRAGMA journal_mode");
        mode.step();
        // SQLite keeps WAL mode in the file itself, so this new connection sees what the tool set.
        QCOMPARE(mode.text(0), QStringLiteral("wal"));
        auto stats = db.prepare("SELECT count(*), count(DISTINCT \"图书号\"), min(length(\"内容简介\")), "
                                "sum(\"内容简介\" LIKE '%' || char(10) || '%') FROM \"图书记录表\"");
        stats.step();
        // The 30 generated books come after 12 others, which makes 42.
        QCOMPARE(stats.int64(0), qint64(42));
        QCOMPARE(stats.int64(1), qint64(42));
        QVERIFY(stats.int64(2) > 20);
        QCOMPARE(stats.int64(3), qint64(42)); // every summary runs over several lines

        BookWindow w;
        w.data->open();
        QCOMPARE(w.box("图书号")->text(), QStringLiteral("01"));
        QCOMPARE(w.box("图书定价")->text(), QStringLiteral("45"));
        QCOMPARE(w.box("图书封面")->text(), QStringLiteral("c01.jpg"));
        QCOMPARE(w.box("图书类别")->text(), QStringLiteral("小说"));
        w.data->recordset().moveLast();
        QCOMPARE(w.box("图书号")->text(), QStringLiteral("42"));
        // Record 42 is the generated book with index 30, as 30 + 12 = 42.
        QCOMPARE(w.summary->toPlainText(), SampleBooks::generated(30).summary);
    }

    void toolRefusesAnExistingFile()
    {
        TempData temp;
        const QString path = temp.makeBookDatabase(2);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        QProcess tool;
        tool.start(QStringLiteral(VANTREL_SAMPLEDB), {"--path", path});
        QVERIFY(tool.waitForFinished(60000));
        // A refusal shows in three ways: a non-zero exit code, the path on standard error, and
        // unchanged bytes in the file.
        QVERIFY(tool.exitCode() != 0);
        QVERIFY(QString::fromUtf8(tool.readAllStandardError()).contains(path));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    void generatedBooksAreDeterministic()
    {
        const auto a = SampleBooks::generated(1000);
        const auto b = SampleBooks::generated(1000);
        QCOMPARE(a.summary, b.summary);
        QCOMPARE(a.title, b.title);
        // The number is the index plus the 12 books ahead: 1000 gives 1012.
        QCOMPARE(a.number, QStringLiteral("1012"));
        QVERIFY(SampleBooks::generated(1001).summary != a.summary);
    }
};

VANTREL_TEST(SampleDbTest);
#include "tst_sampledb.moc"
