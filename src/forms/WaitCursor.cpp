#include "forms/WaitCursor.h"

#include <QApplication>
#include <QCursor>
#include <atomic>

namespace vantrel {

namespace {
// Atomic so that shown() may be asked from another thread while this one waits on a server.
std::atomic<int> depth = 0;
} // namespace

WaitCursor::WaitCursor()
{
    if (depth++ == 0 && qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor()
{
    if (--depth == 0 && qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::restoreOverrideCursor();
}

bool WaitCursor::shown()
{
    return depth > 0;
}

} // namespace vantrel
