#pragma once
#include <QString>

namespace vantrel {

// Moves a book list to a new place: every book of the book table at `from` (a file or a
// server) into a new book table at `to` (a new file, or a server's database without one),
// in the source's order under their keys, with the change history, all or nothing. The copy is committed only when the target's count,
// the source's count and the rows written agree. Throws Error; a failure leaves no target.
class BookCopy {
public:
    static qint64 copy(const QString &from, const QString &to);
};

} // namespace vantrel
