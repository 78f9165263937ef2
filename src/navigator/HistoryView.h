#pragma once
#include <QDialog>
#include <cstdint>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace vantrel {

class RecordNavigator;

// The current book's changes (time, user, field, old → new), newest first. "恢复此值" puts
// the chosen line's old value into its box as an edit, which is then saved as any edit is,
// through the guards. Modal over its window, so the book cannot change under it.
class HistoryView : public QDialog {
    Q_OBJECT
public:
    // Throws Error: no current record, or a database that keeps no history.
    explicit HistoryView(RecordNavigator &navigator);

    QTreeWidget *list() const { return m_list; }
    QPushButton *restoreButton() const { return m_restore; }
    void restoreChosen();

    // A stored time (UTC) as the clerk's local time.
    static QString localTime(const QString &utc);

private:
    void chosenChanged();

    RecordNavigator &m_navigator;
    QTreeWidget *m_list;
    QPushButton *m_restore;
    QLabel *m_status;
};

} // namespace vantrel
