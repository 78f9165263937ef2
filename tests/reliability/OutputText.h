#pragma once
#include "ReportFixture.h"

#include "sheets/XlsxReader.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QString>

// What an output of the book list says, read back: a PDF's text (poppler), a CSV's, or an XLSX
// sheet's cells as CSV-like lines (a comma between fields), so one check reads them all.
namespace OutputText {

inline QString contents(const QString &file)
{
    if (file.endsWith(QLatin1String(".pdf")))
        return reportfixture::text(file);
    if (file.endsWith(QLatin1String(".xlsx"))) {
        QString text;
        vantrel::XlsxReader sheet(file);
        vantrel::SheetSource::Record record;
        while (sheet.next(record))
            text += record.fields.join(u',') + QStringLiteral(",\n");
        return text;
    }
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// How often each book's title is in the output: "测试图书N" for the list's own, "新书…" for added ones.
inline QHash<QString, int> titles(const QString &text)
{
    static const QRegularExpression title(QStringLiteral("(测试图书\\d+|新书\\w+)"));
    QHash<QString, int> seen;
    for (const auto &m : title.globalMatch(text))
        ++seen[m.captured(1)];
    return seen;
}

// What keeps the output from holding each of the first `books` test books exactly once and
// nothing else ("测试图书7 ×0", "新书c1 ×1", …, the first few); empty when it does.
inline QString notEveryBookOnce(const QString &text, int books)
{
    QHash<QString, int> seen = titles(text);
    QStringList wrong;
    for (int i = 1; i <= books; ++i) {
        const QString title = QStringLiteral("测试图书%1").arg(i);
        if (const int n = int(seen.take(title)); n != 1)
            wrong << QStringLiteral("%1 ×%2").arg(title).arg(n);
    }
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        wrong << QStringLiteral("%1 ×%2").arg(it.key()).arg(it.value());
    if (wrong.size() > 10)
        wrong = wrong.mid(0, 10) << QStringLiteral("… %1 in all").arg(wrong.size());
    return wrong.join(QStringLiteral(", "));
}

// Whether the output of that kind ("report", "labels", else a sheet: CSV or XLSX) prints the
// book (a number of two digits or more) at that price. The report's price is a word among others
// that may be the same digits; the labels' and the sheet's are the book's own.
inline bool priced(const QString &kind, const QString &text, const QString &number, const QString &price)
{
    if (kind != QLatin1String("report") && kind != QLatin1String("labels"))
        return text.contains(QStringLiteral("测试图书%1,c%1.jpg,作者%1,出版社%1,%2,").arg(number, price));
    const QString word = kind == QLatin1String("labels") ? QStringLiteral("¥%1").arg(price.toDouble(), 0, 'f', 2) : price;
    return text.split(QRegularExpression(QStringLiteral("\\s+"))).contains(word);
}

} // namespace OutputText
