#pragma once
#include "sheets/SheetSource.h"

#include <QXmlStreamReader>
#include <vector>

namespace vantrel {

// The first worksheet of an Excel workbook (XLSX), read with minizip and QXmlStreamReader
// while it is unpacked, so a large sheet is never held whole (its shared strings are). A
// number cell reads as the text Excel stores for it ("45.5"), a text cell as its text with
// OOXML's _xHHHH_ escapes undone; a row with no cells is no record.
class XlsxReader : public SheetSource {
public:
    // Throws Error(SheetUnreadable): not a zip, no workbook, no first sheet.
    explicit XlsxReader(const QString &path);
    ~XlsxReader() override;
    XlsxReader(const XlsxReader &) = delete;
    XlsxReader &operator=(const XlsxReader &) = delete;

    bool next(Record &record) override;
    QString describe() const override { return QStringLiteral("Excel 工作簿的第一个工作表"); }
    qint64 position() const override { return m_read; }
    qint64 size() const override { return m_sheetSize; }

    // "_x000D_" → CR; "_x005F_" escapes an underscore that would otherwise start one.
    static QString unescaped(const QString &text);

private:
    QByteArray entry(const QString &name, bool required);
    void openSheet(const QString &name);
    bool feed();
    [[noreturn]] void unreadable(const QString &why) const;
    static QString readText(QXmlStreamReader &xml); // a shared string: its <t> texts

    QString m_path;
    void *m_zip = nullptr; // unzFile
    std::vector<QString> m_shared;
    QXmlStreamReader m_xml;
    qint64 m_read = 0;
    qint64 m_sheetSize = 0;
    bool m_sheetOpen = false;
};

} // namespace vantrel
