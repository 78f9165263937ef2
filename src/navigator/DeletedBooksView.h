#pragma once
#include "navigator/BookListView.h"

namespace vantrel {

// The deleted books, from the history (when, who, 图书号, 图书名称), newest first. "恢复" stores
// the chosen one again with all its values as a new record, which the navigator then shows.
class DeletedBooksView : public BookListView {
    Q_OBJECT
public:
    // Throws Error when the database keeps no history.
    explicit DeletedBooksView(RecordNavigator &navigator);

    void restoreChosen();

private:
    void fill();
};

} // namespace vantrel
