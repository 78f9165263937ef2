#include "TestMain.h"
#include "TempData.h"
#include "TestEngines.h"

#include "data/BookSchema.h"
#include "data/Database.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace vantrel;

namespace {

struct Run {
    int code = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(120000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Every book as the windows show it, in the table's order, with the table's own count.
QStringList books(const QString &location, qint64 *counted = nullptr)
{
    auto db = Database::open(location, Database::OpenMode::ReadOnly);
    QStringList names;
    for (const QString &c : BookSchema::columns())
        names << Database::quoteIdentifier(c);
    Statement st = db->prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                   .arg(names.join(QLatin1String(", ")), Database::quoteIdentifier(BookSchema::table()),
                                        db->sql().key));
    QStringList rows;
    while (st.step()) {
        QStringList row;
        for (int c = 0; c < st.columnCount(); ++c)
            row << BookSchema::text(st.value(c));
        rows << row.join(QLatin1Char('|'));
    }
    if (counted)
        *counted = BookSchema::rowCount(*db);
    return rows;
}

bool hasBookTable(const QString &location)
{
    return Database::open(location, Database::OpenMode::ReadOnly)->hasTable(BookSchema::table());
}

} // namespace

// The tools make and move book lists on either engine, all or nothing.
class ToolsOnEnginesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TestEngines::addRows(); }
    void init() { TestEngines::select(); }
    void cleanup() { TestEngines::reset(); }

    void sampleToolMakesTheTableOnce()
    {
        TempData temp;
        const QString target = temp.emptyDatabase();
        const Run made = run(QStringLiteral(VANTREL_SAMPLEDB), {"--rows", "30", "--path", target});
        QCOMPARE(made.code, 0);
        qint64 counted = 0;
        const QStringList rows = books(target, &counted);
        QCOMPARE(rows.size(), 42);
        QCOMPARE(counted, qint64(42));
        QVERIFY(rows.first().startsWith(QStringLiteral("01|")));
        const Run again = run(QStringLiteral(VANTREL_SAMPLEDB), {"--path", target});
        QVERIFY(again.code != 0);
        QVERIFY2(again.err.contains(target) || again.err.contains(QStringLiteral("图书记录表")), qPrintable(again.err));
        QCOMPARE(books(target), rows);
    }

    void importMovesABookFileWhole()
    {
        TempData temp;
        const QString source = temp.makeBookDatabase(5, temp.dir() + QStringLiteral("/source.db"));
        {
            // Keys with gaps, an exact decimal, lines, quotes: all must arrive as they were, in order.
            auto db = Database::open(source, Database::OpenMode::ReadWrite);
            db->exec(QStringLiteral("DELETE FROM \"图书记录表\" WHERE \"图书号\" = '02'"));
            db->exec(QStringLiteral("UPDATE \"图书记录表\" SET \"图书定价\" = 32.5, \"内容简介\" = 'O''Brien\n第二行' "
                                    "WHERE \"图书号\" = '03'"));
        }
        const QStringList before = books(source);
        QCOMPARE(before.size(), 4);
        const QString target = temp.emptyDatabase();
        const Run moved = run(QStringLiteral(VANTREL_IMPORT), {source, "--to", target});
        QVERIFY2(moved.code == 0, qPrintable(moved.err));
        QVERIFY(moved.out.contains(QStringLiteral("4")));
        qint64 counted = 0;
        QCOMPARE(books(target, &counted), before);
        QCOMPARE(counted, qint64(4));
        // The target holds a book table now: a second move is refused and changes nothing.
        const Run again = run(QStringLiteral(VANTREL_IMPORT), {source, "--to", target});
        QVERIFY(again.code != 0);
        QCOMPARE(books(target), before);
    }

    void refusedValueLeavesNothingOnTheServer()
    {
        if (!TestEngines::onServer())
            QSKIP("a file takes an infinite price; the server's check refuses it");
        TempData temp;
        const QString source = temp.makeBookDatabase(3, temp.dir() + QStringLiteral("/source.db"));
        // A file made before its table refused an infinite price holds one as well.
        Database::open(source, Database::OpenMode::ReadWrite)
            ->exec(QStringLiteral("PRAGMA ignore_check_constraints = 1; "
                                  "UPDATE \"图书记录表\" SET \"图书定价\" = 9e999 WHERE \"图书号\" = '03'"));
        const QString target = temp.emptyDatabase();
        const Run moved = run(QStringLiteral(VANTREL_IMPORT), {source, "--to", target});
        QVERIFY(moved.code != 0);
        QVERIFY(!hasBookTable(target)); // not even the table: one transaction
        // Said as the server's refusal of that book's value, not as a damaged file.
        for (const QString &said : {target, QStringLiteral("列“图书定价”"), QStringLiteral("“inf”"),
                                    QStringLiteral("图书号为“03”")})
            QVERIFY2(moved.err.contains(said), qPrintable(moved.err));
        QVERIFY2(!moved.err.contains(QStringLiteral("文件是否完好")), qPrintable(moved.err));
    }

    // A server's text ends at NUL: such a value held in a file is refused, naming the book and
    // the character, and neither engine gets a cut copy of the list.
    void nulInABookIsRefusedNamingIt()
    {
        TempData temp;
        const QString source = temp.makeBookDatabase(3, temp.dir() + QStringLiteral("/source.db"));
        Database::open(source, Database::OpenMode::ReadWrite)
            ->exec(QStringLiteral("UPDATE \"图书记录表\" SET \"图书名称\" = 'AB' || char(0) || 'CD' WHERE \"图书号\" = '02'"));
        const QString target = temp.emptyDatabase();
        const Run moved = run(QStringLiteral(VANTREL_IMPORT), {source, "--to", target});
        QCOMPARE(moved.code, 1);
        for (const QString &said : {QStringLiteral("列“图书名称”"), QStringLiteral("U+0000"), QStringLiteral("图书号为“02”")})
            QVERIFY2(moved.err.contains(said), qPrintable(moved.err));
        QVERIFY2(!moved.out.contains(QStringLiteral("已移动")), qPrintable(moved.out));
        if (TestEngines::onServer())
            QVERIFY(!hasBookTable(target));
        else
            QVERIFY(!QFileInfo::exists(target));
    }

    void passwordInTheTargetIsRefused()
    {
        if (!TestEngines::onServer())
            QSKIP("a file path carries no password");
        TempData temp;
        const QString target = temp.emptyDatabase() + QStringLiteral(" password=secret");
        const Run made = run(QStringLiteral(VANTREL_SAMPLEDB), {"--path", target});
        QCOMPARE(made.code, 1);
        QVERIFY(made.err.contains(QStringLiteral("~/.pgpass")));
        QVERIFY(!made.err.contains(QStringLiteral("secret")));
    }
};

VANTREL_TEST(ToolsOnEnginesTest);
#include "tst_toolsonengines.moc"
