#pragma once
#include <QString>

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
    // ?1 table name; one text that differs between two book tables that are not the same one
    // (another cluster, database or table), and stays across a failover to a physical standby.
    // Empty for a file: a file's identity is what stands at its path.
    QString tableIdentity;

    // Whether holdsText's folding can change what matches this text; else holdsExactly
    // answers the same without lower() on every row.
    bool foldingMatters(const QString &text) const;

    static const SqlDialect &of(Engine engine);
};

} // namespace vantrel
