#include "navigator/DeletedBooksView.h"
#include "core/Error.h"
#include "data/BookHistory.h"
#include "forms/ErrorReporter.h"
#include "navigator/HistoryView.h"
#include "navigator/RecordNavigator.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vantrel {

DeletedBooksView::DeletedBooksView(RecordNavigator &navigator)
    : QDialog(navigator.window()), m_navigator(navigator)
{
    if (!navigator.history().kept())
        throw Error(ErrorCatalog::NoHistory, {navigator.location()});
    setObjectName(QStringLiteral("deletedBooksView"));
    setWindowTitle(QStringLiteral("已删除的图书"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("deletedBooks"));
    m_list->setAccessibleName(QStringLiteral("已删除的图书"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("删除时间"), QStringLiteral("用户"), QStringLiteral("图书号"), QStringLiteral("图书名称")});
    m_list->setMinimumSize(520, 260);
    m_restore = new QPushButton(QStringLiteral("恢复"), this);
    m_restore->setObjectName(QStringLiteral("restore"));
    m_restore->setAccessibleName(QStringLiteral("恢复"));
    m_restore->setAccessibleDescription(QStringLiteral("把选中的图书作为一条新记录存回图书记录表"));
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("close"));
    close->setAccessibleName(QStringLiteral("关闭"));
    for (QPushButton *b : {m_restore, close})
        b->setAutoDefault(false);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setAccessibleName(QStringLiteral("状态"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(m_status);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_restore);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { m_restore->setEnabled(m_list->currentItem()); });
    ErrorReporter::connect(m_restore, &QPushButton::clicked, this, [this] { restoreChosen(); });
    connect(m_list, &QTreeWidget::itemActivated, m_restore, &QPushButton::click);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    fill();
}

void DeletedBooksView::fill()
{
    m_list->clear();
    for (const BookHistory::DeletedBook &b : m_navigator.history().deletedBooks()) {
        auto *item = new QTreeWidgetItem(m_list, {HistoryView::localTime(b.time),
                                                  b.user.isEmpty() ? QStringLiteral("（其他程序）") : b.user, b.bookNumber,
                                                  b.title});
        item->setData(0, Qt::UserRole, b.key);
    }
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    if (m_list->topLevelItemCount())
        m_list->setCurrentItem(m_list->topLevelItem(0));
    m_restore->setEnabled(m_list->currentItem());
    if (!m_list->topLevelItemCount())
        m_status->setText(QStringLiteral("没有已删除的图书。"));
}

void DeletedBooksView::restoreChosen()
{
    const QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    const QString title = item->text(3);
    if (!m_navigator.restoreDeleted(item->data(0, Qt::UserRole).toLongLong()))
        return; // told through the navigator's error notice; the list stays for another try
    fill();
    m_status->setText(QStringLiteral("已恢复《%1》，它现在是当前记录。").arg(title));
}

} // namespace vantrel
