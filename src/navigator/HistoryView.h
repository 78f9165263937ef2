#pragma once
#include "navigator/BookListView.h"

namespace vantrel {

// The current book's changes (time, user, field, old → new), newest first. "恢复此值" puts
// the chosen line's old value into its box as an edit, which is then saved as any edit is,
// through the guards.
class HistoryView : public BookListView {
    Q_OBJECT
public:
    // Throws Error: a database that keeps no history.
    explicit HistoryView(RecordNavigator &navigator);

    void restoreChosen();

    // A stored time (UTC) as the clerk's local time.
    static QString localTime(const QString &utc);

private:
    void chosenChanged();
};

} // namespace vantrel
