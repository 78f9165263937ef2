/*
 * Defines the book table for the rest of the program: column order, entry limits, how values are
 * shown or refused, and how the table, its counter and its search index are made and checked. The
 * SQL that differs between engines comes from the connection's dialect, where an empty string
 * means the engine has no such step. The row counter and the search index are used only after
 * their triggers have been found; row counts otherwise fall back to counting the table.
 */
#include "data/BookSchema.h"
#include "data/BookHistory.h"
#include "data/Database.h"
#include "core/Error.h"

#include <QHash>
#include <QLocale>
#include <QTextBoundaryFinder>

namespace vantrel {

QString BookSchema::text(const QVariant &value)
{
    // Chosen by the stored type, not the column. The shortest form is the fewest digits that read
    // back as the same double, so 0.1 stays 0.1.
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString(); // NULL: empty
    }
}

// The order is a contract: refusal() and unstorable() take an index into this list, and BookPages
// selects and numbers its columns by it.
const QStringList &BookSchema::columns()
{
    static const QStringList names = {
        QStringLiteral("图书号"),
        QStringLiteral("图书名称"),
        QStringLiteral("图书封面"),
        QStringLiteral("作者"),
        QStringLiteral("出版社"),
        QStringLiteral("图书定价"),
        QStringLiteral("图书数量"),
        QStringLiteral("图书类别"),
        QStringLiteral("内容简介"),
    };
    return names;
}

bool BookSchema::isNumeric(const QString &column)
{
    return column == QStringLiteral("图书定价") || column == QStringLiteral("图书数量");
}

void BookSchema::requireTable(Database &db)
{
    // The table is asked for first, so that its absence is not reported as a missing column.
    // Additional columns are accepted, and the first one lacking in columns() order is the one
    // named.
    if (!db.hasTable(table()))
        throw db.missingTable(table());
    const QStringList present = db.columnsOf(table());
    for (const QString &c : columns())
        if (!present.contains(c))
            throw db.missingColumn(c, table());
}

int BookSchema::entryLimit(const QString &column)
{
    static const QHash<QString, int> limits = {
        {QStringLiteral("图书名称"), 30},
        {QStringLiteral("图书封面"), 20},
        {QStringLiteral("作者"), 8},
        {QStringLiteral("出版社"), 14},
        {QStringLiteral("图书类别"), 8},
    };
    // A length check must treat 0 separately, or any text in an unlisted column such as 内容简介 would
    // count as too long.
    return limits.value(column, 0);
}

