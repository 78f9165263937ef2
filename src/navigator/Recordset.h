#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace vantrel {

class RecordNavigatorPrivate;

// The navigator's record set: every row of the book table in its natural order, with
// zero-based positions and opaque bookmarks. Each operation that leaves or changes the
// current record raises the before-change notice first; each that makes a record current
// raises the current-record notice. Failures throw Error.
class Recordset {
public:
    void addNew();
    void deleteRecord();
    void moveFirst();
    void movePrevious();
    void moveNext();
    void moveLast();

    std::int32_t absolutePosition() const; // -1 when no record is current
    QByteArray bookmark() const;           // of the current record
    void goToBookmark(const QByteArray &bookmark);
    QByteArray lastModified() const; // the record last added or changed through this set
    bool isNew() const;              // a pending new record is current
    bool hasCurrent() const;

    // The current record's value for a column, as its bound box shows it.
    QString fieldText(const QString &column) const;

    // Made by its navigator, whose logic it goes through.
    explicit Recordset(RecordNavigatorPrivate &navigator) : d(navigator) { }

private:
    RecordNavigatorPrivate &d;
};

} // namespace vantrel
