#pragma once
#include "report/PrintQueue.h"

#include <QDialog>

class QComboBox;
class QRadioButton;
class QSpinBox;

namespace vantrel {

// Where and how much to print: the queue, the copies and the pages, which run from 1 to the
// page count the preview shows. The paper is A4 and is only named: the pages are laid out for
// it, so the count, the range and the job cannot disagree.
class PrintDialog : public QDialog {
    Q_OBJECT
public:
    // pageCount 0: not known before printing; all pages are printed and no range is offered.
    PrintDialog(const QString &title, const QList<PrintQueue::Queue> &queues, int pageCount, QWidget *parent);

    QString queue() const;
    int copies() const;
    int fromPage() const; // zero-based, as the painters count
    int toPage() const;   // zero-based, inclusive
    int pages() const { return toPage() - fromPage() + 1; }

    QComboBox *queueBox() const { return m_queue; }
    QSpinBox *copiesBox() const { return m_copies; }
    QRadioButton *rangeButton() const { return m_range; }
    QSpinBox *fromBox() const { return m_from; }
    QSpinBox *toBox() const { return m_to; }

private:
    int m_pageCount;
    QComboBox *m_queue;
    QSpinBox *m_copies;
    QRadioButton *m_all;
    QRadioButton *m_range;
    QSpinBox *m_from;
    QSpinBox *m_to;
};

} // namespace vantrel
