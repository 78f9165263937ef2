#pragma once
#include <QByteArray>
#include <QString>

namespace vantrel {

// The text encodings a book list's CSV file may have: UTF-8 with a byte-order mark (what WPS
// writes, and what Excel needs to open UTF-8 right), UTF-8 without one (LibreOffice), and
// GB18030, the superset of the GBK that Excel in China writes.
class SheetEncoding {
public:
    enum Kind { Utf8Bom,
                Utf8,
                Gb18030 };

    // The name an --encoding option takes: utf-8 (utf8), gb18030; gbk and gb2312 read and
    // write as gb18030, which contains them. Throws Error(SheetUnknownEncoding).
    static Kind fromName(const QString &name);
    // How a message names it.
    static QString describe(Kind kind);

    static QByteArray byteOrderMark() { return QByteArrayLiteral("\xEF\xBB\xBF"); }
};

} // namespace vantrel
