#pragma once
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace vantrel {

class BookCursor;
class Error;

// A guarded save settled with the user: whatever stands in its way is put to them in a box
// titled Vantrel, and what they choose is carried out.
//
// Entry point, for every save of a record the user typed or asked for (the navigator's saves,
// and any other guarded save such as taking back the last one):
//
//     SaveSettler::save(cursor, edits, boxes, SaveSettler::When::Working)
//
//   - another clerk changed a field since it was read (3197), or the record was read from
//     another database than the one now reached: the conflict box shows, per field in
//     conflict, what was read, what is stored now and what was typed, with "保留我的更改"
//     (saved again, guarded against what is stored now, so a third change in between is
//     caught again), "采用对方的值" (those boxes show the stored values, other edits stay
//     in theirs) and "取消" (default and Escape);
//   - the record was deleted (3167): "另存为新书" (every value the boxes show, as a new book),
//     "放弃更改", "取消";
//   - a value the table refuses (3421, 3422): "返回修改" (focus in its box; default and
//     Escape) and "放弃此项更改" (that box back to the stored value).
// Returns Saved once the edits are stored (the cursor's current record is the one stored, a
// new one after 另存为新书), Discarded when the user dropped them (the caller goes on without
// them). Throws SaveStopped when the user chose to stay with the record (nothing more to
// report), and Error for every other failure, untouched. With When::Closing a refusal is
// thrown on as well (the close has its own box, with 重试), and 采用对方的值 that leaves no
// edit lets the close go on.
class SaveSettler {
public:
    using Edits = std::vector<std::pair<int, QString>>; // column, text to store

    // What the settler needs of the boxes bound to the cursor's columns.
    struct Boxes {
        std::function<QString(int column)> shown;                      // what the box shows now
        std::function<void(int column, const QString &stored)> refill; // the box shows a stored value, its edit gone
        std::function<void(int column)> focus;
    };
    enum class When { Working,
                      Closing };
    enum class Outcome { Saved,
                         Discarded };

    static Outcome save(BookCursor &cursor, const Edits &edits, const Boxes &boxes, When when);

    // The column a refusal names, or -1 when the error is no refusal of a value.
    static int refusedColumn(const Error &error);

    // The record was deleted while shown and the user typed into its emptied boxes since:
    // the deleted-book box, as for a save that met the delete.
    static Outcome settleTypedAfterDelete(BookCursor &cursor, const Boxes &boxes, When when);

private:
    // After a conflict: save again (保留我的更改), again without having asked (nothing differs
    // any more), stored as a new book, or dropped.
    enum class Step { Again,
                      Quietly,
                      Saved,
                      Dropped };
    static Step settleConflict(BookCursor &cursor, const Edits &edits, const Boxes &boxes, When when,
                               const Error &error);
    static Outcome settleDeleted(BookCursor &cursor, const Boxes &boxes, When when, const Error &error);
    [[noreturn]] static void settleRefused(BookCursor &cursor, const Boxes &boxes, const Error &error);
};

} // namespace vantrel
