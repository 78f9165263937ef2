#pragma once
#include <QGenericPlugin>

// Qt loads this from QT_PLUGIN_PATH/generic when QT_QPA_GENERIC_PLUGINS names "vantrelfirstbook".
class FirstBookProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "FirstBookProbePlugin.json")
public:
    QObject *create(const QString &key, const QString &parameters) override;
};
