#include "TestMain.h"
#include "ReportFixture.h"
#include "TempData.h"
#include "TestEngines.h"

#include "data/Command1.h"
#include "data/DataEnvironment1.h"
#include "data/Database.h"
#include "report/DataReport1.h"
#include "report/ReportDocument.h"
#include "report/ReportPdfFile.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

using namespace vantrel;
using namespace reportfixture;

// The report's rows from either engine: pages by position over keys with gaps, the same rows
// as one pass, and the whole report as a PDF.
class ReportOnEnginesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TestEngines::addRows(); }
    void init() { TestEngines::select(); }
    void cleanup() { TestEngines::reset(); }

    void fetchByPositionMatchesTheStreamInAnyOrder()
    {
        TempData data;
        const QString path = data.makeBookDatabase(500);
        {
            auto db = Database::open(path, Database::OpenMode::ReadWrite);
            db->exec(QStringLiteral("DELETE FROM \"图书记录表\" WHERE %1 % 7 = 3 OR %1 BETWEEN 200 AND 260")
                         .arg(db->sql().key));
        }
        DataEnvironment1 env;
        const QStringList fields{QStringLiteral("图书号"), QStringLiteral("作者"), QStringLiteral("图书定价")};
        env.open(fields);
        Command1 &command = env.Command1();
        QCOMPARE(command.fields().size(), 9); // the server's key is no field of the command
        QList<QStringList> all;
        auto rows = command.rsCommand1(fields);
        while (rows.next())
            all.append({rows.text(0), rows.text(1), rows.text(2)});
        QCOMPARE(command.recordCount(), all.size());
        QCOMPARE(all.size(), 375); // 72 keys of the form 7k+3, 61 from 200 to 260, 8 of them both
        QCOMPARE(all.first(), (QStringList{"01", "作者1", "11"}));

        for (const auto &[position, count] : pageVisits(all.size()))
            QCOMPARE(command.fetch(position, count, fields), all.mid(position, count));
    }

    void toolWritesTheWholeReport()
    {
        TempData data;
        const QString db = makeBooks(data, 50);
        const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/../vantrel-report");
        const QString pdf = data.dir() + QStringLiteral("/tool.pdf");
        QProcess p;
        p.start(tool, {QStringLiteral("--pdf"), pdf, QStringLiteral("--database"), db});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QCOMPARE(pageCount(pdf), 2);
        const QString all = text(pdf);
        QVERIFY(all.contains(QStringLiteral("测试图书1")));
        QVERIFY(all.contains(QStringLiteral("测试图书50")));
        QVERIFY(!all.contains(QStringLiteral("700050"))); // a column the report does not print
    }
};

VANTREL_TEST(ReportOnEnginesTest);
#include "tst_reportonengines.moc"
