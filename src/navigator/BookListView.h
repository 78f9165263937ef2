#pragma once
#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace vantrel {

class RecordNavigator;

// What the history and the deleted books views share: a list over the navigator's window
// (modal to it, so the book cannot change under it), one button that brings the chosen line
// back, 关闭, and a status line; every control with its accessible name.
class BookListView : public QDialog {
    Q_OBJECT
public:
    struct Design {
        const char *name;
        QString title;
        QString listName; // what a screen reader says for the list
        QStringList headers;
        QString action;     // the button's caption and name
        QString actionHint; // what it does, for a screen reader
    };
    BookListView(RecordNavigator &navigator, const Design &design);

    QTreeWidget *list() const { return m_list; }
    QPushButton *restoreButton() const { return m_restore; }

protected:
    void setStatus(const QString &text);
    RecordNavigator &m_navigator;
    QTreeWidget *m_list;
    QPushButton *m_restore;

private:
    QLabel *m_status;
};

} // namespace vantrel
