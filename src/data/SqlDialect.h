#pragma once
#include <QString>

namespace vantrel {

enum class Engine { Sqlite,
                    Postgres };

// Where the two engines' SQL differs, side by side. Everything else is written once, with
// ?N parameters, and runs on both.
struct SqlDialect {
    Engine engine;
    QString key;          // the book table's row key, ascending in insertion order, never reused
    QString keyToCount;   // the key as a count's condition names it, so the cheapest index is walked
    QString same;         // null-safe equality between a column and a parameter
    QString hasTable;     // ?1 table name; yields a row when it is a table
    QString columnsOf;    // ?1 table name; the user's columns in order, the key not among them
    QString countersKept; // ?1 table, ?2 ?3 trigger names, ?4 the counter's table; how many of the two exist beside it
    QString holdsText;    // %1 a column, ?3 a text: the column holds the text, ASCII in either case
    QString holdsExactly; // the same test without folding, for a text folding cannot change
    // A number column's value comes as the exact decimal the engine stores (a server's numeric:
    // 45.50 stays 45.50), not as a binary number to be shown in its shortest form.
    bool exactDecimals = false;
    // Reads of the keys at either end bring that end's book and the row count along, in one
    // statement (BookKeys): worth it where every statement is a round trip.
    bool keysBringRows = false;

    // Whether holdsText's folding can change what matches this text; else holdsExactly
    // answers the same without lower() on every row.
    bool foldingMatters(const QString &text) const;

    QString indexLeadsWith;  // ?1 table, ?2 column; yields a row when an index starts with the column
    QString keysNeverReused; // ?1 table; yields a row when a deleted row's key is never handed out again
    // ?1 table name; one text that differs between two book tables that are not the same one
    // (another cluster, database or table), and stays across a failover to a physical standby.
    // Empty for a file: a file's identity is what stands at its path.
    QString tableIdentity;
    // What opening the book table asks, in one statement (every question is a round trip on a
    // server): %1 the table's columns and %2 the table, as quoted names; ?1 the book table,
    // ?2 ?3 the counter's triggers, ?4 the counter's table, ?5 the history's table. It fails
    // on a server unless the table has those columns. One row: a count of nothing; the
    // columns as columnsOf lists them, a line each (null where the statement checked them);
    // the counter's triggers
    // as countersKept counts them; whether the history's table exists; its triggers as
    // triggersKept counts them; the identity (null where tableIdentity is empty or the
    // server does not let us read it); whether the table's trigger notifies listeners of its
    // changes (null where the engine has no such notices).
    QString bookTableFacts;
    // What opening checks at once where the facts wait until needed (a server): %1 and %2 as
    // there; it fails unless the table has those columns. Empty: the facts are asked at open.
    QString bookTableCheck;

    // The book table as this engine makes it; BookSchema::create runs the parts from `table` on.
    // A part the engine does without is empty.
    struct Schema {
        QString newDatabase;               // once, on a database just made, before the schema (not in a transaction)
        QString table;                     // the table with its key and rules, and the index on 图书号
        QString counter;                   // the row counter and the triggers that keep it
        QString changeNotice;              // what tells listening connections of a change (others poll)
        QString searchIndex;               // the find box's index and its triggers (a server scans instead)
        QString searchIndexKept;           // ?1 table, ?2 ?3 ?4 the index's triggers: yields how many exist
        bool counterAfterBulkLoad = false; // a bulk load adds its rows first and the counter after
    };
    Schema schema;

    // The change history 图书修改记录 as this engine keeps it (BookHistory runs these).
    struct History {
        QString table;    // the table and its indexes
        QString triggers; // what fills it, in each change's own transaction
        QString dropTriggers;
        QString triggersKept;      // ?1 the book table; yields how many of the triggers exist
        int triggerCount = 0;      // that many when whole
        QString passOver;          // inside a bulk load's transaction: its rows go unrecorded
        QString recordAgain;       // and from here on they are recorded again
        QString passOverKept;      // ?1 the book table; yields triggerCount when the triggers heed passOver
        QString bulkLine;          // ?1 the line, ?2 the user (used when signsUser)
        bool signsUser = false;    // the trigger names no user: Vantrel signs its own rows
        bool valuesAsText = false; // 原值 and 新值 hold text, else each value as stored
    };
    History history;
    // A row given its key from outside (a list moved keeps its keys): what stands between the
    // column list and VALUES; and what keeps a key up to ?1 from being handed out again (?2 the
    // table, ?3 the key column), never lowering it; reserveKeysFirst when reserveKeys found
    // nothing to raise.
    QString insertWithKey;
    QString reserveKeys;
    QString reserveKeysFirst;
    // Inside a write transaction: other connections may still read the table but not write it
    // until the commit (a file's write transaction holds that lock already).
    QString lockAgainstWriters;
    // Inside a write transaction: the row counter's value, its row locked until the commit, so
    // no other writer's rows come or go meanwhile (empty where the write lock does that).
    QString counterHeld;

    static const SqlDialect &of(Engine engine);
};

} // namespace vantrel
