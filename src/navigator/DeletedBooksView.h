#pragma once
#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace vantrel {

class RecordNavigator;

// The deleted books, from the history (when, who, 图书号, 图书名称), newest first. "恢复" stores
// the chosen one again with all its values as a new record, which the navigator then shows.
class DeletedBooksView : public QDialog {
    Q_OBJECT
public:
    // Throws Error when the database keeps no history.
    explicit DeletedBooksView(RecordNavigator &navigator);

    QTreeWidget *list() const { return m_list; }
    QPushButton *restoreButton() const { return m_restore; }
    void restoreChosen();

private:
    void fill();

    RecordNavigator &m_navigator;
    QTreeWidget *m_list;
    QPushButton *m_restore;
    QLabel *m_status;
};

} // namespace vantrel
