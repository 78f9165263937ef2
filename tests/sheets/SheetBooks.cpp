/*
 * Gives the sheet tests their awkward books, writes them into a new book list, reads a list back
 * as tagged text and runs command-line tools. The usual path runs from the constant rows through
 * the writer to a location string, which a test then hands to a tool in another process or to the
 * read-back. The constant rows are the one thing shared between calls.
 */
#include "SheetBooks.h"
#include "TempData.h"

#include "data/BookPages.h"
#include "data/BookWriter.h"
#include "data/Database.h"
#include "data/SampleBooks.h"

#include <QLocale>
#include <QProcess>
#include <QTest>

const QList<QVariantList> &SheetBooks::tricky()
{
    // Built on the first call and returned by reference; a test that needs other values changes
    // its own copy. Tests pick cells by row and column, so reordering a row changes what they
    // expect.
    static const QList<QVariantList> books = {
        {QStringLiteral("01"), QStringLiteral("标题,带逗号"), QStringLiteral("c01.jpg"), QStringLiteral("作者\"甲\""), QStringLiteral("青梧教育出版社"), QStringLiteral("45.50"), QStringLiteral("120"),
         QStringLiteral("大专教材"), QStringLiteral("第一行\r\n第二行\u00A0不断行空格\u2028行分隔\t制表\"引号\",逗号;分号\n末行")},
        {QStringLiteral("02"), QStringLiteral(""), QVariant(), QVariant(), QStringLiteral("出版社"), QStringLiteral("0.1"), QVariant(), QVariant(), QStringLiteral("只有\r回车")},
        {QStringLiteral("007"), QStringLiteral(" 前后空格 "), QStringLiteral("=SUM(A1)"), QStringLiteral("作者"), QStringLiteral("出版社"), QStringLiteral("32"), QStringLiteral("0"), QStringLiteral("本科教材"),
         QStringLiteral("\"\"")},
        {QStringLiteral("04"), QStringLiteral("全角\u3000空格"), QStringLiteral("c04.jpg"), QStringLiteral("作者"), QStringLiteral("出版社"), QVariant(), QStringLiteral("-3"),
         QStringLiteral("类别"), QStringLiteral("表情😀与\u200B零宽")},
    };
    return books;
}

QString SheetBooks::make(TempData &data, const QList<QVariantList> &books)
{
    const QString location = data.emptyDatabase();
    auto db = vantrel::SampleBooks::createDatabase(location);
    vantrel::BookWriter writer(*db);
    for (const QVariantList &b : books)
        writer.insert(b);
    // Committed before the location goes back, since the reader may be another process. The writer
    // refers to the connection, so it is declared after it and destroyed first.
    writer.commit();
    return location;
}

QStringList SheetBooks::stored(const QString &location)
{
    auto db = vantrel::Database::open(location, vantrel::Database::OpenMode::ReadOnly);
    QStringList rows;
    vantrel::BookPages::forEach(
        *db, [&](const QVariantList &values) {
            QStringList cells;
            for (const QVariant &v : values) {
                // The tag keeps lookalikes apart: a null gives NULL but the text NULL gives
                // text:NULL, and a stored double 45.5 gives real:45.5 where the text 45.50 gives
                // text:45.50.
                switch (v.typeId()) {
                case QMetaType::UnknownType: cells << QStringLiteral("NULL"); break;
                case QMetaType::LongLong: cells << QStringLiteral("int:") + QString::number(v.toLongLong()); break;
                // The shortest digits that read back as the same double, so 0.1 prints as 0.1 and
                // two different doubles do not print alike.
                case QMetaType::Double: cells << QStringLiteral("real:") + QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest); break;
                default: cells << QStringLiteral("text:") + v.toString(); break;
                }
            }
            rows << cells.join(QStringLiteral(" | "));
            return true;
        },
        vantrel::BookPages::Decimals::AsStored);
    return rows;
}

int SheetBooks::run(const QString &tool, const QStringList &arguments, QString *out, QString *err)
{
    QProcess process;
    process.start(tool, arguments);
    // Also false when the tool could not be started at all. The second wait lets the killed
    // process end before its QProcess is destroyed, and since qFail records the failure without
    // leaving the caller, -1 is returned as well.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        QTest::qFail("the tool did not finish", __FILE__, __LINE__);
        return -1;
    }
    if (out)
        *out = QString::fromUtf8(process.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(process.readAllStandardError());
    // An exit code means something only after a normal exit, so a crash becomes -1 and cannot pass
    // for a tool's own 0 or 1.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
