#pragma once
#include "core/Error.h"

#include <QString>
#include <optional>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

namespace vantrel {

class Database;
class Error;

// The book table: its name and nine columns, in the order the entry window shows them.
class BookSchema {
public:
    static QString table() { return QStringLiteral("图书记录表"); }
    static const QStringList &columns();
    static bool isNumeric(const QString &column);
    // The most characters (as the user sees them) the entry window's box for a column takes,
    // 0 for none: what a book coming in from outside the windows is held to as well.
    static int entryLimit(const QString &column);
    // A text's length in those characters (grapheme clusters: an emoji is one).
    static int characters(const QString &text);
    // The one wording of a value the column does not take: ValueRefused naming the column,
    // the value as the user typed it and what the column takes.
    static Error refusal(int column, const QString &typed);
    // False for a value not every engine can hold as it is (a text holding NUL: a server's
    // text ends there, so a file and a server would differ); unstorable() is the error that
    // says so, naming the column and the character, and `book` which book where a tool writes many.
    static bool storable(const QVariant &value);
    static Error unstorable(int column, const QString &book = QString());
    // Throws TableMissing or ColumnMissing unless `db` holds the book table with its nine columns.
    static void requireTable(Database &db);
    // A stored value as the boxes and the report show it: 45 not 45.0, reals in their
    // shortest form, NULL as empty.
    static QString text(const QVariant &value);

    // Creates the table (its index, its row counter and its change history) in an empty database. Only the tools call this.
    // Counter::Later leaves out the row counter where the engine counts a bulk load better
    // afterwards (a server): addCounter makes it once the load is in, in the same transaction.
    enum class Counter { Now,
                         Later };
    static void create(Database &db, Counter counter = Counter::Now);
    static void addCounter(Database &db);
    // The find box's index on 图书名称, 作者 and 出版社 (create() makes it with the table), and
    // whether a file has it whole, with the triggers that keep it.
    static void createSearchIndex(Database &db);
    static bool hasSearchIndex(Database &db);

    // The number of rows, read from the counter the table's triggers keep when the file has
    // them (a million rows are not walked to count them), else counted.
    static qint64 rowCount(Database &db);
    // The same inside a write transaction, where no other writer may add or delete a row from
    // here to its end: on a server the counter is read under its lock (or the table locked
    // against writers), since a transaction there sees other commits from statement to statement.
    static qint64 rowCountHeld(Database &db);
    // Whether rowCount() may read the counter: its table and both triggers are there.
    static bool counterKept(Database &db);
    // The same answer learnt elsewhere (BookTable asks it with the rest at open).
    // counterKept's answer when the connection has it already.
    static std::optional<bool> counterKeptKnown(const Database &db);
    static void noteCounterKept(Database &db, bool kept);
    // The counter's two triggers and its table, as countersKept names them ?2 ?3 ?4.
    static QStringList counterParts();
};

} // namespace vantrel
