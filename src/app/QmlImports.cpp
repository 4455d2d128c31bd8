#include "QmlImports.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

// Here, beside the one function every user calls, so that linking the
// function links the plugins' registrations with it.
Q_IMPORT_QML_PLUGIN(Orvane_AppPlugin)
Q_IMPORT_QML_PLUGIN(Orvane_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Orvane_LogsPlugin)
Q_IMPORT_QML_PLUGIN(Orvane_LogViewsPlugin)
Q_IMPORT_QML_PLUGIN(Orvane_ModelPlugin)
Q_IMPORT_QML_PLUGIN(Orvane_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Orvane_TunnelsPlugin)
Q_IMPORT_QML_PLUGIN(Orvane_TunnelViewsPlugin)

namespace QmlImports {

void setUp(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

} // namespace QmlImports
