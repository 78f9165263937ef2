#pragma once
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace vantrel {

// One worksheet written through libxlsxwriter, a row at a time in constant memory: a bold
// header row that stays in view (frozen), then rows whose numbers are number cells and whose
// texts are text cells (never formulas, whatever they start with). Throws Error(SheetWriteFailed)
// naming `name`; the file at `path` is complete only after close().
class XlsxWriter {
public:
    // The most rows and the longest text a worksheet cell holds.
    static constexpr qint64 maxRows = 1048576;
    static constexpr qsizetype maxCellCharacters = 32767;

    // widths: each column's width in characters (a CJK character counts two).
    XlsxWriter(const QString &path, const QString &name, const QStringList &header, const std::vector<double> &widths);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter &) = delete;
    XlsxWriter &operator=(const XlsxWriter &) = delete;

    // A null value leaves its cell empty; qint64 and double are numbers; anything else text.
    void writeRow(const QVariantList &cells);
    void close();

    // The width a text takes in a column, as Excel counts it: a wide character counts two.
    static double widthOf(const QString &text);

private:
    void check(int error) const;

    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    QString m_name;
    QByteArray m_tmpdir;
    unsigned m_row = 0;
};

} // namespace vantrel
