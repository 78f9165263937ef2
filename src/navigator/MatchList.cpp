/*
 * Shows the matches of a search in a sortable table and leads from a row back to the record in the
 * navigator. list() receives rows in batches through a callback while a second callback drives the
 * progress dialog, and either one can stop the reading. Each cell carries its record's key, so
 * goToRow() finds the right record however the rows are sorted. The window is refilled by each
 * call of list().
 */
#include "navigator/MatchList.h"
#include "data/BookMatches.h"
#include "forms/ErrorReporter.h"
#include "navigator/RecordNavigator.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vantrel {

namespace {

constexpr int keyRole = Qt::UserRole + 1;

// Present only on cells whose text parsed as a number; its absence is what tells operator< to
// compare by text.
constexpr int numberRole = Qt::UserRole + 2;

// Prices and counts sort as numbers, before any value that is not one; the rest as text.
class Cell : public QTableWidgetItem {
public:
    Cell(const QString &text, bool numeric) : QTableWidgetItem(text)
    {
        bool isNumber = false;
        const double number = numeric ? text.toDouble(&isNumber) : 0;
        if (isNumber)
            setData(numberRole, number);
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    // QTableWidget calls this when it sorts. In a numeric column 9.5 comes before 10, where text
    // order would put 10 first. When the order is descending, the cells without a number come to
    // the top.
    bool operator<(const QTableWidgetItem &other) const override
    {
        const QVariant mine = data(numberRole), theirs = other.data(numberRole);
        if (mine.isValid() || theirs.isValid()) {
            if (mine.isValid() != theirs.isValid())
                return mine.isValid();
            return mine.toDouble() < theirs.toDouble();
        }
        return text() < other.text();
    }
};

} // namespace

MatchList::MatchList(RecordNavigator &navigator, QWidget *parent)
    : QDialog(parent, Qt::Tool),
      m_navigator(navigator)
{
    setObjectName(QStringLiteral("matchList"));
    setModal(false);
    m_table = new QTableWidget(0, int(BookMatches::columns().size()), this);
    m_table->setObjectName(QStringLiteral("matches"));
    m_table->setAccessibleName(QStringLiteral("符合的图书"));
    m_table->setHorizontalHeaderLabels(BookMatches::columns());
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionsClickable(true);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setTabKeyNavigation(false);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_status);
    resize(640, 360);
    ErrorReporter::connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { goToRow(row); });
}

QString MatchList::status() const
{
    return m_status->text();
}

// Sorting must be off while cells are set: with it on, a row could move as soon as its sorted cell
// arrived, and the rest of that book's cells would land in another row. It is turned on again
// after the last batch.
void MatchList::list(const QString &field, const QString &text)
{
    setWindowTitle(QStringLiteral("%1含有“%2”的图书").arg(field, text));
    m_table->setSortingEnabled(false); // rows keep their places while they arrive
    m_table->setRowCount(0);
    m_status->setText(QStringLiteral("正在查找…"));
    show();
    raise();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    QProgressDialog progress(QStringLiteral("正在逐条查找…"), QStringLiteral("取消"), 0, 1000, this);
    progress.setObjectName(QStringLiteral("listProgress"));
    progress.setWindowTitle(QStringLiteral("Vantrel"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    progress.setAutoReset(false);
    // One flag for each column, in the order of BookMatches::columns(): the last two of these six
    // are numeric. value() answers false for a column past the end.
    const QList<bool> numeric = {false, false, false, false, true, true};
    const BookMatches::Outcome outcome = m_navigator.listMatches(
        field, text, cap,
        [&](const QList<BookMatches::Row> &rows) {
            // Each batch goes below the rows already there. After a first batch of 50, a second of
            // 30 starts at row 50 and leaves `at` at 80, which the status then shows as the count
            // so far.
            int at = m_table->rowCount();
            m_table->setRowCount(at + int(rows.size()));
            for (const BookMatches::Row &row : rows) {
                for (int column = 0; column < row.values.size(); ++column) {
                    auto *item = new Cell(row.values.at(column), numeric.value(column));
                    item->setData(keyRole, qint64(row.key));
                    m_table->setItem(at, column, item);
                }
                ++at;
            }
            m_status->setText(QStringLiteral("已找到 %1 本…").arg(at));
            return !progress.wasCanceled();
        },
        [&](std::int64_t done, std::int64_t total) {
            // Thousandths again, with 0 for a total that is not known. Returning false asks the
            // reader to stop.
            progress.setValue(total > 0 ? int(done * 1000 / total) : 0);
            return !progress.wasCanceled();
        });
    progress.close();
    // Key order until a heading is clicked.
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Enabling sorts at once by the header's current section, so without the reset above, a
    // heading clicked for an earlier list would reorder this one.
    m_table->setSortingEnabled(true);
    m_table->resizeColumnsToContents();
    // A cancelled listing keeps the rows that arrived, so it is reported first, with their count.
    // The cap comes next, because a capped list is also incomplete.
    if (outcome.cancelled)
        m_status->setText(QStringLiteral("查找已取消：只列出了已找到的 %1 本。").arg(outcome.rows));
    else if (outcome.capped)
        m_status->setText(QStringLiteral("符合的图书超过 %1 本，这里只列出前 %1 本。请把查找内容写得更具体些。").arg(cap));
    else if (outcome.rows == 0)
        m_status->setText(QStringLiteral("没有找到“%1”。").arg(text));
    else
        m_status->setText(QStringLiteral("共 %1 本。按 Enter 或双击转到那本书。").arg(outcome.rows));
    // Makes the first row current, so that Enter works at once; keyPressEvent() needs a current
    // row.
    if (m_table->rowCount() > 0)
        m_table->selectRow(0);
    activateWindow();
    m_table->setFocus();
}

void MatchList::goToRow(int row)
{
    // `row` is the place on screen, which changes with sorting, so the key is read from the cell
    // and not worked out from the position.
    const QTableWidgetItem *item = m_table->item(row, 0);
    if (!item)
        return;
    // False means the navigator's recordset does not hold the key. The listing reads the database
    // itself and can contain such books.
    if (!m_navigator.goToBook(item->data(keyRole).toLongLong())) {
        m_status->setText(QStringLiteral("这本书不在窗口的记录集中（可能是其他用户刚存入或删除的），请先刷新窗口。"));
        return;
    }
    if (QWidget *window = m_navigator.window()) {
        window->raise();
        window->activateWindow();
    }
}

void MatchList::keyPressEvent(QKeyEvent *event)
{
    // currentRow() is -1 in an empty table, and Enter is then left to QDialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_table->currentRow() >= 0) {
        ErrorReporter::guard([&] { goToRow(m_table->currentRow()); });
        return;
    }
    QDialog::keyPressEvent(event); // Escape closes
}

} // namespace vantrel
