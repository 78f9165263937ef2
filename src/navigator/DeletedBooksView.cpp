/*
 * Lists the navigator's deleted books and hands the chosen row's key back to it for restoring.
 * After a successful restore the list is read anew and the status line names the book; after a
 * failed one both stay as they were.
 */
#include "navigator/DeletedBooksView.h"
#include "core/Error.h"
#include "data/BookHistory.h"
#include "forms/ErrorReporter.h"
#include "navigator/HistoryView.h"
#include "navigator/RecordNavigator.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace vantrel {

DeletedBooksView::DeletedBooksView(RecordNavigator &navigator)
    : BookListView(navigator, {"deletedBooksView", QStringLiteral("已删除的图书"), QStringLiteral("已删除的图书"), {QStringLiteral("删除时间"), QStringLiteral("用户"), QStringLiteral("图书号"), QStringLiteral("图书名称")}, QStringLiteral("恢复"), QStringLiteral("把选中的图书作为一条新记录存回图书记录表")})
{
    if (!navigator.history().kept())
        throw Error(ErrorCatalog::NoHistory, {navigator.location()});
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { m_restore->setEnabled(m_list->currentItem()); });
    ErrorReporter::connect(m_restore, &QPushButton::clicked, this, [this] { restoreChosen(); });
    fill();
}

void DeletedBooksView::fill()
{
    m_list->clear();
    for (const BookHistory::DeletedBook &b : m_navigator.history().deletedBooks()) {
        auto *item = new QTreeWidgetItem(m_list, {HistoryView::localTime(b.time),
                                                  b.user.isEmpty() ? QStringLiteral("（其他程序）") : b.user, b.bookNumber,
                                                  b.title});
        // The key travels with the row outside its visible text, so restoreChosen() finds the
        // right book even when titles repeat.
        item->setData(0, Qt::UserRole, b.key);
    }
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    if (m_list->topLevelItemCount())
        m_list->setCurrentItem(m_list->topLevelItem(0));
    // Set here too, because a list that starts empty and stays empty signals no change of current
    // item.
    m_restore->setEnabled(m_list->currentItem());
    if (!m_list->topLevelItemCount())
        setStatus(QStringLiteral("没有已删除的图书。"));
}

void DeletedBooksView::restoreChosen()
{
    const QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    // Copied before the restore, since fill() clears the list and destroys the item.
    const QString title = item->text(3);
    if (!m_navigator.restoreDeleted(item->data(0, Qt::UserRole).toLongLong()))
        return; // told through the navigator's error notice; the list stays for another try
    fill();
    // Must follow fill(), which writes its own status when the last book has gone from the list
    // and would replace this one.
    setStatus(QStringLiteral("已恢复《%1》，它现在是当前记录。").arg(title));
}

} // namespace vantrel
