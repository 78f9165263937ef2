#pragma once
#include "data/ChangeWatch.h"
#include "data/Database.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace vantrel {

// The book table's rows reached by key over one connection: the statements the record set
// needs, prepared once. The key (SQLite's rowid, the server's identity column) stays inside
// this class and the engine's dialect.
class BookTable {
public:
    // Opens the file for reading and writing and checks the table and its nine columns.
    BookTable(const QString &path, const QString &table, int busyTimeoutMs);

    Database &database() { return *m_db; }
    // Which book table this is, as read when it was opened (SqlDialect::tableIdentity): a
    // connection made again compares it to tell whether it reached the same book list.
    const QString &identity() const { return m_identity; }
    const QString &table() const { return m_table; }

    // Keys in order from a key on, each way, at most `limit`; appended to `out`.
    std::size_t keysAfter(std::int64_t after, std::size_t limit, std::vector<std::int64_t> &out);
    std::size_t keysBefore(std::int64_t before, std::size_t limit, std::vector<std::int64_t> &out); // descending
    // The row count and the last `limit` keys (descending) as one snapshot holds them.
    std::int64_t lastKeys(std::size_t limit, std::vector<std::int64_t> &out);
    // Rows with a key strictly between two keys: walks that stretch only.
    std::int64_t countBetween(std::int64_t low, std::int64_t high);
    // Rows with a key below `key`: one walk of the smallest index, for a key far from both ends.
    std::int64_t countBelow(std::int64_t key);

    // The row's nine values as stored; false when no row has that key (any more).
    bool read(std::int64_t key, QVariantList &values);
    bool exists(std::int64_t key);

    // Sets one column when it still holds `expected` and the row still has the book number
    // `bookNumber` (SQLite gives a deleted last row's key to the next new row, so the key alone
    // does not name the book); false when not (or the row is gone). A value the column refuses
    // throws ValueRefused naming the column and `text`.
    bool writeField(std::int64_t key, int column, const QVariant &value, const QVariant &expected,
                    const QVariant &bookNumber, const QString &text);
    // Whether writeRow can save a stored row's edits now: on a server with no transaction open.
    bool writesAtOnce() const;
    // The edits in one statement that commits by itself, guarded as writeField is (each edited
    // column and the book number as read); `stored` gets the row as stored. False when nothing
    // was written because the guard or the table refused (or a column came twice): the
    // statement-by-statement way then tells which. A broken line throws as PgDatabase::stepAlone says.
    bool writeRow(std::int64_t key, const std::vector<std::pair<int, QVariant>> &values, const QVariantList &asRead,
                  QVariantList &stored);
    std::int64_t insertEmpty();
    bool remove(std::int64_t key);

    // True when the table gives every new row a key no row ever had (the tools make it so,
    // with AUTOINCREMENT; a server always does): a key then names one book for good. A file made elsewhere may hand a
    // deleted last book's key to the next new one; there a save also asks changedColumn.
    bool keysNeverReused() const { return m_keysNeverReused; }
    // -1 when the row holds every value as read, else the first column that differs (the row
    // gone counts as column 0).
    int changedColumn(std::int64_t key, const QVariantList &asRead);

    // How long one statement of the record set may take on a server: the design's command time-out.
    static constexpr int statementLimitMs = 30000;

    // Starts watching for other connections' commits on this connection.
    std::unique_ptr<ChangeWatch> watchChanges();

private:
    QString key() const;

    std::unique_ptr<Database> m_db;
    QString m_table;
    Statement m_keysAfter;
    Statement m_keysBefore;
    Statement m_countBetween;
    Statement m_countBelow;
    Statement m_read;
    Statement m_exists;
    Statement m_insert;
    Statement m_remove;
    std::vector<Statement> m_write;
    std::map<unsigned, Statement> m_writeRow; // by the set of edited columns, prepared when first used
    bool m_keysNeverReused = false;
    QString m_identity;
};

} // namespace vantrel
