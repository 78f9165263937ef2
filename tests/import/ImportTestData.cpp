/*
 * Supplies the import tests with fixture paths, the rows the book fixtures must yield, and a
 * runner for the import tool as a separate process. A test runs the tool, compares the database
 * with the expected rows or the output with a message, and then asks whether temporary files
 * stayed behind.
 */
#include "ImportTestData.h"
#include "Fixture.h"

#include <QDir>
#include <QProcessEnvironment>

QString ImportTestData::fixture(const QString &name)
{
    return Fixture::path(QStringLiteral("jet/") + name);
}

QStringList ImportTestData::bookFixtures()
{
    return {QStringLiteral("books_jet3_gbk.mdb"), QStringLiteral("books_jet3_gbk_declared1252.mdb"),
            QStringLiteral("books_jet4.mdb")};
}

QList<QVariantList> ImportTestData::expectedBooks()
{
    auto paragraphs = [](int count) {
        QString s;
        // One arg call replaces both %1 marks with the same number.
        for (int i = 1; i <= count; ++i)
            s += QStringLiteral("第%1段：这是一段用于测试的内容简介，包含中文标点、English words 和数字 %1。\r\n").arg(i);
        return s;
    };
    QString inlineMemo = QStringLiteral("第一行简介\r\n第二行简介\r\n");
    for (int i = 1; i <= 20; ++i)
        inlineMemo += QStringLiteral("内联备注第%1行。\r\n").arg(i);
    // Comes to 7 + 30 × 4 + 12 = 139 characters.
    const QString longCover = QStringLiteral("images\\") + QStringLiteral("子目录\\").repeated(30)
                              + QStringLiteral("cover002.jpg");
    const QVariant null;
    // Cells follow the column order of the query in tst_importcommand.cpp, with the price at index
    // 5. The cover is NULL in row 3 but empty text in row 4, so a mix-up of the two shows.
    return {
        {QStringLiteral("VT-2026-0001-0001"), QStringLiteral("雾港渡轮的往事"), QStringLiteral("images\\cover001.jpg"),
         QStringLiteral("柯澜亭"), QStringLiteral("青梧文艺出版社"), QStringLiteral("39.8000"), qint64(12),
         QStringLiteral("文学类"), inlineMemo},
        {QStringLiteral("VT-2026-0002-0002"), QStringLiteral("ABC家常厨房（第二版）"), longCover,
         QStringLiteral("蓝晚舟"), QStringLiteral("东篱美食出版社"), QStringLiteral("26.5000"), qint64(0),
         QStringLiteral("烹饪类"), paragraphs(20)},
        {QStringLiteral("VT-2026-0003-0003"), QStringLiteral("小院记"), null, QStringLiteral("叶临溪"),
         QStringLiteral("白鹭洲文艺书局"), QStringLiteral("59.7000"), qint64(3), QStringLiteral("文学"), paragraphs(80)},
        {QStringLiteral("TEST-0004"), QStringLiteral("堃喆镕：GBK扩展字测试"), QString(QLatin1String("")),
         QStringLiteral("佚名"), QStringLiteral("测试出版社"), QStringLiteral("-1.2500"), qint64(-7),
         QStringLiteral("测试"), null},
        {QStringLiteral("TEST-0005"), QStringLiteral("Plain \"ASCII\", title; with comma"),
         QStringLiteral("C:\\covers\\a,b.jpg"), QStringLiteral("Anon"), QStringLiteral("Test Press"),
         QStringLiteral("0.0000"), qint64(2147483647), QStringLiteral("misc"), QStringLiteral("line1\nline2\ttab")},
    };
}

ImportTestData::Run ImportTestData::runTool(const QStringList &arguments, const QString &dataHome)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(VANTREL_IMPORT), arguments);
    Run run;
    // Also false when the program could not start. The Run then keeps its defaults, -1 and
    // CrashExit, which no test takes for a normal end.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.status = process.exitStatus();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QStringList ImportTestData::leftovers(const QString &folder)
{
    // Without QDir::Hidden, names that begin with a dot would be passed over.
    return QDir(folder).entryList({QStringLiteral("*.importing-*")}, QDir::Files | QDir::Hidden);
}
