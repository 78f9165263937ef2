/*
 * Turns the rows of a source table into rows of the book table, in two phases. Every cell is first
 * converted in memory, with refusals and notes collected, and only then is the target opened, so
 * bad values are reported before anything is written. The rows then go either into a server's
 * database or into a new book file, each with its own commit sequence. checkTarget belongs before
 * the source is read, and write still handles a target that appears in the meantime. Errors on the
 * way are rewrapped so that the message names the row where it is known.
 */
#include "BookImporter.h"
#include "data/BookSchema.h"
#include "data/BookWriter.h"
#include "data/NewBookFile.h"
#include "data/Database.h"
#include "data/SqliteDatabase.h"
#include "core/ErrorCatalog.h"
#include "core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QVariant>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel {

namespace {

// Among the numeric columns, only the one with this name may hold fractions; convert treats the
// others as counts. If the name stopped matching the schema's, a price of 12.5 would be refused as
// not whole.
const QString priceColumn = QStringLiteral("图书定价");
const QString numberColumn = QStringLiteral("图书号");

QString shown(const SourceTable::Value &v)
{
    QString t;
    switch (v.kind) {
    case SourceTable::Value::Null: return QStringLiteral("空值");
    case SourceTable::Value::Integer: t = QString::number(v.integer); break;
    case SourceTable::Value::Real: t = QString::number(v.real, 'g', 17); break;
    default: t = v.text; break;
    }
    // Cut before line breaks are escaped, so an escape is never split in half. The result may
    // therefore be a little longer than 40 characters.
    if (t.size() > 40)
        t = t.left(40) + QStringLiteral("…");
    t.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QStringLiteral("“%1”").arg(t);
}

// A number as the text of a price or count may hold it: optional sign, digits, optional
// decimals; spaces around it are allowed.
QVariant parseNumber(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)\\s*$"));
    if (!pattern.match(text).hasMatch())
        return {};
    const QString compact = text.trimmed();
    const bool hasFraction = compact.contains(QLatin1Char('.'));
    // Whole numbers are tried as 64-bit integers first, since a double would round
    // 9007199254740993. One too large for 64 bits falls through to the double below.
    if (!hasFraction) {
        bool ok = false;
        const qint64 i = compact.toLongLong(&ok);
        if (ok)
            return QVariant(i);
    }
    bool ok = false;
    const double d = compact.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return {};
    return QVariant(d);
}

// A whole number stays an integer; anything else a count cannot hold is refused.
QVariant asCount(const QVariant &number)
{
    // Integers pass at any size. A double must be whole and below 9.0e15, which lies under 2^53
    // (about 9.007e15), where doubles still hold every integer exactly: 3.0 becomes 3, while 2.5
    // and 1e16 are refused.
    if (number.typeId() == QMetaType::LongLong)
        return number;
    const double d = number.toDouble();
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
        return QVariant(qint64(d));
    return {};
}

// The value to store for one cell, or an empty QVariant with why set when the column refuses it.
QVariant convert(const QString &column, const SourceTable::Value &v, QString *why)
{
    using V = SourceTable::Value;
    // An empty QVariant with why untouched means NULL, so callers must test why and not the value.
    // Reals become text with 15 digits, which gives 0.1 and not the longer form used in messages.
    if (!BookSchema::isNumeric(column)) {
        switch (v.kind) {
        case V::Null: return QVariant();
        case V::Text:
        case V::Decimal:
        case V::DateTime: return QVariant(v.text);
        case V::Integer: return QVariant(QString::number(v.integer));
        case V::Real: return QVariant(QString::number(v.real, 'g', 15));
        case V::Unsupported: break;
        }
        *why = QStringLiteral("不能存为文字");
        return {};
    }
    const bool count = column != priceColumn;
    QVariant number;
    switch (v.kind) {
    case V::Null: return QVariant(); // binds NULL
    case V::Integer: number = QVariant(v.integer); break;
    case V::Real:
        // An infinity or NaN leaves number invalid and is refused below.
        if (std::isfinite(v.real))
            number = QVariant(v.real);
        break;
    case V::Decimal:
    // An empty text does not parse, so in a numeric column it is refused and not quietly taken as
    // NULL.
    case V::Text: number = parseNumber(v.text); break;
    case V::DateTime:
    case V::Unsupported: break;
    }
    if (!number.isValid()) {
        *why = count ? QStringLiteral("不是整数") : QStringLiteral("不是数字");
        return {};
    }
    if (count) {
        number = asCount(number);
        if (!number.isValid())
            *why = QStringLiteral("不是整数");
    }
    return number;
}

