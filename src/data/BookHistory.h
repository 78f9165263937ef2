#pragma once
#include "data/Database.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>
#include <vector>

namespace vantrel {

// The book table's change history, 图书修改记录: kept by triggers in the database itself, so
// a change made by any program is recorded in the change's own transaction. One row per changed
// column (a delete: all nine), with the time in UTC, the user, 新增/修改/删除 and the book's key.
// On a server the trigger names the session's user; on a file it leaves the user empty, and
// Vantrel signs the rows its own transaction added (a trigger calls nothing an outside writer's
// sqlite3 lacks, so it can never fail their statement).
class BookHistory {
public:
    static QString table() { return QStringLiteral("图书修改记录"); }
    static QString added() { return QStringLiteral("新增"); }
    static QString changed() { return QStringLiteral("修改"); }
    static QString deletedOperation() { return QStringLiteral("删除"); }

    struct Entry {
        qint64 id = 0;
        QString time; // UTC, ISO 8601
        QString user;
        QString operation;
        qint64 key = 0;
        QString bookNumber;
        QString column; // empty for a line that is about no one column (a bulk load)
        QVariant oldValue;
        QVariant newValue;
    };
    struct DeletedBook {
        qint64 key = 0;
        QString time;
        QString user;
        QString bookNumber;
        QString title;
    };

    // The table, its indexes and the triggers, beside a book table (the tools only).
    static void create(Database &db);
    // Whether the database keeps history: the table and all its triggers.
    static bool isKept(Database &db);
    // A bulk load writes without the row triggers' lines and then records one line saying so;
    // the pause is seen by the load's own transaction only, and changes no schema.
    static void suspendTriggers(Database &db);
    static void resumeTriggers(Database &db, qint64 rowsLoaded, const QString &line = QString());
    // Gives a book database made before history existed its table and triggers, in one
    // transaction; false when it has them already.
    static bool upgrade(Database &db);

    // Copies every history line of `from` into `to` (inside the caller's transaction on `to`,
    // whose books kept their keys); returns the highest key the lines name.
    static qint64 copyAll(Database &from, Database &to);

    // The login name Vantrel signs a file's rows with.
    static QString userName();

    // Over one connection; everything below does nothing (or finds nothing) where the
    // database keeps no history.
    explicit BookHistory(Database &db);
    bool kept() const { return m_kept; }

    // Inside a write transaction: mark() before the change, sign() after it, for the rows of
    // that book. A new record stored as an insert and its fields' updates reads as one 新增;
    // `restoredFrom` names the deleted book a new one brings back.
    qint64 mark();
    void sign(qint64 mark, qint64 key, std::optional<qint64> restoredFrom = {});

    std::vector<Entry> of(qint64 key, int limit = 1000);     // newest first
    std::vector<DeletedBook> deletedBooks(int limit = 1000); // newest first; brought back ones left out
    // The nine values the book had when it was deleted (the latest deletion of that key);
    // empty when the history holds no deletion of it.
    QVariantList deletedValues(qint64 key);

private:
    Database &m_db;
    bool m_kept = false;
    std::optional<Statement> m_mark, m_sign, m_dropEmpty;
};

} // namespace vantrel
