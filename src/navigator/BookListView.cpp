/*
 * Builds a window-modal dialog from a Design: a list, a status line, and a row with the action
 * button and a close button. Activating a row clicks the action button, so both ways run whatever
 * the derived class connected to it.
 */
#include "navigator/BookListView.h"
#include "navigator/RecordNavigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vantrel {

BookListView::BookListView(RecordNavigator &navigator, const Design &design)
    : QDialog(navigator.window()),
      m_navigator(navigator)
{
    setObjectName(QLatin1String(design.name));
    setWindowTitle(design.title);
    setWindowModality(Qt::WindowModal);
    // Closing deletes the dialog, so it must be created with new, and a plain pointer to it
    // dangles after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("list"));
    m_list->setAccessibleName(design.listName);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels(design.headers);
    m_list->setMinimumSize(560, 260);
    m_restore = new QPushButton(design.action, this);
    m_restore->setObjectName(QStringLiteral("restore"));
    m_restore->setAccessibleName(design.action);
    m_restore->setAccessibleDescription(design.actionHint);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("close"));
    close->setAccessibleName(QStringLiteral("关闭"));
    // Push buttons in a dialog are auto-default otherwise, and Enter in the list could press one
    // besides activating the row.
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
    // click() does nothing on a disabled button, so activating a row obeys the button's enabled
    // state.
    connect(m_list, &QTreeWidget::itemActivated, m_restore, &QPushButton::click);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void BookListView::setStatus(const QString &text)
{
    m_status->setText(text);
}

} // namespace vantrel
