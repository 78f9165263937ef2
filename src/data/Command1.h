#pragma once
#include "data/BookKeys.h"
#include "data/Database.h"
#include "data/Keyset.h"
#include "data/PagedRead.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

namespace vantrel {

class Connection1;

// The report environment's command: a table command naming the book table. It yields every
// row with all the table's columns, in the table's order, as the record set rsCommand1.
// Rows are streamed or fetched a page at a time; the table is never held in memory.
class Command1 {
public:
    static constexpr const char *designCommandText = "`图书记录表`";

    explicit Command1(vantrel::Connection1 &connection);

    vantrel::Connection1 &Connection1() const { return m_connection; }
    QString commandText() const { return QString::fromUtf8(designCommandText); }
    QString tableName() const; // the command text without its back-quotes

    // Runs the command on the open connection: checks the table and the fields a consumer
    // binds (empty: all), reads the field list and counts the rows. Throws the catalogue error.
    void execute(const QStringList &boundFields = {});
    // Lets go of what it prepared on the connection: called before the connection closes,
    // since a statement dropped after its connection would reach a connection that is gone.
    void close();

    // rsCommand1's fields: every column of the table, in the table's order.
    const QStringList &fields() const { return m_fields; }
    qint64 recordCount() const { return m_count; }

    // A forward-only pass over rsCommand1, reading only the named fields (empty: all).
    class Rows {
    public:
        bool next() { return m_statement.step(); }
        int fieldCount() const { return m_statement.columnCount(); }
        QVariant value(int field) const { return m_statement.value(field); }
        QString text(int field) const; // the value as the report prints it; NULL prints nothing

    private:
        friend class Command1;
        explicit Rows(Statement statement) : m_statement(std::move(statement)) { }
        Statement m_statement;
    };
    Rows rsCommand1(const QStringList &fields = {});

    // The rows at zero-based positions [position, position + count) of rsCommand1, as text of
    // the named fields. Finds the first row from the nearest position seen before, so paging on,
    // back, to the last page or straight to page 1 costs about one page's read.
    QList<QStringList> fetch(qint64 position, int count, const QStringList &fields);

    // rsCommand1 in key order from a zero-based position on, read a page at a time through a
    // PagedRead: between pages no snapshot is held, and a book that stays in the list all the
    // while is taken exactly once. What is taken is held only until the next page is read.
    class Pass {
    public:
        // The next `count` rows (fewer at the end of the list), as text of the pass's fields.
        QList<QStringList> take(int count);
        qint64 taken() const { return m_taken; }
        // True when the list held no row after the last one taken, as the latest page read it.
        bool atEnd();

    private:
        friend class Command1;
        Pass(Command1 &command, PagedRead &run, qint64 from, const QStringList &fields);
        void readPage();

        Command1 &m_command;
        PagedRead &m_run;
        qint64 m_from;
        QStringList m_fields;
        std::optional<Statement> m_first, m_following;
        std::optional<qint64> m_after; // the key of the last row read
        QList<QStringList> m_rows;     // read and not yet taken, from m_next on
        qsizetype m_next = 0;
        qint64 m_taken = 0;
        bool m_exhausted = false;
    };
    Pass pass(PagedRead &run, qint64 from, const QStringList &fields);

private:
    Database &db() const;
    QString selectList(const QStringList &fields) const;

    vantrel::Connection1 &m_connection;
    bool m_executed = false;
    QStringList m_fields;
    qint64 m_count = 0;
    // Positions to keys, as the navigator maps them, learnt while fetching.
    std::unique_ptr<BookKeys> m_keys;
    std::unique_ptr<Keyset> m_positions;
    std::optional<Statement> m_fetch;
    QStringList m_fetchFields;
};

} // namespace vantrel