int BookSchema::characters(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder starts at position 0 and returns each cluster's end, then -1: "ab" gives 1, 2,
    // -1, so 2, and an empty text gives 0.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

Error BookSchema::refusal(int column, const QString &typed)
{
    const QString &name = columns().at(column);
    const ErrorCatalog::Takes takes = name == QStringLiteral("图书定价")   ? ErrorCatalog::Takes::Number
                                      : name == QStringLiteral("图书数量") ? ErrorCatalog::Takes::WholeNumber
                                                                           : ErrorCatalog::Takes::Text;
    return Error(ErrorCatalog::ValueRefused,
                 {name, ErrorCatalog::shortened(typed), ErrorCatalog::takes(takes, name)});
}

bool BookSchema::storable(const QVariant &value)
{
    return value.typeId() != QMetaType::QString || !value.toString().contains(QChar(u'\0'));
}

Error BookSchema::unstorable(int column, const QString &book)
{
    return Error(ErrorCatalog::CharacterRefused, {columns().at(column), QStringLiteral("U+0000（空字符）"), book});
}

void BookSchema::create(Database &db, Counter counter)
{
    const SqlDialect::Schema &schema = db.sql().schema;
    db.exec(schema.table);
    // Later is only a request: where the dialect does not prefer counting after a bulk load, the
    // counter is made here anyway, before any row arrives. It comes after the table, which its
    // triggers stand on.
    if (counter == Counter::Now || !schema.counterAfterBulkLoad)
        addCounter(db);
    createSearchIndex(db);
    BookHistory::create(db);
}

void BookSchema::addCounter(Database &db)
{
    const SqlDialect::Schema &schema = db.sql().schema;
    db.exec(schema.counter);
    // Made along with the counter, so a create() that leaves the counter for later leaves this out
    // too.
    if (!schema.changeNotice.isEmpty())
        db.exec(schema.changeNotice);
}

void BookSchema::createSearchIndex(Database &db)
{
    if (!db.sql().schema.searchIndex.isEmpty())
        db.exec(db.sql().schema.searchIndex);
}

bool BookSchema::hasSearchIndex(Database &db)
{
    if (db.sql().schema.searchIndexKept.isEmpty())
        return false; // a server's search scans on the server

    // Trusted only while all three triggers keep it: without one it may miss or invent rows.
    Statement kept = db.prepare(db.sql().schema.searchIndexKept);
    kept.bind(1, table())
        .bind(2, QStringLiteral("图书记录表_检索_加"))
        .bind(3, QStringLiteral("图书记录表_检索_删"))
        .bind(4, QStringLiteral("图书记录表_检索_改"));
    kept.step();
    // Both parts are needed: two triggers out of three, or all three without the index table, give
    // false.
    return kept.int64(0) == 3 && db.hasTable(QStringLiteral("图书记录表_检索"));
}

QStringList BookSchema::counterParts()
{
    return {QStringLiteral("图书记录表_加行"), QStringLiteral("图书记录表_删行"), QStringLiteral("图书记录表_行数")};
}

bool BookSchema::counterKept(Database &db)
{
    // Trusted only while both triggers that keep it are there; asked once for the connection
    // (on a server every question is a round trip).
    return db.once(QStringLiteral("counter kept"), [&db] {
        Statement kept = db.prepare(db.sql().countersKept);
        const QStringList parts = counterParts();
        kept.bind(1, table()).bind(2, parts.at(0)).bind(3, parts.at(1)).bind(4, parts.at(2));
        kept.step();
        return kept.int64(0) == 2;
    });
}

std::optional<bool> BookSchema::counterKeptKnown(const Database &db)
{
    return db.answered(QStringLiteral("counter kept"));
}

void BookSchema::noteCounterKept(Database &db, bool kept)
{
    // Uses the same name as counterKept() and counterKeptKnown(); the three strings must stay
    // equal, or the noted answer would not be found.
    db.once(QStringLiteral("counter kept"), [kept] { return kept; });
}

qint64 BookSchema::rowCount(Database &db)
{
    if (counterKept(db)) {
        Statement counter = db.prepare(QStringLiteral(R"sql(SELECT "行数" FROM "图书记录表_行数")sql"));
        // A counter table with no row, a NULL or a negative number is not believed, and the rows
        // are counted instead.
        if (counter.step() && !counter.isNull(0) && counter.int64(0) >= 0)
            return counter.int64(0);
    }
    Statement count = db.prepare(QStringLiteral(R"sql(SELECT count(*) FROM "图书记录表")sql"));
    count.step();
    return count.int64(0);
}

qint64 BookSchema::rowCountHeld(Database &db)
{
    // Where the dialect has neither a locking read nor a table lock, the plain count is the
    // answer.
    if (db.sql().counterHeld.isEmpty() && db.sql().lockAgainstWriters.isEmpty())
        return rowCount(db);
    if (!db.sql().counterHeld.isEmpty() && counterKept(db)) {
        Statement counter = db.prepare(db.sql().counterHeld);
        if (counter.step() && !counter.isNull(0) && counter.int64(0) >= 0)
            return counter.int64(0);
    }
    // The lock must come before the count, otherwise another writer could commit a row between the
    // two and the number would be out of date at once. This is also the way taken when the counter
    // is absent or its value unusable.
    if (!db.sql().lockAgainstWriters.isEmpty())
        db.exec(db.sql().lockAgainstWriters);
    Statement count = db.prepare(QStringLiteral(R"sql(SELECT count(*) FROM "图书记录表")sql"));
    count.step();
    return count.int64(0);
}

} // namespace vantrel
