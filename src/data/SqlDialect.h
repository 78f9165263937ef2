#pragma once
#include <QString>
#include <QStringList>

namespace vantrel {

enum class Engine { Sqlite, Postgres };

// Where the two engines' SQL differs, side by side. Everything else is written once, with
// ?N parameters, and runs on both.
struct SqlDialect {
    Engine engine;
    QString key;           // the book table's row key, ascending in insertion order, never reused
    QString keyToCount;    // the key as a count's condition names it, so the cheapest index is walked
    QString same;          // null-safe equality between a column and a parameter
    QString hasTable;      // ?1 table name; yields a row when it is a table
    QString columnsOf;     // ?1 table name; the user's columns in order, the key not among them
    QString countersKept;  // ?1 table, ?2 ?3 trigger names; yields how many of the two exist
    QString holdsText;     // %1 a column, ?3 a text: the column holds the text, ASCII in either case
    QString holdsExactly;  // the same test without folding, for a text folding cannot change

    // Whether holdsText's folding can change what matches this text; else holdsExactly
    // answers the same without lower() on every row.
    bool foldingMatters(const QString &text) const;

    QString indexLeadsWith;  // ?1 table, ?2 column; yields a row when an index starts with the column
    QString keysNeverReused; // ?1 table; yields a row when a deleted row's key is never handed out again
    // ?1 table name; one text that differs between two book tables that are not the same one
    // (another cluster, database or table), and stays across a failover to a physical standby.
    // Empty for a file: a file's identity is what stands at its path.
    QString tableIdentity;

    // The book table as this engine makes it; BookSchema::create runs the parts from `table` on.
    // A part the engine does without is empty.
    struct Schema {
        QString newDatabase;     // once, on a database just made, before the schema (not in a transaction)
        QString table;           // the table with its key and rules, and the index on 图书号
        QString counter;         // the row counter and the triggers that keep it
        QString changeNotice;    // what tells listening connections of a change (others poll)
        QString searchIndex;     // the find box's index and its triggers (a server scans instead)
        QString searchIndexKept; // ?1 table, ?2 ?3 ?4 the index's triggers: yields how many exist
        bool counterAfterBulkLoad = false; // a bulk load adds its rows first and the counter after
    };
    Schema schema;

    // The history of changes (图书修改记录) as this engine keeps it; its indexes are the same on both.
    struct History {
        QString table;
        QString triggers;      // what writes a line for every insert, change and delete
        QString dropTriggers;
        // Around a bulk load of the program's own, which records one line for itself. A file drops
        // its triggers (its writer holds the only write lock anyway); a server keeps its trigger
        // and tells it, for this transaction only, to pass the rows over: dropping it would lock
        // every other clerk out of the table until the commit.
        QString suspend;
        QString resume;
        QString triggersKept;  // ?1 the book table; yields true when every trigger is there
        bool signedByProgram = false; // each line signed with the user's name by the program
        QString defaultUser;          // the 用户 of a line nobody signed
        bool keepsText = false;       // values kept as their text, not with their type
    };
    History history;
    QString overridingKey;   // after the column list of an INSERT that gives the key itself
    QStringList reserveKeys; // ?1 a key, ?2 the table: no key up to ?1 is handed out again, run in order
    static const SqlDialect &of(Engine engine);
};

} // namespace vantrel
