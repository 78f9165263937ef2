#pragma once
#include "data/BookHistory.h"
#include "data/BookKeys.h"
#include "data/BookSearch.h"
#include "data/ChangeWatch.h"
#include "data/Database.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vantrel {

// The book table's rows reached by key over one connection: the statements the record set
// needs, prepared once. The key (SQLite's rowid, the server's identity column) stays inside
// this class and the engine's dialect.
class BookTable {
public:
    // Opens the file for reading and writing and checks the table and its nine columns.
    // On a server, the columns are checked at once and the rest of the table's facts (its
    // counter, history and notices, which book list it is) are asked when first needed: after
    // the first book is shown, and always before anything is written.
    BookTable(const QString &path, const QString &table, int busyTimeoutMs);
    BookTable(const BookTable &) = delete; // the connection's deferred question points here
    BookTable &operator=(const BookTable &) = delete;
    ~BookTable();

    Database &database() { return *m_db; }
    BookHistory &history();
    // Which book table this is (SqlDialect::tableIdentity): a connection made again compares
    // it to tell whether it reached the same book list. Empty when it was never asked and the
    // connection is gone: then nothing says it is the same one.
    const QString &identity();
    // Asks the table's facts now unless known: one round trip on a server.
    void learnFacts();
    const QString &table() const { return m_table; }

    // The table's keys, for the record set's Keyset.
    BookKeys &keys() { return m_keys; }
    // The find box's search over this connection, its statements kept from one find to the next.
    BookSearch &search();

    // The row's nine values as stored; false when no row has that key (any more).
    bool read(std::int64_t key, QVariantList &values);
    // The same for a key past the last key the record set has read (`lastRead`), with what
    // places it (Keyset::placeBeyond), in one statement. None when it cannot be read so (the
    // table's row counter is not kept, or not to be trusted now): then read and place it in a
    // read transaction.
    std::optional<bool> readPlaced(std::int64_t key, std::int64_t lastRead, QVariantList &values,
                                   BookKeys::Placing &placing);
    bool exists(std::int64_t key) { return m_keys.exists(key); }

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
    // A book with all nine values; returns its new key.
    std::int64_t insert(const QVariantList &values);
    bool remove(std::int64_t key);

    // True when the table gives every new row a key no row ever had (the tools make it so,
    // with AUTOINCREMENT; a server always does): a key then names one book for good. A file made elsewhere may hand a
    // deleted last book's key to the next new one; there a save also asks changedColumn.
    bool keysNeverReused();
    // -1 when the row holds every value as read, else the first column that differs (the row
    // gone counts as column 0).
    int changedColumn(std::int64_t key, const QVariantList &asRead);

    // How long one statement of the record set may take on a server: the design's command time-out.
    static constexpr int statementLimitMs = 30000;

    // Starts watching for other connections' commits on this connection.
    std::unique_ptr<ChangeWatch> watchChanges();

private:
    struct Opened;
    BookTable(Opened opened, const QString &table);
    static Opened open(const QString &path, const QString &table, int busyTimeoutMs);
    static void factsOf(Database &db, const QString &table, Opened &into);
    QString key() const;
    void preparePlaced();

    std::unique_ptr<Database> m_db;
    std::optional<BookHistory> m_history; // with the facts
    QString m_table;
    BookKeys m_keys;
    Statement m_read;
    std::optional<Statement> m_readPlaced; // where the counter is kept
    bool m_placedPrepared = false;
    Statement m_insert;
    Statement m_remove;
    std::vector<std::optional<Statement>> m_write; // by column, prepared when first used
    std::map<unsigned, Statement> m_writeRow;      // by the set of edited columns, prepared when first used
    std::optional<bool> m_keysNeverReused;         // asked when first needed
    QString m_identity;
    std::optional<bool> m_notifies;
    bool m_factsKnown = false;
    std::optional<BookSearch> m_search; // made when first asked; gone before the connection
};

} // namespace vantrel
