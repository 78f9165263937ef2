#include "forms/MousePointer.h"
#include "core/Error.h"

#include <QApplication>
#include <QCursor>

namespace vantrel {

namespace {
bool hourglassShown()
{
    const QCursor *shown = QApplication::overrideCursor();
    return shown && shown->shape() == Qt::WaitCursor;
}
} // namespace

// Held by Qt's override cursor itself, not beside it, so the two can never disagree.
void MousePointer::set(int value)
{
    if (value != Default && value != Hourglass)
        throw Error(ErrorCatalog::InvalidCall);
    if (value == Hourglass) {
        // Qt's override cursor stacks: push it once.
        if (!hourglassShown())
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    } else {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
}

int MousePointer::value()
{
    return hourglassShown() ? Hourglass : Default;
}

} // namespace vantrel
