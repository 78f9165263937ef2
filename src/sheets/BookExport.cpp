#include "sheets/BookExport.h"
#include "sheets/CsvWriter.h"
#include "sheets/XlsxWriter.h"
#include "core/Error.h"
#include "data/AtomicFile.h"
#include "data/BookPages.h"
#include "data/BookSchema.h"
#include "data/Database.h"
#include "data/PagedRead.h"

#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <vector>

namespace vantrel {

namespace {

// Rows read before the widths are fixed: enough to fit the usual lengths, few enough to hold.
constexpr std::size_t widthSample = 1000;
constexpr double widestColumn = 60;
constexpr qint64 progressEvery = 2000;

// A cell as stored: a stored number stays a number for a sheet, its shortest text for CSV.
QString fieldText(const QVariant &value)
{
    return value.isNull() ? QString() : BookSchema::text(value);
}

// Empty text is no NULL: a null byte array would be written as one.
QByteArray nonNull(QByteArray bytes)
{
    return bytes.isNull() ? QByteArray("", 0) : bytes;
}

// What an XLSX cell gets: numbers as numbers (a server's exact decimal too), text as text.
QVariant cellValue(int column, const QVariant &value)
{
    if (value.isNull() || !BookSchema::isNumeric(BookSchema::columns().at(column)) || value.typeId() != QMetaType::QString)
        return value;
    bool ok = false;
    const double d = value.toString().toDouble(&ok);
    return ok ? QVariant(d) : value;
}

// Rows held back until the column widths are known, then written as they come.
class SheetRows {
public:
    SheetRows(const QString &path, const QString &name) : m_path(path),
                                                          m_name(name)
    {
        for (const QString &c : BookSchema::columns())
            m_widths.push_back(XlsxWriter::widthOf(c) + 2);
    }

    void add(const QVariantList &values)
    {
        QVariantList cells;
        cells.reserve(values.size());
        for (int c = 0; c < values.size(); ++c) {
            const QVariant cell = cellValue(c, values[c]);
            if (cell.typeId() == QMetaType::QString) {
                const QString text = cell.toString();
                if (text.size() > XlsxWriter::maxCellCharacters)
                    throw Error(ErrorCatalog::SheetCellTooLong,
                                {fieldText(values[0]), BookSchema::columns().at(c), QString::number(text.size()),
                                 QString::number(XlsxWriter::maxCellCharacters)});
            }
            cells << cell;
        }
        if (m_writer) {
            m_writer->writeRow(cells);
            return;
        }
        for (int c = 0; c < cells.size(); ++c)
            m_widths[std::size_t(c)] = std::max(m_widths[std::size_t(c)], XlsxWriter::widthOf(fieldText(cells[c])) + 1);
        m_held.push_back(std::move(cells));
        if (m_held.size() >= widthSample)
            start();
    }

    void close()
    {
        if (!m_writer)
            start();
        m_writer->close();
    }

private:
    void start()
    {
        for (double &w : m_widths)
            w = std::min(w, widestColumn);
        m_writer = std::make_unique<XlsxWriter>(m_path, m_name, BookSchema::columns(), m_widths);
        for (const QVariantList &row : m_held)
            m_writer->writeRow(row);
        m_held.clear();
    }

    QString m_path;
    QString m_name;
    std::vector<double> m_widths;
    std::vector<QVariantList> m_held;
    std::unique_ptr<XlsxWriter> m_writer;
};

} // namespace

BookExport::Format BookExport::formatOf(const QString &path)
{
    return path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ? Format::Xlsx : Format::Csv;
}

qint64 BookExport::write(const QString &database, const QString &output, const Options &options, const Progress &progress,
                         bool *changedWhileRead)
{
    // Writing the list over the very file it reads, or over its log, would destroy the book database.
    if (Database::wouldOverwrite(database, output))
        throw Error(ErrorCatalog::OutputIsDatabase, {QFileInfo(output).absoluteFilePath(), database});
    auto db = Database::open(database, Database::OpenMode::ReadOnly);
    BookSchema::requireTable(*db);
    PagedRead run(*db);
    qint64 total = 0;
    run.page([&] { total = BookSchema::rowCount(*db); });
    if (options.format == Format::Xlsx && total + 1 > XlsxWriter::maxRows)
        throw Error(ErrorCatalog::SheetTooManyRows, {QString::number(total), QString::number(XlsxWriter::maxRows - 1)});

    AtomicFile file(output, AtomicFile::Existing::Replace);
    const QString name = QFileInfo(output).absoluteFilePath();
    qint64 written = 0;
    bool cancelled = progress && !progress(0, total);
    auto step = [&] {
        ++written;
        if (progress && written % progressEvery == 0 && !progress(written, total))
            cancelled = true;
        return !cancelled;
    };
    if (options.format == Format::Csv) {
        CsvWriter csv(file.device(), options.encoding, name);
        csv.writeRecord(BookSchema::columns());
        std::vector<bool> numeric;
        for (const QString &c : BookSchema::columns())
            numeric.push_back(BookSchema::isNumeric(c));
        const bool exact = db->sql().exactDecimals;
        // Taken out in the page's short read, written after it.
        std::vector<QList<QByteArray>> page;
        if (!cancelled)
            BookPages::forEachRow(
                *db,
                [&](const Statement &row) {
                    QList<QByteArray> &fields = page.emplace_back(qsizetype(numeric.size()));
                    for (std::size_t c = 0; c < numeric.size(); ++c) {
                        const int column = int(c) + 1;
                        // A file's number in its shortest form (45, 0.1); a server's decimal and
                        // every text as stored, in UTF-8 straight from the engine when the file is.
                        if (numeric[c] && !exact)
                            fields[qsizetype(c)] = csv.encoded(fieldText(row.value(column)));
                        else if (csv.takesUtf8())
                            fields[qsizetype(c)] = row.isNull(column) ? QByteArray() : nonNull(row.utf8(column));
                        else
                            fields[qsizetype(c)] = csv.encoded(row.text(column));
                    }
                    return true;
                },
                &run,
                [&] {
                    for (const QList<QByteArray> &fields : page) {
                        csv.writeRecord(fields);
                        if (!step())
                            return false;
                    }
                    page.clear();
                    return true;
                });
        csv.flush();
    } else {
        SheetRows sheet(file.temporaryPath(), name);
        if (!cancelled)
            BookPages::forEach(
                *db, [&](const QVariantList &values) {
                    sheet.add(values);
                    return step();
                },
                BookPages::Decimals::AsStored, &run);
        if (!cancelled)
            sheet.close();
    }
    if (cancelled)
        throw Error(ErrorCatalog::SheetCancelled);
    if (progress)
        progress(written, total);
    run.finish();
    file.commit();
    if (changedWhileRead)
        *changedWhileRead = run.changed();
    return written;
}

} // namespace vantrel
