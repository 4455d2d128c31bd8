#pragma once

#include <QPoint>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QVariantMap>
#include <memory>

class QAccessibleInterface;
class QQuickItem;
class Theme;

// Shows one of our QML views in an offscreen window, the way the launcher
// loads them, and helps a test find and poke at items by objectName.
//
// A program that shows our views links orvane_app_views, calls
// QmlImports::setUp on its engine (which links every module's types and adds
// "qrc:/qt/qml" to the import paths, where Qt 6.4 does not look by itself)
// and loads qrc:/qt/qml/Orvane/App/MainWindow.qml (the
// launcher, loadWindow() here) or one view such as ContentView.qml (load())
// with the launcher model as the required property `launcher`. The fixture
// also reaches an item's accessible interface and its press action.
class ViewFixture {
public:
    ViewFixture();
    ~ViewFixture();

    // Loads a view of our modules by qrc: URL.
    QQuickItem *load(const QUrl &url, const QVariantMap &properties, QSize size = {});
    // Loads a small test host written inline.
    QQuickItem *loadText(const QByteArray &qml, const QVariantMap &properties = {}, QSize size = {});
    // Loads a view whose root is a window of its own (the main window) and
    // shows it; items are then looked up under its content item.
    QQuickWindow *loadWindow(const QUrl &url, const QVariantMap &properties);

    QQmlEngine &engine() { return m_engine; }
    // The theme the views of this engine read, as the application sets it.
    Theme &theme();
    QQuickWindow &window() { return *m_window; }
    QQuickItem *root() const { return m_root.get(); }

    // The item with this objectName under the root; fails the test if none.
    QQuickItem *item(const QString &objectName) const;

    void click(QQuickItem *item);
    // The ways a user works a control: with the pointer, the Space key (on
    // keyFocus, the control itself unless given), or a screen reader's
    // press or toggle action.
    enum class Route { Click, Space, PressAction, ToggleAction };
    void operate(QQuickItem *control, Route route, QQuickItem *keyFocus = nullptr);
    // A data table of every route, in the column "route".
    static void addRouteRows();
    void hover(QQuickItem *item);
    void hoverAway();

    // What a screen reader sees of an item, and its press and toggle actions.
    static QAccessibleInterface *accessible(QObject *object);
    static void accessiblePress(QQuickItem *item);
    static void accessibleToggle(QQuickItem *item);
    // The object behind an item's Accessible.* properties, or null if the
    // view sets none of them.
    static QObject *accessibleProperties(QQuickItem *item);

private:
    QQuickItem *show(class QQmlComponent &component, const QVariantMap &properties, QSize size);
    // Shows the window and waits for its first frame.
    bool showWindow();
    QPoint centreOf(QQuickItem *item) const;

    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_root;
};
