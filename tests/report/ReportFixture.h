#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

class TempData;

// Shared helpers of the report tests: book tables whose never-printed columns hold values that
// can be looked for, and the words that poppler reads back from a PDF with their positions.
namespace reportfixture {

// The book table at path (default: the mapped one) with rows books: numbers "01".., titles "测试图书N", copies 700000+N,
// covers "c01.jpg".., summaries "简介内容N".
QString makeBooks(TempData &data, int rows, const QString &path = QString());

struct Word {
    double x; // points from the page's left edge
    double y; // points from the page's top edge
    QString text;
};
// The words of one page (1-based), by pdftotext -bbox.
QList<Word> words(const QString &pdf, int page);
QString text(const QString &pdf, int page = 0); // 0: every page
int pageCount(const QString &pdf);
QString run(const QString &program, const QStringList &args, int *exitCode = nullptr);

// Pages (first position, rows) as the report asks for them of a list of n books: from both
// ends, stepping back and forth, one row, and past the end.
QList<std::pair<qint64, int>> pageVisits(qint64 n);

// Twips from the paper's corner to PDF points.
inline double points(int twips) { return twips / 20.0; }

} // namespace reportfixture
