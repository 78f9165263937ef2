/*
 * Polls every 10 ms for an active message box, records it and presses a button, working from
 * inside the box's own event loop while its opener waits. Queued answers are used up one per box,
 * in order.
 */
#include "ModalWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

ModalWatcher::ModalWatcher()
{
    connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::poll);
    m_timer.start(10);
}

QStringList ModalWatcher::texts() const
{
    QStringList list;
    for (const Box &b : m_boxes)
        list << b.text;
    return list;
}

void ModalWatcher::poll()
{
    // Null when no dialog is open and also when it is of another kind, so file or print dialogs
    // are left alone.
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    const auto buttons = box->buttons();
    QStringList captions;
    for (QAbstractButton *b : buttons)
        captions << b->text();
    m_boxes.append({box->windowTitle(), box->text(), captions,
                    box->defaultButton() ? box->defaultButton()->text() : QString(),
                    box->escapeButton() ? box->escapeButton()->text() : QString()});
    // The callback gets a reference into m_boxes, so it must not call clear() and go on using it.
    if (whileShown)
        whileShown(m_boxes.last());
    // The answer is spent even if no caption equals it; the first button is then pressed. Captions
    // compare with their "&" included.
    const QString wanted = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    if (wanted == QLatin1String("<Escape>") || wanted == QLatin1String("<Enter>")) {
        QTest::keyClick(box, wanted == QLatin1String("<Escape>") ? Qt::Key_Escape : Qt::Key_Return);
        return;
    }
    for (QAbstractButton *b : buttons) {
        if (b->text() == wanted) {
            b->click();
            return;
        }
    }
    if (!buttons.isEmpty())
        buttons.first()->click();
    else
        box->reject();
}
