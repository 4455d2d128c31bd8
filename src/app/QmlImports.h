#pragma once

class QQmlEngine;

// Makes our QML modules importable in an engine, the same way for the
// launcher and for anything else that shows its views (tests, screenshot
// programs): each module is a static library compiled into the program and
// found under qrc:/qt/qml. Call it before the engine loads any of them.
namespace QmlImports {

void setUp(QQmlEngine &engine);

} // namespace QmlImports
