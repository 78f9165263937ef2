#include "core/Error.h"
#include "Fixture.h"
#include "ImportTestData.h"
#include "IsolatedReader.h"
#include "TestMain.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

using vantrel::Error;
using vantrel::IsolatedReader;
using vantrel::SourceTable;
using Value = vantrel::SourceTable::Value;

class TestIsolatedReader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString missing = Fixture::problems();
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }

    void bringsTheTableBackWhole()
    {
        const QString bigMemo = QStringLiteral("备注\r\n").repeated(20000);
        const IsolatedReader reader([&](const QString &path, const QString &table) {
            SourceTable t;
            t.format = QStringLiteral("Jet 3");
            t.encoding = QStringLiteral("GBK");
            t.columns = QStringList{table, path, QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"),
                                    QStringLiteral("f"), QStringLiteral("g")};
            t.notes = QStringList{QStringLiteral("一条说明")};
            for (int i = 0; i < 300; ++i)
                t.rows.push_back({Value::null(), Value::ofText(QString()), Value::ofText(bigMemo, i),
                                  Value::ofInteger(-2147483648LL - i), Value::ofReal(0.1 * i),
                                  Value::ofDecimal(QStringLiteral("-1.2500")), Value::unsupported(QStringLiteral("OLE 对象"))});
            return t;
        });
        const SourceTable t = reader.read(QStringLiteral("/x/旧.mdb"), QStringLiteral("图书记录表"));
        QCOMPARE(t.format, QStringLiteral("Jet 3"));
        QCOMPARE(t.encoding, QStringLiteral("GBK"));
        QCOMPARE(t.columns.mid(0, 2), (QStringList{QStringLiteral("图书记录表"), QStringLiteral("/x/旧.mdb")}));
        QCOMPARE(t.notes, QStringList{QStringLiteral("一条说明")});
        QCOMPARE(int(t.rows.size()), 300);
        const SourceTable::Row &row = t.rows[299];
        QCOMPARE(row[0].kind, Value::Null);
        QCOMPARE(row[1].kind, Value::Text);
        QVERIFY(!row[1].text.isNull() && row[1].text.isEmpty()); // "" stays "", not NULL
        QCOMPARE(row[2].text, bigMemo);
        QCOMPARE(row[2].replaced, 299);
        QCOMPARE(row[3].integer, -2147483648LL - 299);
        QCOMPARE(row[4].real, 0.1 * 299);
        QCOMPARE(row[5].kind, Value::Decimal);
        QCOMPARE(row[5].text, QStringLiteral("-1.2500"));
        QCOMPARE(row[6].kind, Value::Unsupported);
    }

    // The reader's error comes over whole: its number and what fills it, a "%2" in a name
    // included, so the message reads as the reader's own.
    void passesTheReadersMessageOn()
    {
        const QStringList args = {QStringLiteral("a%2.mdb"), QStringLiteral("图书记录表"), QString(), QString()};
        const IsolatedReader reader([&](const QString &, const QString &) -> SourceTable {
            throw Error(vantrel::ErrorCatalog::SourceTableMissing, args);
        });
        try {
            reader.read(QStringLiteral("a.mdb"), QStringLiteral("图书记录表"));
            QFAIL("no error");
        } catch (const Error &e) {
            QCOMPARE(e.number(), int(vantrel::ErrorCatalog::SourceTableMissing));
            QCOMPARE(e.args(), args);
            QCOMPARE(e.text(), QStringLiteral("文件“a%2.mdb”中没有表“图书记录表”。"));
        }
    }

    // Whatever happens to the reading child, this process carries on with a message.
    void containsAFailingChild_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("message");
        QTest::newRow("segmentation fault") << 0 << "已损坏，无法读取：读取程序异常终止（信号 11）";
        QTest::newRow("abort") << 1 << "读取程序异常终止（信号 6）";
        QTest::newRow("exit without an answer") << 2 << "读取程序异常退出";
        QTest::newRow("out of memory") << 3 << "大得无法读取";
        QTest::newRow("endless loop") << 4 << "读取用时超过 1 秒";
        QTest::newRow("one and a half gigabytes") << 5 << "大得无法读取"; // far below the machine's memory
        QTest::newRow("stuck without the processor") << 6 << "读取用时超过 1 秒";
    }
    void containsAFailingChild()
    {
        QFETCH(int, how);
        QFETCH(QString, message);
        IsolatedReader reader([how](const QString &, const QString &) -> SourceTable {
            switch (how) {
            case 0: std::raise(SIGSEGV); break;
            case 1: std::abort();
            case 2: ::_exit(5);
            case 4: {
                volatile unsigned long spins = 0;
                for (;;)
                    spins = spins + 1;
            }
            case 5: {
                // Address space only, never touched; through malloc, as in the case below.
                const QByteArray kept(qsizetype(3) << 29, Qt::Uninitialized);
                break;
            }
            case 6:
                for (;;)
                    ::pause();
            default: {
                // Above the child's memory limit. Through malloc, as Qt's containers allocate,
                // since a sanitizer's operator new ends the process instead of throwing.
                QByteArray huge(qsizetype(16) << 30, '\1');
                huge[0] = 2;
                break;
            }
            }
            return {};
        });
        reader.setTimeLimit(1);
        try {
            reader.read(QStringLiteral("damaged.mdb"), QStringLiteral("图书记录表"));
            QFAIL("no error");
        } catch (const Error &e) {
            QVERIFY2(e.text().contains(QStringLiteral("damaged.mdb")), qPrintable(e.text()));
            QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        }
    }

    // The child's limits follow the size of the file it reads: a small file that makes the
    // reader loop or allocate without end is stopped after a second and at a small part of
    // 1 GB; a large one may take the memory reading it needs.
    void limitsFollowTheFileSize_data()
    {
        QTest::addColumn<qint64>("fileBytes");
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("message");
        QTest::newRow("118 KB, endless loop") << qint64(118) * 1024 << 0 << "读取用时超过 1 秒";
        QTest::newRow("118 KB, 400 MB") << qint64(118) * 1024 << 1 << "大得无法读取";
        QTest::newRow("200 MB, 400 MB") << (qint64(200) << 20) << 1 << QString();
    }
    void limitsFollowTheFileSize()
    {
        QFETCH(qint64, fileBytes);
        QFETCH(int, how);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("sized.mdb")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(fileBytes)); // a sparse file: only its size counts here
        file.close();
        const IsolatedReader reader([how](const QString &, const QString &) -> SourceTable {
            if (how == 0) {
                volatile unsigned long spins = 0;
                for (;;)
                    spins = spins + 1;
            }
            QByteArray touched(qsizetype(400) << 20, '\1'); // through malloc, as Qt's containers
            touched[0] = 2;
            SourceTable t;
            t.columns << QStringLiteral("x");
            return t;
        });
        try {
            const SourceTable t = reader.read(file.fileName(), QStringLiteral("图书记录表"));
            QVERIFY2(message.isEmpty(), "read in full");
            QCOMPARE(t.columns, QStringList{QStringLiteral("x")});
        } catch (const Error &e) {
            QVERIFY2(!message.isEmpty() && e.text().contains(message), qPrintable(e.text()));
        }
    }

    // Damaged copies of the files Access itself wrote (property blobs, real page maps, compressed
    // unicode): libmdb crashes on some and loops on others; each read ends with a table or a message.
    void survivesDamagedRealFiles()
    {
        const struct {
            const char *file;
            const char *table;
        } sources[] = {{"testUnicodeCompV2003.mdb", "Table"}, {"testV1997.mdb", "Table1"}, {"charsetGBK.mdb", "table1"}};
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("case.mdb"));
        QRandomGenerator random(7);
        int tables = 0;
        int messages = 0;
        for (const auto &source : sources) {
            const QByteArray original = Fixture::bytes(QStringLiteral("jet/") + QLatin1String(source.file));
            QVERIFY(!original.isEmpty());
            for (int k = 0; k < 40; ++k) {
                QByteArray bytes = original;
                if (k < 8) {
                    bytes.truncate(random.bounded(int(original.size())));
                } else {
                    for (int i = 1 << random.bounded(6); i > 0; --i) {
                        const int at = random.bounded(int(bytes.size()));
                        bytes[at] = char(bytes[at] ^ (1 << random.bounded(8)));
                    }
                }
                QFile out(path);
                QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
                out.write(bytes);
                out.close();
                const IsolatedReader reader; // the limits a file this small gets: a second
                try {
                    reader.read(path, QString::fromLatin1(source.table));
                    ++tables;
                } catch (const Error &e) {
                    QVERIFY2(e.text().contains(path), qPrintable(e.text())); // names the file it could not read
                    ++messages;
                }
            }
        }
        qInfo("damaged real files: %d read, %d refused with a message", tables, messages);
    }
};

VANTREL_TEST(TestIsolatedReader);
#include "tst_isolatedreader.moc"
