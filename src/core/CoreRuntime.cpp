/*
 * Sets Qt's process-wide name and version; it must run before the data folder is looked up.
 */
#include "core/CoreRuntime.h"
#include "core/Version.h"

#include <QCoreApplication>

namespace vantrel {

void CoreRuntime::install()
{
    QCoreApplication::setApplicationName(QStringLiteral("Vantrel"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(applicationVersion));
}

} // namespace vantrel
