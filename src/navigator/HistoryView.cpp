#include "navigator/HistoryView.h"
#include "core/Error.h"
#include "data/BookCursor.h"
#include "data/BookHistory.h"
#include "data/BookSchema.h"
#include "forms/ErrorReporter.h"
#include "navigator/RecordNavigator.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vantrel {

namespace {

enum Role { ColumnRole = Qt::UserRole, OldValueRole };

} // namespace

QString HistoryView::localTime(const QString &utc)
{
    QDateTime at = QDateTime::fromString(utc, Qt::ISODateWithMs);
    if (!at.isValid())
        return utc;
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

HistoryView::HistoryView(RecordNavigator &navigator)
    : QDialog(navigator.window()), m_navigator(navigator)
{
    const std::int64_t key = navigator.currentKey();
    BookHistory &history = navigator.history();
    if (!history.kept())
        throw Error(ErrorCatalog::NoHistory, {navigator.location()});
    const auto entries = key ? history.of(key) : std::vector<BookHistory::Entry>{};

    setObjectName(QStringLiteral("historyView"));
    setWindowTitle(QStringLiteral("修改记录"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("changes"));
    m_list->setAccessibleName(QStringLiteral("这本书的修改记录"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("时间"), QStringLiteral("用户"), QStringLiteral("字段"),
                             QStringLiteral("原值 → 新值")});
    for (const BookHistory::Entry &e : entries) {
        const QString was = BookSchema::text(e.oldValue), now = BookSchema::text(e.newValue);
        const QString change = e.operation == BookHistory::added() ? QStringLiteral("（新增）→ %1").arg(now)
                               : e.operation == BookHistory::deletedOperation() ? QStringLiteral("%1 →（删除）").arg(was)
                                                                                 : QStringLiteral("%1 → %2").arg(was, now);
        auto *item = new QTreeWidgetItem(m_list, {localTime(e.time), e.user.isEmpty() ? QStringLiteral("（其他程序）") : e.user,
                                                  e.column, change});
        item->setData(0, ColumnRole, e.column);
        item->setData(0, OldValueRole, e.operation == BookHistory::added() ? QVariant() : QVariant(was));
        item->setToolTip(3, change);
    }
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->setMinimumSize(560, 260);

    m_restore = new QPushButton(QStringLiteral("恢复此值"), this);
    m_restore->setObjectName(QStringLiteral("restoreValue"));
    m_restore->setAccessibleName(QStringLiteral("恢复此值"));
    m_restore->setAccessibleDescription(QStringLiteral("把选中一行的原值填回它的输入框，保存后生效"));
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("close"));
    close->setAccessibleName(QStringLiteral("关闭"));
    for (QPushButton *b : {m_restore, close})
        b->setAutoDefault(false);
    m_status = new QLabel(entries.empty() ? QStringLiteral("这本书还没有修改记录。") : QString(), this);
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

    connect(m_list, &QTreeWidget::currentItemChanged, this, &HistoryView::chosenChanged);
    ErrorReporter::connect(m_restore, &QPushButton::clicked, this, [this] { restoreChosen(); });
    connect(m_list, &QTreeWidget::itemActivated, m_restore, &QPushButton::click);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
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
        m_status->setText(QStringLiteral("“%1”不在这个窗口中，无法在这里恢复。").arg(item->data(0, ColumnRole).toString()));
    else if (item)
        m_status->clear();
}

void HistoryView::restoreChosen()
{
    const QTreeWidgetItem *item = m_list->currentItem();
    if (!item || item->data(0, OldValueRole).isNull())
        return;
    const QString column = item->data(0, ColumnRole).toString();
    if (m_navigator.putInBox(column, item->data(0, OldValueRole).toString()))
        accept();
}

} // namespace vantrel
