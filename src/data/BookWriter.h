#pragma once
#include "data/Database.h"

#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

namespace vantrel {

// The one way books are written by the tools that make a book database: a new file's set-up
// (WAL journal, the table with its index and counter), then rows of the nine values in the
// table's column order, all in one transaction. History records the load as one line.
// In a file the rows go in a few hundred at a time, one statement each: the search index
// writes out what it gathered at every statement, so one per row would cost it dearly. A row
// the table refuses is therefore found when its batch goes in, which may be a later insert()
// or commit(); the tag its caller gave it names it then (see setRefusalNamer).
class BookWriter {
public:
    // Sets up a newly created, empty database file (or a server's database) as a book database.
    static void createSchema(Database &db);

    enum class Table { Exists,
                       Create };
    // Begins the transaction and prepares the insert; with Table::Create the table is made
    // inside that same transaction, so a failure leaves the database (a server's) as it was.
    explicit BookWriter(Database &db, Table table = Table::Exists);
    // One book: a value per column of BookSchema::columns(); a null value stores NULL. Throws Error.
    // `tag` is the caller's name for the row (its line, its row number), given to the namer.
    void insert(const QVariantList &values, qint64 tag = 0);
    // A book under the key it had where it comes from (a list moved keeps its keys, so its
    // history still names its books).
    void insert(qint64 key, const QVariantList &values);
    // Called with the tag of a row the table refused and the engine's refusal; throws the error
    // that names the row as the caller knows it. Without one (or if it returns) the refusal
    // itself is thrown, naming the book by its number and place.
    using RefusalNamer = std::function<void(qint64 tag, const Error &refusal)>;
    void setRefusalNamer(RefusalNamer namer) { m_namer = std::move(namer); }
    // Inside the transaction: every book there goes (a restore), without a history line per
    // book; returns how many there were.
    qint64 removeAll();
    // The one history line the load records, instead of the count written.
    void setHistoryNote(const QString &line) { m_historyNote = line; }
    // No new book will get a key up to `key` (a deleted one's, named in the history).
    void reserveKeysThrough(qint64 key);
    qint64 written() const { return m_written; }
    // Commits once the table's own count agrees with the rows written here (throws
    // RowCountMismatch, and nothing is stored, when it does not).
    void commit();

private:
    struct Pending {
        std::optional<qint64> key;
        QVariantList values;
        qint64 ordinal;
        qint64 tag;
    };

    // What the table's refusal of a row says: the server, the book, the value.
    Error refusedRow(const QVariantList &values, qint64 ordinal) const;

    static Statement prepared(Database &db, Table table);
    void refuseUnstorable(const QVariantList &values) const;
    void add(std::optional<qint64> key, const QVariantList &values, qint64 tag);
    // Writes the rows held back: in one statement, or one by one to find a refused one.
    void flush();
    void insertOne(const Pending &row);
    Statement &batchStatement(bool keyed);

    Database &m_db;
    Database::Transaction m_transaction;
    Statement m_insert;
    std::optional<Statement> m_insertKeyed;
    qint64 m_before = 0;
    qint64 m_written = 0;
    bool m_counterLater = false;
    bool m_historyLater = false;
    qint64 m_reserved = 0;
    bool m_reservePending = false;
    QString m_historyNote;
    std::size_t m_batchRows = 1;
    std::optional<Statement> m_batch;
    std::optional<Statement> m_batchKeyed;
    std::vector<Pending> m_pending;
    RefusalNamer m_namer;
};

} // namespace vantrel