// Names a row for messages, counting from 1. The book number is added only when it is a non-empty
// text cell; otherwise the row number has to do.
QString where(const SourceTable &source, const SourceTable::Row &row, int rowNumber)
{
    const int n = source.columnIndex(numberColumn);
    if (n >= 0 && row[std::size_t(n)].kind == SourceTable::Value::Text && !row[std::size_t(n)].text.isEmpty())
        return QStringLiteral("第 %1 行（图书号 %2）").arg(rowNumber).arg(row[std::size_t(n)].text);
    return QStringLiteral("第 %1 行").arg(rowNumber);
}

} // namespace

void BookImporter::removeLeftovers(const QString &target)
{
    // "<name>.importing-<pid>-XXXXXX" and its companions, from an import killed before it
    // could clean up: only those whose process is gone, never a running import's.
    const QFileInfo info(target);
    // For the target books.db, a leftover might be books.db.importing-4711-AbC123; what follows
    // the prefix is 4711-AbC123, and its first section gives the process id 4711.
    const QString prefix = info.fileName() + QStringLiteral(".importing-");
    const QStringList names = QDir(info.absolutePath()).entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString rest = name.mid(prefix.size());
        bool ok = false;
        const pid_t pid = pid_t(rest.section(QLatin1Char('-'), 0, 0).toLongLong(&ok));
        // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH proves it
        // gone; EPERM means it runs under another user, so its file stays. Ids of 0 or less are
        // skipped because kill would take them as process groups.
        if (!ok || pid <= 0 || (::kill(pid, 0) == 0 || errno != ESRCH))
            continue;
        ::unlink(QFile::encodeName(info.absolutePath() + QLatin1Char('/') + name).constData());
    }
}

// Leftovers go first, then come the tests that can refuse, and a folder is created last, so a
// refused target does not leave a new folder behind.
void BookImporter::checkTarget(const QString &target, bool createFolder)
{
    if (Database::isServer(target))
        return; // the server says whether the table is there, inside the import's transaction
    removeLeftovers(target);
    const QFileInfo info(target);
    // A log left from an earlier database would be taken as part of the new file.
    const QStringList companions = SqliteDatabase::companionsOf(info.absoluteFilePath());
    if (!companions.isEmpty())
        throw Error(ErrorCatalog::CompanionFiles, {info.absoluteFilePath(), companions.join(QStringLiteral("、"))});
    // exists() follows links and is false for a link that points nowhere, so links are tested
    // separately.
    if (info.exists() || info.isSymLink())
        throw Error(ErrorCatalog::ImportTargetExists, {info.absoluteFilePath()});
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        if (!createFolder)
            throw Error(ErrorCatalog::ImportFolderMissing, {folder});
        if (!QDir().mkpath(folder))
            throw Error(ErrorCatalog::ImportFolderNotMade, {folder});
    }
}

