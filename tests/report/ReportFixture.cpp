/*
 * Fills book tables with recognisable values and reads finished PDFs back through poppler's
 * command-line tools. The PDF helpers all go through run, which returns a tool's standard output
 * for them to parse or pass on.
 */
#include "ReportFixture.h"

#include "data/Database.h"
#include "TempData.h"

#include <QProcess>
#include <QRegularExpression>

namespace reportfixture {

QList<std::pair<qint64, int>> pageVisits(qint64 n)
{
    // Positions count from 0, so {n, 5} starts just past the last book and {n - 1, 43} runs over
    // the end. n must be at least 53, or n - 53 goes negative.
    return {{0, 43}, {n - 10, 10}, {200, 43}, {43, 43}, {86, 43}, {150, 43}, {n - 53, 43}, {199, 1}, {1, 5}, {n - 1, 1}, {n - 1, 43}, {n, 5}, {300, 43}, {257, 43}};
}

QString makeBooks(TempData &data, int rows, const QString &path)
{
    const QString file = data.makeBookDatabase(rows, path);
    auto db = vantrel::Database::open(file, vantrel::Database::OpenMode::ReadWrite);
    // arg() replaces both %1 marks with the key column, so the row with key 10 gets 700010 and
    // 简介内容10.
    db->exec(QStringLiteral("UPDATE \"图书记录表\" SET \"图书数量\" = 700000 + %1, \"内容简介\" = '简介内容' || %1")
                 .arg(db->sql().key));
    return file;
}

QString run(const QString &program, const QStringList &args, int *exitCode)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(120000);
    // A crashed tool gives -1, which no normal exit code equals.
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

QList<Word> words(const QString &pdf, int page)
{
    const QString xml = run(QStringLiteral("pdftotext"),
                            {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                             QString::number(page), pdf, QStringLiteral("-")});
    // Only the left and top edges and the text are captured; entities such as &amp; stay
    // undecoded.
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">([^<]*)</word>)re"));
    QList<Word> result;
    for (const auto &m : word.globalMatch(xml))
        result.append({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3)});
    return result;
}

QString text(const QString &pdf, int page)
{
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << pdf << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), args);
}

int pageCount(const QString &pdf)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    static const QRegularExpression pages(QStringLiteral(R"(Pages:\s+(\d+))"));
    const auto m = pages.match(info);
    // -1 means pdfinfo printed no page count, as for an unreadable file.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace reportfixture
