#pragma once

#include <QGenericPlugin>

// Loaded into the built client by the test of the client as a process of its own
// (QT_PLUGIN_PATH names this library's folder, QT_QPA_GENERIC_PLUGINS its key), it makes
// the ClientDriver that plays the user's hands. It uses Qt alone: the client's own classes
// are known to it only by their names.
class ClientDriverPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "clientdriver.json")
public:
    QObject* create(const QString& name, const QString& spec) override;
};
