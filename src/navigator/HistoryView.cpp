/*
 * Lists the changes of the record that is current at construction and puts a chosen line's old
 * value back into its input box. Each row carries its column name and old value as item data;
 * chosenChanged() reads them to enable the button and restoreChosen() to act. Nothing is written
 * to the database here: the value goes through the navigator's putInBox() as an unsaved edit.
 */
#include "navigator/HistoryView.h"
#include "core/Error.h"
#include "data/BookCursor.h"
#include "data/BookHistory.h"
#include "data/BookSchema.h"
#include "forms/ErrorReporter.h"
#include "navigator/RecordNavigator.h"

#include <QDateTime>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace vantrel {

namespace {

// Both are stored on column 0 of a row, apart from the visible text, which is formatted and may
// hold two values.
enum Role { ColumnRole = Qt::UserRole,
            OldValueRole };

} // namespace

// Text that does not parse is returned unchanged. The text must name its zone, since Qt reads an
// ISO time without one as local: 20:30Z at UTC+8 shows as 04:30:00 on the next day, milliseconds
// dropped.
QString HistoryView::localTime(const QString &utc)
{
    QDateTime at = QDateTime::fromString(utc, Qt::ISODateWithMs);
    if (!at.isValid())
        return utc;
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

HistoryView::HistoryView(RecordNavigator &navigator)
    : BookListView(navigator, {"historyView", QStringLiteral("修改记录"), QStringLiteral("这本书的修改记录"), {QStringLiteral("时间"), QStringLiteral("用户"), QStringLiteral("字段"), QStringLiteral("原值 → 新值")}, QStringLiteral("恢复此值"), QStringLiteral("把选中一行的原值填回它的输入框，保存后生效")})
{
    const std::int64_t key = navigator.currentKey();
    BookHistory &history = navigator.history();
    if (!history.kept())
        throw Error(ErrorCatalog::NoHistory, {navigator.location()});
    // currentKey() answers 0 when there is no current record; the list is then empty and no lookup
    // is made.
    const auto entries = key ? history.of(key) : std::vector<BookHistory::Entry>{};
    for (const BookHistory::Entry &e : entries) {
        const QString was = BookSchema::text(e.oldValue), now = BookSchema::text(e.newValue);
        const QString change = e.operation == BookHistory::added()              ? QStringLiteral("（新增）→ %1").arg(now)
                               : e.operation == BookHistory::deletedOperation() ? QStringLiteral("%1 →（删除）").arg(was)
                                                                                : QStringLiteral("%1 → %2").arg(was, now);
        auto *item = new QTreeWidgetItem(m_list, {localTime(e.time), e.user.isEmpty() ? QStringLiteral("（其他程序）") : e.user,
                                                  e.column, change});
        item->setData(0, ColumnRole, e.column);
        // The null QVariant marks an added line as having no old value; chosenChanged() and
        // restoreChosen() test for it with isNull().
        item->setData(0, OldValueRole, e.operation == BookHistory::added() ? QVariant() : QVariant(was));
        item->setToolTip(3, change);
    }
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    if (entries.empty())
        setStatus(QStringLiteral("这本书还没有修改记录。"));
    connect(m_list, &QTreeWidget::currentItemChanged, this, &HistoryView::chosenChanged);
    ErrorReporter::connect(m_restore, &QPushButton::clicked, this, [this] { restoreChosen(); });
    // The connection above is already in place, so this selection also updates the button. An
    // empty list sends no such signal, hence the direct call below, which finds no item and leaves
    // the status text standing.
    if (m_list->topLevelItemCount())
        m_list->setCurrentItem(m_list->topLevelItem(0));
    chosenChanged();
}

void HistoryView::chosenChanged()
{
    const QTreeWidgetItem *item = m_list->currentItem();
    const bool value = item && !item->data(0, OldValueRole).isNull();
    const bool shown = value && m_navigator.showsColumn(item->data(0, ColumnRole).toString());
    m_restore->setEnabled(shown);
    if (value && !shown)
        setStatus(QStringLiteral("“%1”不在这个窗口中，无法在这里恢复。").arg(item->data(0, ColumnRole).toString()));
    else if (item)
        setStatus(QString());
}

void HistoryView::restoreChosen()
{
    // Tested again because this method is public and can be called while the button is disabled.
    const QTreeWidgetItem *item = m_list->currentItem();
    if (!item || item->data(0, OldValueRole).isNull())
        return;
    const QString column = item->data(0, ColumnRole).toString();
    // The view closes only if a box took the value.
    if (m_navigator.putInBox(column, item->data(0, OldValueRole).toString()))
        accept();
}

} // namespace vantrel
