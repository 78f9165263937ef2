#pragma once
#include <QProgressDialog>
#include <QString>

class QWidget;

namespace vantrel {

// A long run's progress box, titled Vantrel, with 取消: shown when the run takes longer than
// half a second, window-modal, so the windows stay drawn and the button answers.
class ProgressBox {
public:
    ProgressBox(QWidget *parent, const QString &objectName, const QString &text);

    // Moves the bar (any range: 64-bit counts are scaled); false once the user has cancelled.
    bool update(qint64 done, qint64 total);
    QProgressDialog &dialog() { return m_dialog; }

private:
    QProgressDialog m_dialog;
};

} // namespace vantrel
