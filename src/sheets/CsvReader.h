#pragma once
#include "sheets/SheetEncoding.h"
#include "sheets/SheetSource.h"

#include <QFile>
#include <QStringDecoder>
#include <optional>

namespace vantrel {

// A CSV file as Excel, WPS, LibreOffice and RFC 4180 write it. The encoding is found in this
// order: a byte-order mark, strict UTF-8 throughout, else GB18030 (which reads GBK), unless
// given. The delimiter is the one of comma, semicolon and tab that splits the header into
// the most book columns. Lines end in CRLF, LF or CR; quoted fields keep theirs as written.
class CsvReader : public SheetSource {
public:
    // Throws Error: the file cannot be opened, or bytes do not decode in the given encoding.
    CsvReader(const QString &path, std::optional<SheetEncoding::Kind> encoding, const QStringList &knownColumns);

    bool next(Record &record) override;
    QString describe() const override;
    QString encoding() const override { return SheetEncoding::describe(m_encoding); }
    qint64 position() const override { return m_consumed; }
    qint64 size() const override { return m_size; }

    QChar delimiter() const { return m_delimiter; }

private:
    bool fill();
    bool strictUtf8(); // reads the file through once
    void findDelimiter(const QStringList &knownColumns);

    QString m_path;
    QFile m_file;
    qint64 m_size = 0;
    qint64 m_consumed = 0;
    SheetEncoding::Kind m_encoding;
    QStringDecoder m_decoder;
    QString m_text; // decoded and not yet parsed
    qsizetype m_at = 0;
    qint64 m_line = 1;
    bool m_lastWasCr = false;
    QChar m_delimiter = QLatin1Char(',');
};

} // namespace vantrel
