/*
 * Loads QML into an offscreen window and lets tests find and operate its items. Views and inline
 * hosts pass through show(), which puts the root item into the fixture's window, while
 * loadWindow() replaces that window with the loaded one. Both end in showWindow(), which returns
 * only after the first frame or a timeout, so a load must succeed before items are looked up or
 * worked. Pointer and key input goes through the window, and the accessible actions go through
 * Qt's accessibility interfaces.
 */
#include "ViewFixture.h"

#include "FirstFrame.h"
#include "QmlImports.h"
#include "Theme.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSet>
#include <QTest>

#include <algorithm>

ViewFixture::ViewFixture()
    : m_window(std::make_unique<QQuickWindow>())
{
    QmlImports::setUp(m_engine);
}

ViewFixture::~ViewFixture()
{
    // The root goes before the window it draws in.
    m_root.reset();
}

Theme &ViewFixture::theme()
{
    return *Theme::in(m_engine);
}

QQuickItem *ViewFixture::load(const QUrl &url, const QVariantMap &properties, QSize size)
{
    // A qrc: URL loads synchronously, so show() can check the component at once. The component may
    // go on return; the object it made lives on.
    QQmlComponent component(&m_engine, url);
    return show(component, properties, size);
}

QQuickItem *ViewFixture::loadText(const QByteArray &qml, const QVariantMap &properties, QSize size)
{
    QQmlComponent component(&m_engine);
    // The URL is the base against which the inline text resolves relative imports and names itself
    // in error messages.
    component.setData(qml, QUrl(QStringLiteral("qrc:/test/Host.qml")));
    return show(component, properties, size);
}

QQuickWindow *ViewFixture::loadWindow(const QUrl &url, const QVariantMap &properties)
{
    QQmlComponent component(&m_engine, url);
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    if (!window) {
        qWarning("%s", qPrintable(component.errorString()));
        return nullptr;
    }
    static_cast<void>(object.release()); // now m_window's
    // An earlier root still draws in the old window, so it goes first. A null root also makes
    // item() search the new window.
    m_root.reset();
    m_window.reset(window);
    if (!showWindow())
        return nullptr;
    return m_window.get();
}

QQuickItem *ViewFixture::show(QQmlComponent &component, const QVariantMap &properties, QSize size)
{
    // Qt 6.4 crashes creating a component that failed to load.
    if (!component.isReady()) {
        qWarning("%s", qPrintable(component.errorString()));
        return nullptr;
    }
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    if (!object) {
        qWarning("%s", qPrintable(component.errorString()));
        return nullptr;
    }
    m_root.reset(qobject_cast<QQuickItem *>(object.release()));
    if (!m_root)
        return nullptr;
    // Only the visual parent is set here; m_root keeps the ownership.
    m_root->setParentItem(m_window->contentItem());
    // The default size is invalid and so counts as empty. The implicit size then applies, rounded
    // up so that nothing is cut off: 120.2 by 40 becomes 121 by 40.
    if (size.isEmpty())
        size = QSize(qCeil(m_root->implicitWidth()), qCeil(m_root->implicitHeight()));
    m_root->setSize(size);
    m_window->resize(size);
    if (!showWindow())
        return nullptr;
    return m_root.get();
}

bool ViewFixture::showWindow()
{
    // Views build what their first frame does not show once it is out;
    // tests look at the whole view.
    FirstFrame::watch(m_window.get());
    // The watch is already in place, so the first frame can't slip by unseen.
    m_window->show();
    // Exposure comes first, as a window that isn't exposed may never draw. If either wait times
    // out, the loaders return null.
    return QTest::qWaitForWindowExposed(m_window.get())
        && QTest::qWaitFor([this] { return FirstFrame::hasShown(m_window.get()); });
}

