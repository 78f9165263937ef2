#pragma once
#include <QDialog>
#include <cstdint>

class QLabel;
class QTableWidget;

namespace vantrel {

class RecordNavigator;

// "全部列出": every book matching the find box's text in its field, in a small window of its
// own, sortable by any column. Enter or a double click makes that book current in the
// navigator's window, through its rules (edits saved first). Filled as rows are read; a scan
// shows its progress and can be cancelled; more than `cap` matches are cut with a plain note.
class MatchList : public QDialog {
    Q_OBJECT
public:
    static constexpr std::int64_t cap = 10000;

    MatchList(RecordNavigator &navigator, QWidget *parent);

    // Lists the matches (replacing what was listed) and shows the window. Throws Error.
    void list(const QString &field, const QString &text);
    // Makes the book on a row current in the navigator's window.
    void goToRow(int row);

    QTableWidget *table() const { return m_table; }
    QString status() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    RecordNavigator &m_navigator;
    QTableWidget *m_table;
    QLabel *m_status;
};

} // namespace vantrel
