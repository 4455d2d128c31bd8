#include "QmlImports.h"

#include <QQmlEngine>

#include <array>

// Each module's types are registered by a function its library defines;
// the engine calls it when a view first imports the module. Nothing else
// refers to these functions, so a static library would leave them out of
// the program: naming them here, beside the one function every user calls,
// links them with it. (No plugin per module: every static plugin's
// metadata is parsed again each time Qt looks for a plugin by name, which
// happens for every new class that a screen-reader interface is made for.)
void qml_register_types_Orvane_App();
void qml_register_types_Orvane_Controls();
void qml_register_types_Orvane_Logs();
void qml_register_types_Orvane_LogViews();
void qml_register_types_Orvane_Model();
void qml_register_types_Orvane_Settings();
void qml_register_types_Orvane_Tunnels();
void qml_register_types_Orvane_TunnelViews();

namespace QmlImports {

void setUp(QQmlEngine &engine)
{
    static constexpr std::array registrations {
        qml_register_types_Orvane_App,
        qml_register_types_Orvane_Controls,
        qml_register_types_Orvane_Logs,
        qml_register_types_Orvane_LogViews,
        qml_register_types_Orvane_Model,
        qml_register_types_Orvane_Settings,
        qml_register_types_Orvane_Tunnels,
        qml_register_types_Orvane_TunnelViews,
    };
    // Read through a volatile pointer, so that the compiler keeps the
    // references.
    [[maybe_unused]] const auto *volatile kept = registrations.data();
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

} // namespace QmlImports
