#include "FirstBookProbePlugin.h"
#include "FirstBookProbe.h"

QObject *FirstBookProbePlugin::create(const QString &key, const QString &)
{
    if (key.compare(QLatin1String("vantrelfirstbook"), Qt::CaseInsensitive) != 0)
        return nullptr;
    // No parent: QGuiApplication deletes the generic plugins' objects itself.
    return new FirstBookProbe;
}
