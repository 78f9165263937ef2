#include "forms/MousePointer.h"
#include "core/Error.h"

#include <QApplication>
#include <QCursor>

namespace vantrel {

namespace {
int current = MousePointer::Default;
}

void MousePointer::set(int value)
{
    if (value != Default && value != Hourglass)
        throw Error(ErrorCatalog::InvalidCall);
    // Qt's override cursor stacks; push once on a change to the hourglass, pop it on the way back.
    if (value == current)
        return;
    if (value == Hourglass)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::restoreOverrideCursor();
    current = value;
}

int MousePointer::value()
{
    return current;
}

} // namespace vantrel