BookImporter::Result BookImporter::write(const SourceTable &source, const QString &target) const
{
    const QStringList &columns = BookSchema::columns();
    // from[c] is the source's position for book column c, so the source may have its columns in
    // another order. A missing column stops the import before any row is looked at.
    std::vector<int> from;
    for (const QString &c : columns) {
        const int i = source.columnIndex(c);
        if (i < 0)
            throw Error(ErrorCatalog::SourceColumnMissing,
                        {c, BookSchema::table(), source.columns.join(QStringLiteral("、"))});
        from.push_back(i);
    }

    Result result;
    // Refusals are gathered over all rows and not thrown at the first, so one run shows everything
    // that needs correcting.
    QStringList refused;
    std::vector<QVariantList> values;
    values.reserve(source.rows.size());
    for (std::size_t r = 0; r < source.rows.size(); ++r) {
        const SourceTable::Row &row = source.rows[r];
        const int rowNumber = int(r) + 1;
        QVariantList out;
        for (int c = 0; c < columns.size(); ++c) {
            const SourceTable::Value &v = row[std::size_t(from[std::size_t(c)])];
            QString why;
            QVariant value = convert(columns[c], v, &why);
            // why decides, not the value: an invalid value with an empty why is an ordinary NULL.
            // Being an else branch, the decoding note below is not added for a cell already listed
            // as refused.
            if (!why.isEmpty()) {
                refused << QStringLiteral("%1“%2”的值%3%4").arg(where(source, row, rowNumber), columns[c], shown(v), why);
                value = QVariant(); // NULL, when allowed at all
            } else if (v.kind == SourceTable::Value::Text && v.replaced > 0) {
                result.notes << QStringLiteral("%1“%2”：有 %3 处无法按 %4 解码，已存为 �（U+FFFD）：%5")
                                    .arg(where(source, row, rowNumber), columns[c])
                                    .arg(v.replaced)
                                    .arg(source.encoding.isEmpty() ? QStringLiteral("Unicode") : source.encoding)
                                    .arg(shown(v));
            }
            out.push_back(value);
        }
        values.push_back(std::move(out));
    }
    // Nothing has been opened yet, so stopping here leaves the target untouched.
    if (!refused.isEmpty() && !m_options.refusedAsNull)
        throw Error(ErrorCatalog::ImportValuesRefused,
                    {QString::number(refused.size()), refused.join(QStringLiteral("\n  "))});
    for (const QString &r : refused)
        result.notes << r + QStringLiteral("，已存为空值（NULL）");

    // One note for each extra column, not one for each row.
    for (int i = 0; i < source.columns.size(); ++i)
        if (!columns.contains(source.columns[i]))
            result.notes << QStringLiteral("原表的列“%1”不属于图书表，没有导入。").arg(source.columns[i]);

    if (Database::isServer(target)) {
        // On a server the table and its rows come in one transaction: nothing stays on failure.
        try {
            auto db = Database::open(target, Database::OpenMode::Create);
            // This Error is thrown inside the try block, so the caller receives it as
            // ImportWriteFailed with this text inside.
            if (db->hasTable(BookSchema::table()))
                throw Error(ErrorCatalog::BooksAlreadyThere, {target});
            BookWriter writer(*db, BookWriter::Table::Create);
            for (const QVariantList &row : values)
                writer.insert(row);
            writer.commit();
        } catch (const Error &e) {
            throw Error(ErrorCatalog::ImportWriteFailed, {e.text()});
        }
        result.rows = int(values.size());
        return result;
    }

    try {
        NewBookFile file(target);
        {
            // The inner block ends the writer's life before file.commit(), because the writer
            // works on the database that belongs to file.
            BookWriter writer(file.database());
            // A refused row is found when its batch goes in: named by its number then.
            writer.setRefusalNamer([&](qint64 rowNumber, const Error &refusal) {
                // Row numbers start at 1, as passed to insert below, hence the minus 1 for the
                // index: row 1 is source.rows[0].
                throw Error(ErrorCatalog::ImportRowNotStored,
                            {where(source, source.rows[std::size_t(rowNumber - 1)], int(rowNumber)), refusal.text()});
            });
            for (std::size_t r = 0; r < values.size(); ++r) {
                try {
                    writer.insert(values[r], qint64(r) + 1);
                } catch (const Error &e) {
                    // Only a refused character is surely the fault of the row just passed in.
                    // Other errors may come from an earlier row of the same batch, so naming row r
                    // for them could point to the wrong one.
                    if (e.number() != ErrorCatalog::CharacterRefused)
                        throw; // named already, or the file's, not the row's
                    throw Error(ErrorCatalog::ImportRowNotStored, {where(source, source.rows[r], int(r) + 1), e.text()});
                }
            }
            // The rows are committed first and the file after them; the other order would finish
            // the file without its last changes.
            writer.commit();
        }
        file.commit();
    } catch (const Error &e) {
        if (e.number() == ErrorCatalog::ImportRowNotStored)
            throw; // names its row already
        // The target was free when it was checked, so a file found there now was created during
        // the import; it gets its own message.
        if (e.number() == ErrorCatalog::FileExists)
            throw Error(ErrorCatalog::ImportTargetAppeared, {target});
        throw Error(ErrorCatalog::ImportWriteFailed, {e.text()});
    }
    // Counts the rows written, including those where a refused value was replaced by NULL.
    result.rows = int(values.size());
    return result;
}

} // namespace vantrel
