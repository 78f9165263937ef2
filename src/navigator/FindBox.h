#pragma once
#include "data/BookSearch.h"
#include "navigator/MatchList.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel {

class RecordNavigator;

// The navigator's small find box: a field (图书号, 图书名称, 作者, 出版社), the text, find next
// (Enter) and previous (Shift+Enter), wrapping round, and "全部列出" (every match in a list);
// Escape closes it. It stays open beside its window; a search that has to scan shows its
// progress and can be cancelled. After each search the text is selected and the focus stays,
// so a barcode scanner (digits and Enter, typed) finds book after book on 图书号.
class FindBox : public QDialog {
    Q_OBJECT
public:
    explicit FindBox(RecordNavigator &navigator);

    // Shows the box on 图书名称 with the focus in the text, all of it selected.
    void open() override;
    void findNext();
    void findPrevious();
    void listAll();
    MatchList *matchList() const { return m_list; }

    QComboBox *fieldBox() const { return m_field; }
    QLineEdit *textBox() const { return m_text; }
    QString status() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void find(BookSearch::Direction direction);

    RecordNavigator &m_navigator;
    QComboBox *m_field;
    QLineEdit *m_text;
    QPushButton *m_next;
    QPushButton *m_previous;
    QPushButton *m_listAll;
    QPointer<MatchList> m_list;
    QLabel *m_status;
};

} // namespace vantrel