namespace {

// Items made by a Repeater or a Loader are visual children only, and a
// popup's items are object children only: look through both trees.
QQuickItem *findItem(QObject *object, const QString &objectName, QSet<QObject *> &seen)
{
    // An item is often both an object child and a visual child of the same parent; the set keeps
    // it from being searched twice.
    if (!object || seen.contains(object))
        return nullptr;
    seen.insert(object);
    auto *item = qobject_cast<QQuickItem *>(object);
    // An object that has the name but is no item is passed over, though its children are still
    // searched.
    if (item && object->objectName() == objectName)
        return item;
    QObjectList next = object->children();
    if (item) {
        for (QQuickItem *child : item->childItems())
            next.append(child);
    }
    // Goes depth first, object children before visual ones, so where a name occurs twice the first
    // one met in that order wins.
    for (QObject *child : std::as_const(next)) {
        if (QQuickItem *found = findItem(child, objectName, seen))
            return found;
    }
    return nullptr;
}

} // namespace

QQuickItem *ViewFixture::item(const QString &objectName) const
{
    QSet<QObject *> seen;
    QQuickItem *found = findItem(m_root ? m_root.get() : m_window->contentItem(), objectName, seen);
    if (!found)
        qWarning("no item named %s", qPrintable(objectName));
    return found;
}

QPoint ViewFixture::centreOf(QQuickItem *item) const
{
    // Gives window coordinates, as the mouse events need: an unscaled 100 by 30 item at (20, 10)
    // in the scene yields (70, 25).
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

void ViewFixture::click(QQuickItem *item)
{
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(item));
}

void ViewFixture::operate(QQuickItem *control, Route route, QQuickItem *keyFocus)
{
    switch (route) {
    case Route::Click:
        click(control);
        break;
    // The window hands key events to the item with active focus, so the focus must move before the
    // key is sent.
    case Route::Space:
        (keyFocus ? keyFocus : control)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window.get(), Qt::Key_Space);
        break;
    case Route::PressAction:
        accessiblePress(control);
        break;
    case Route::ToggleAction:
        accessibleToggle(control);
        break;
    }
}

void ViewFixture::addRouteRows()
{
    // Fills the current test's data table, so call it from a _data function; the test then runs
    // once for each row.
    QTest::addColumn<Route>("route");
    QTest::newRow("click") << Route::Click;
    QTest::newRow("Space") << Route::Space;
    QTest::newRow("press action") << Route::PressAction;
    QTest::newRow("toggle action") << Route::ToggleAction;
}

void ViewFixture::hover(QQuickItem *item)
{
    // Qt drops a move to where the pointer already is, which an earlier
    // test's window may have left it: come from the corner. (Where to is
    // known before: the corner may take away an item the pointer shows.)
    const QPoint centre = centreOf(item);
    QTest::mouseMove(m_window.get(), QPoint(0, 0));
    QTest::mouseMove(m_window.get(), centre);
}

void ViewFixture::hoverAway()
{
    // The last pixel still inside: (399, 299) in a 400 by 300 window. An item that covers this
    // corner would be hovered instead.
    QTest::mouseMove(m_window.get(), QPoint(m_window->width() - 1, m_window->height() - 1));
}

QAccessibleInterface *ViewFixture::accessible(QObject *object)
{
    // Qt keeps the interface in its own cache, so callers must not delete it.
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(object);
    if (!interface)
        qWarning("%s has no accessible interface", qPrintable(object->objectName()));
    return interface;
}

namespace {

void doAccessibleAction(QQuickItem *item, const QString &action)
{
    QAccessibleInterface *interface = ViewFixture::accessible(item);
    // A missing interface was already reported by accessible(), so only a missing action interface
    // warns below.
    if (interface && interface->actionInterface())
        interface->actionInterface()->doAction(action);
    else if (interface)
        qWarning("%s has no actions", qPrintable(item->objectName()));
}

} // namespace

void ViewFixture::accessiblePress(QQuickItem *item)
{
    doAccessibleAction(item, QAccessibleActionInterface::pressAction());
}

void ViewFixture::accessibleToggle(QQuickItem *item)
{
    doAccessibleAction(item, QAccessibleActionInterface::toggleAction());
}

QObject *ViewFixture::accessibleProperties(QQuickItem *item)
{
    const QObjectList &children = item->children();
    const auto found = std::find_if(children.cbegin(), children.cend(), [](const QObject *child) {
        // The attached type is private to Qt, so it is recognised by its class name among the
        // item's direct children.
        return qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0;
    });
    return found == children.cend() ? nullptr : *found;
}
