/*
 * Lets the user pick a print queue, a number of copies and either all pages or a range. The
 * constructor fills the widgets and connects them so that the range boxes follow the radio button
 * and each other. The getters read the widgets directly, so they give the current selection at any
 * time and keep no copy of it. Page numbers count from 1 on screen and from 0 in the results.
 */
#include "report/PrintDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace vantrel {

// The stored count is at least 1, which keeps the spin boxes' range valid. When the count is
// unknown, toPage() is therefore 0 and pages() is 1, whatever the document's length.
PrintDialog::PrintDialog(const QString &title, const QList<PrintQueue::Queue> &queues, int pageCount,
                         QWidget *parent)
    : QDialog(parent),
      m_pageCount(std::max(1, pageCount))
{
    setObjectName(QStringLiteral("printDialog"));
    setWindowTitle(title);
    setAccessibleName(title);

    m_queue = new QComboBox(this);
    m_queue->setObjectName(QStringLiteral("queueBox"));
    m_queue->setAccessibleName(QStringLiteral("打印机"));
    for (const PrintQueue::Queue &queue : queues) {
        QString text = queue.name;
        if (queue.isDefault)
            text += QStringLiteral("（默认）");
        // Refusing jobs takes precedence over being paused, so a queue in both states shows only
        // the first.
        if (!queue.accepting)
            text += QStringLiteral("（不接受任务）");
        else if (queue.paused)
            text += QStringLiteral("（已暂停）");
        // The bare name travels as item data, because the visible text may carry suffixes that are
        // not part of it.
        m_queue->addItem(text, queue.name);
        // The entry just added is the last one. With no default queue the first entry stays
        // selected, as a combo box selects the first item it receives.
        if (queue.isDefault)
            m_queue->setCurrentIndex(m_queue->count() - 1);
    }

    auto *paper = new QLabel(QStringLiteral("A4（报表按 A4 纸排版）"), this);
    paper->setObjectName(QStringLiteral("paper"));

    m_copies = new QSpinBox(this);
    m_copies->setObjectName(QStringLiteral("copiesBox"));
    m_copies->setAccessibleName(QStringLiteral("份数"));
    m_copies->setRange(1, 999);

    m_all = new QRadioButton(pageCount > 0 ? QStringLiteral("全部（共 %1 页）(&A)").arg(m_pageCount)
                                           : QStringLiteral("全部(&A)"),
                             this);
    m_all->setObjectName(QStringLiteral("allPages"));
    m_all->setChecked(true);
    m_range = new QRadioButton(QStringLiteral("页码(&G)"), this);
    m_range->setObjectName(QStringLiteral("pageRange"));
    m_from = new QSpinBox(this);
    m_from->setObjectName(QStringLiteral("fromBox"));
    m_from->setAccessibleName(QStringLiteral("从第几页"));
    m_to = new QSpinBox(this);
    m_to->setObjectName(QStringLiteral("toBox"));
    m_to->setAccessibleName(QStringLiteral("到第几页"));
    // The boxes start disabled to match the unchecked range button. Both radio buttons share this
    // dialog as parent, which makes them exclusive: choosing all pages unchecks the range and
    // disables the boxes again.
    for (QSpinBox *box : {m_from, m_to}) {
        box->setRange(1, m_pageCount);
        box->setEnabled(false);
        connect(m_range, &QRadioButton::toggled, box, &QSpinBox::setEnabled);
    }
    m_to->setValue(m_pageCount);
    // The range stays a range: moving one end past the other takes the other along.
    connect(m_from, &QSpinBox::valueChanged, this, [this](int from) {
        // With 3 to 5 chosen, raising the start to 7 sets the end to 7; the other handler then
        // finds 7 > 7 false, so the two do not call each other endlessly.
        if (m_to->value() < from)
            m_to->setValue(from);
    });
    connect(m_to, &QSpinBox::valueChanged, this, [this](int to) {
        if (m_from->value() > to)
            m_from->setValue(to);
    });

    auto *range = new QHBoxLayout;
    range->addWidget(m_range);
    range->addWidget(m_from);
    range->addWidget(new QLabel(QStringLiteral("至"), this));
    range->addWidget(m_to);
    range->addStretch();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("打印"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("printButton"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *form = new QFormLayout(this);
    auto *queueLabel = new QLabel(QStringLiteral("打印机(&P)："), this);
    // A label passed to addRow() as a widget gets no buddy by itself; without this its access key
    // would not reach the box.
    queueLabel->setBuddy(m_queue);
    form->addRow(queueLabel, m_queue);
    form->addRow(QStringLiteral("纸张："), paper);
    auto *copiesLabel = new QLabel(QStringLiteral("份数(&C)："), this);
    copiesLabel->setBuddy(m_copies);
    form->addRow(copiesLabel, m_copies);
    form->addRow(QStringLiteral("打印范围："), m_all);
    form->addRow(QString(), range);
    if (pageCount <= 0) { // pages not known before the document is made: all of them
        for (QWidget *part : {static_cast<QWidget *>(m_range), static_cast<QWidget *>(m_from), static_cast<QWidget *>(m_to)})
            part->hide();
    }
    form->addRow(buttons);
    m_queue->setFocus();
}

QString PrintDialog::queue() const
{
    // Empty when there are no queues to choose from.
    return m_queue->currentData().toString();
}

int PrintDialog::copies() const
{
    return m_copies->value();
}

int PrintDialog::fromPage() const
{
    // The button decides, since the disabled boxes keep their old values. Pages 3 to 5 give 2 here
    // and 4 from toPage(), so pages() is 4 - 2 + 1 = 3.
    return m_range->isChecked() ? m_from->value() - 1 : 0;
}

int PrintDialog::toPage() const
{
    return m_range->isChecked() ? m_to->value() - 1 : m_pageCount - 1;
}

} // namespace vantrel
