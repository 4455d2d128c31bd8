/*
 * Keeps one Theme for each engine as its direct child: in() finds or makes it, and QML's request
 * through create() ends in the same call, so the order of the two does not matter.
 */
#include "Theme.h"

#include <QQmlEngine>

Theme::Theme(QObject *parent)
    : QObject(parent)
{
}

Theme *Theme::in(QQmlEngine &engine)
{
    if (auto *theme = engine.findChild<Theme *>(QString(), Qt::FindDirectChildrenOnly))
        return theme;
    auto *theme = new Theme(&engine);
    // The engine's parenthood, not its garbage collector, decides its end.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

Theme *Theme::create(QQmlEngine *engine, QJSEngine *)
{
    return in(*engine);
}

void Theme::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    // The colours that depend on the appearance notify through this signal too.
    Q_EMIT darkChanged();
}

void Theme::setReduceMotion(bool reduceMotion)
{
    if (m_reduceMotion == reduceMotion)
        return;
    m_reduceMotion = reduceMotion;
    Q_EMIT reduceMotionChanged();
}
