/*
 * Wraps a progress dialog whose bar runs from 0 to 1000, whatever the counts.
 */
#include "forms/ProgressBox.h"
#include "forms/MessageBox.h"

namespace vantrel {

ProgressBox::ProgressBox(QWidget *parent, const QString &objectName, const QString &text)
    : m_dialog(text, QStringLiteral("取消"), 0, 1000, parent)
{
    m_dialog.setObjectName(objectName);
    m_dialog.setWindowTitle(MessageBox::applicationTitle());
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(500);
    m_dialog.setAutoReset(false);
    m_dialog.setAccessibleName(text);
}

bool ProgressBox::update(qint64 done, qint64 total)
{
    // Multiplied before dividing, so that integer division keeps the thousandths: 3 of 12 gives
    // 250; a total of 0 gives 0.
    m_dialog.setValue(total > 0 ? int(done * 1000 / total) : 0); // runs the event loop when shown
    return !m_dialog.wasCanceled();
}

} // namespace vantrel
