#pragma once
#include "data/BookTable.h"
#include "data/Keyset.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vantrel {

// The record set without widgets: every row of the book table in key order, one record
// current, a pending new record, saves of changed fields with lost-update detection.
// Failures throw Error; a failed operation leaves the set as it was.
class BookCursor {
public:
    BookCursor(const QString &path, const QString &table, int busyTimeoutMs);
    BookCursor(const BookCursor &) = delete; // its keyset reads through `this`
    BookCursor &operator=(const BookCursor &) = delete;

    bool hasCurrent() const { return m_state == State::Current; }
    bool isNew() const { return m_state == State::New; }
    std::int32_t position() const; // -1 unless a stored record is current
    // The 32-bit position of a zero-based index; throws PositionOutOfRange beyond 32 bits.
    static std::int32_t positionOf(std::size_t index);
    QByteArray bookmark() const;
    std::optional<std::int64_t> currentKey() const; // the stored record that is current, if any
    bool holds(std::int64_t key);                   // whether the key is one of this set's rows
    QByteArray lastModified() const;
    QString fieldText(int column) const;

    // Each returns true when a record became current (false: the set holds no rows).
    bool moveFirst();
    bool movePrevious();
    bool moveNext();
    bool moveLast();
    bool goToBookmark(const QByteArray &bookmark);

    void addNew();
    void deleteRecord();
    // Writes the edited columns (column, text) of the current or new record in one
    // transaction; an empty text stores NULL. With no edits nothing is written, but the
    // record still counts as the last changed one.
    void save(const std::vector<std::pair<int, QString>> &edits);
    // Stores the values as a new book that becomes current (the current one was deleted by
    // another clerk, say); when that fails the set stands as it stood.
    void saveAsNew(const std::vector<std::pair<int, QString>> &values);

    // Undo: whether a save of a stored record can be taken back, and taking it back as a new
    // save guarded by what that save stored (someone's change since gives 3197, the book gone
    // 3167). The record it was made on becomes current.
    bool canUndoSave() const { return m_lastSave.has_value(); }
    std::int64_t lastSaveKey() const { return m_lastSave ? m_lastSave->key : 0; }
    void undoLastSave();
    // The first half of it, for a save settled with the user: the record made current with the
    // saved columns as that save left them, and the edits that put the old values back.
    std::vector<std::pair<int, QString>> beginUndo();
    // A deleted book stored again from its history as a new record, which becomes current;
    // false when the history holds no such deletion.
    bool restoreDeleted(std::int64_t deletedKey);

    // True when another connection may have changed the current record since the last call;
    // cheap when nothing has. A descriptor to watch for that, or -1 when only polling tells.
    // The watch starts on first use: on a server it needs the table's facts, which are not
    // asked before the first book.
    bool othersChanged();
    int changeSocket() { return watch().socket(); }
    bool changesPolled() { return watch().polls(); }
    // Reads the current record again as the table holds it now; true when that changed what
    // it shows. A record deleted meanwhile leaves no record current, as a delete here would.
    bool rereadCurrent();
    // After reconnecting to what the path holds now: stands where `old` stood, on the same
    // key, keeping the values as `old` read them, so a save is guarded against what the user
    // saw (another book under that key refuses it) and a pending new record stays pending.
    // With `otherDatabase` (another file now stands at the path, or the server reached holds
    // another book list) the current record's values
    // were read elsewhere: its first save is refused as changed by another user (or deleted,
    // when the key is not here) however its guarded values compare, until rebase() takes
    // what this database holds.
    void takePlaceOf(const BookCursor &old, bool otherDatabase);
    bool readElsewhere() const { return m_readElsewhere; }

    // For settling a refused save: the current record's values as read (what its saves are
    // guarded against), the row as the table holds it now (false when it is gone), and taking
    // the stored values of some columns as read, so the next save is guarded against them.
    const QVariantList &valuesAsRead() const { return m_values; }
    bool readStored(QVariantList &now);
    void rebase(const std::vector<int> &columns, const QVariantList &now);

    Keyset &keyset() { return m_keys; }
    BookTable &table() { return m_table; }

    static QByteArray encodeKey(std::int64_t key);

private:
    enum class State { None,
                       Current,
                       Gap,
                       New };
    // Where the set stands, by key: the current record, or a gap. A gap is where a deleted
    // record was (`key` gone), or just after `key` (a pending new record dropped there).
    // For New, where the set stood before the add.
    struct Place {
        State state = State::None;
        std::int64_t key = 0;
        bool afterKey = false;
    };

    Place base() const { return m_state == State::New ? m_before : Place{m_state, m_key, m_afterKey}; }
    bool makeCurrent(std::optional<std::int64_t> key);
    std::optional<std::int64_t> endKey(bool last);    // the first or last key, the book alongside
    void show(std::int64_t key, QVariantList values); // the stored record read becomes current
    void dropPending();                               // a pending new record goes; a gap stays after where the set stood
    // A stored record's edits in one round trip where the table can; false: not written,
    // and the save goes statement by statement.
    bool saveAtOnce(const std::vector<std::pair<int, QVariant>> &values);
    void saveByStatements(const std::vector<std::pair<int, QString>> &edits);
    void settleInDoubt();

    BookTable m_table;
    Keyset m_keys;
    State m_state = State::None;
    std::int64_t m_key = 0;  // the current record (Current) or the gap's key (Gap)
    bool m_afterKey = false; // Gap: just after m_key
    Place m_before;          // while a new record is pending
    QVariantList m_values;
    std::optional<std::int64_t> m_lastModified;
    // A save of a stored record that the server may or may not have stored (SaveOutcomeUnknown):
    // its key and what it wrote, until the next save looks.
    struct InDoubt {
        std::int64_t key = 0;
        std::vector<std::pair<int, QVariant>> values;
    };
    std::optional<InDoubt> m_inDoubt;
    // The last save of a stored record: the columns it set, with the values before and as stored.
    struct LastSave {
        std::int64_t key = 0;
        std::vector<int> columns;
        QVariantList before;
        QVariantList after;
    };
    std::optional<LastSave> m_lastSave;
    void rememberSave(const std::vector<std::pair<int, QVariant>> &values, const QVariantList &before);
    ChangeWatch &watch();
    std::unique_ptr<ChangeWatch> m_watch;
    bool m_readElsewhere = false;
};

} // namespace vantrel
