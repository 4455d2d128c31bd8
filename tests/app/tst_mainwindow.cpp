// The main window as a whole: its own close and minimise buttons, the two
// quits from the keyboard and, without a tray, from the window itself, what
// a screen reader finds in it on every tab, and its resize band.
#include "LauncherForViews.h"
#include "Theme.h"
#include "ViewFixture.h"
#include "WindowResizeEdges.h"

#include <QAccessible>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

const QUrl mainWindow(QStringLiteral("qrc:/qt/qml/Orvane/App/MainWindow.qml"));

// The ways to operate a window button. The data table stores a route as int, and the test casts it
// back.
enum Route { Click, Space, Return, PressAction };

// Roles of controls a user operates, and those of them that are pressed.
const QList<QAccessible::Role> namedRoles { QAccessible::Button, QAccessible::CheckBox,
    QAccessible::RadioButton, QAccessible::PageTab, QAccessible::MenuItem, QAccessible::Link,
    QAccessible::ButtonMenu, QAccessible::ButtonDropDown, QAccessible::ComboBox, QAccessible::SpinBox,
    QAccessible::Slider, QAccessible::EditableText };
// Leaves out combo box, spin box, slider and text field, which need a name but no press action. A
// role added here must also be in namedRoles, because the audit skips roles missing there before
// it looks at actions.
const QList<QAccessible::Role> pressedRoles { QAccessible::Button, QAccessible::CheckBox,
    QAccessible::RadioButton, QAccessible::PageTab, QAccessible::MenuItem, QAccessible::Link,
    QAccessible::ButtonMenu, QAccessible::ButtonDropDown };

// Appends the node and then its descendants, depth first. The starting node must not be null; null
// children are skipped. Invisible nodes are kept, and the audit filters them.
void collect(QAccessibleInterface *node, QList<QAccessibleInterface *> &nodes)
{
    nodes.append(node);
    for (int i = 0; i < node->childCount(); ++i) {
        if (QAccessibleInterface *child = node->child(i))
            collect(child, nodes);
    }
}

void collect(QQuickItem *item, QList<QQuickItem *> &items)
{
    // Visibility in Qt Quick is inherited, so a hidden item hides its whole subtree and the walk
    // can stop here.
    if (!item->isVisible())
        return;
    items.append(item);
    for (QQuickItem *child : item->childItems())
        collect(child, items);
}

// Our buttons and switches carry the press action; Qt's own
// controls list it but ignore it.
bool isSharedControl(const QObject *object)
{
    // QML types get generated class names with a varying number at the end, so only the prefix is
    // compared. Climbing the superclasses also finds a control whose own type is derived from one
    // of the three.
    for (const QMetaObject *type = object->metaObject(); type; type = type->superClass()) {
        const QByteArray name = type->className();
        if (name.startsWith("ActionButton_QMLTYPE_") || name.startsWith("ActionMenuItem_QMLTYPE_")
            || name.startsWith("ModelSwitch_QMLTYPE_"))
            return true;
    }
    return false;
}

bool takesClicks(const QQuickItem *item)
{
    if (!item->isEnabled())
        return false;
    // The classes are tested by name, which avoids Qt's private headers.
    if (item->inherits("QQuickAbstractButton") || item->inherits("QQuickMouseArea"))
        return true;
    // A tap handler is no item, so it is found among the QObject children and not in childItems().
    // Just the direct children count, which ties the handler to the item it serves.
    const QObjectList &children = item->children();
    return std::any_of(children.cbegin(), children.cend(),
        [](const QObject *child) { return child->inherits("QQuickTapHandler"); });
}

QString describe(const QObject *object)
{
    return QStringLiteral("%1 \"%2\"")
        .arg(QLatin1String(object->metaObject()->className()), object->objectName());
}

// Every control a screen reader lists has a name and an action it really
// performs, and nothing that takes clicks is missing from its list (unless
// the view says it is no control, as the popup layer's blocker).
QStringList auditAccessibility(QQuickWindow &window)
{
    // Works in two passes: the accessibility tree yields the set of listed objects and the faults
    // of each control, then the visible item tree is searched for clickable items missing from
    // that set. Returns one line per problem, and an empty list when there is none.
    QStringList problems;
    QList<QAccessibleInterface *> nodes;
    collect(QAccessible::queryAccessibleInterface(&window), nodes);
    QSet<QObject *> listed;
    for (QAccessibleInterface *node : std::as_const(nodes)) {
        if (node->state().invisible)
            continue;
        // Recorded before the role filter, so an item listed under some other role still counts as
        // listed. Nodes reported as invisible never get here, and a clickable item behind one
        // shows up in the second pass.
        listed.insert(node->object());
        const QAccessible::Role role = node->role();
        const bool pressed = pressedRoles.contains(role);
        if (!namedRoles.contains(role))
            continue;
        if (node->text(QAccessible::Name).trimmed().isEmpty())
            problems.append(QStringLiteral("no name: ") + describe(node->object()));
        if (!pressed)
            continue;
        // A node without an action interface gives an empty list and is reported as having no
        // press action.
        const QStringList actions
            = node->actionInterface() ? node->actionInterface()->actionNames() : QStringList();
        // Offering the action is not enough: it must also belong to a shared control. A control
        // that fails both tests is reported once, for the missing action.
        if (!actions.contains(QAccessibleActionInterface::pressAction()))
            problems.append(QStringLiteral("no press action: ") + describe(node->object()));
        else if (!isSharedControl(node->object()))
            problems.append(QStringLiteral("press action not handled: ") + describe(node->object()));
    }

    QList<QQuickItem *> items;
    collect(window.contentItem(), items);
    for (QQuickItem *item : std::as_const(items)) {
        if (!takesClicks(item) || listed.contains(item))
            continue;
        // An item may stay off the list only if its accessible properties exist and set "ignored".
        const QObject *properties = ViewFixture::accessibleProperties(item);
        if (!properties || !properties->property("ignored").toBool())
            problems.append(QStringLiteral("takes clicks but is not listed: ") + describe(item));
    }
    return problems;
}

} // namespace

// Each test function, and each row of its table, gets a new launcher model and view from init().
// The window is not loaded there: a test first puts the model into the state it needs and then
// calls show().
class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void windowButtonsAreNamedAndWork_data();
    void windowButtonsAreNamedAndWork();
    void tabGoesFromTheTopLeftRoundTheWindow_data();
    void tabGoesFromTheTopLeftRoundTheWindow();
    void quitsReachTheWindowsSignals_data();
    void quitsReachTheWindowsSignals();
    void screenReaderFindsEveryControlNamedAndWorking_data();
    void screenReaderFindsEveryControlNamedAndWorking();
    void edgesAndCornersResize_data();
    void edgesAndCornersResize();

private:
    QQuickWindow *show(bool trayAvailable);

    // The window in m_view uses this launcher's model, so the launcher has to live longer. Members
    // are destroyed in reverse order, which keeps that true outside cleanup() as well.
    std::unique_ptr<LauncherForViews> m_launcher;
    std::unique_ptr<ViewFixture> m_view;
};

void TestMainWindow::init()
{
    // Turns any warning into a failure, including those from QML bindings. The pattern holds for
    // the current test function only, so it is set again each time, before anything that could
    // warn is created.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    m_launcher = std::make_unique<LauncherForViews>();
    m_view = std::make_unique<ViewFixture>();
    m_view->theme().setReduceMotion(true);
}

void TestMainWindow::cleanup()
{
    // The view goes first, since its window still refers to the launcher's model.
    m_view.reset();
    m_launcher.reset();
}

// Loads the main window with the launcher's model and the given tray state. Callers check the
// result for null before using it.
QQuickWindow *TestMainWindow::show(bool trayAvailable)
{
    return m_view->loadWindow(mainWindow,
        { { QStringLiteral("launcher"), QVariant::fromValue(m_launcher->model()) },
            { QStringLiteral("trayAvailable"), trayAvailable } });
}

// Crosses two buttons with four routes, which makes eight rows with names such as "closeButton,
// Space".
void TestMainWindow::windowButtonsAreNamedAndWork_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("route");
    for (const auto &[button, name] :
        { std::pair { "closeButton", "关闭" }, { "minimiseButton", "最小化" } }) {
        for (const auto &[routeName, route] : { std::pair { "click", Click }, { "Space", Space },
                 { "Return", Return }, { "press action", PressAction } })
            QTest::addRow("%s, %s", button, routeName) << button << QString::fromUtf8(name) << int(route);
    }
}

void TestMainWindow::windowButtonsAreNamedAndWork()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    QFETCH(int, route);
    QQuickWindow *window = show(true);
    QVERIFY(window);
    // Connected before the button is operated, so no signal is missed. The signal is named as a
    // string because Qt's public headers only forward-declare QQuickCloseEvent.
    QSignalSpy closing(window, SIGNAL(closing(QQuickCloseEvent *)));
    QQuickItem *item = m_view->item(button);
    QCOMPARE(ViewFixture::accessible(item)->text(QAccessible::Name), name);

    // The dots sit 20 from the left and the top, 20 apart.
    const QPointF dot = item->mapToScene({ 4, 4 });
    // The item's point (4, 4) must land on (20, 20) for the close button, which puts the item's
    // corner at (16, 16). For the minimise button the point lands on (40, 20).
    QCOMPARE(dot, QPointF(button == QLatin1String("closeButton") ? 20 : 40, 20));

    switch (Route(route)) {
    case Click:
        m_view->click(item);
        break;
    case Space:
    case Return:
        // Keys go to the item with active focus, so the button gets it first, with the reason it
        // would have after a Tab press.
        item->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, route == Space ? Qt::Key_Space : Qt::Key_Return);
        break;
    case PressAction:
        ViewFixture::accessiblePress(item);
        break;
    }
    // An exact count also catches a button that acts twice. Minimising must not ask the window to
    // close.
    if (button == QLatin1String("closeButton")) {
        QCOMPARE(closing.count(), 1);
    } else {
        QCOMPARE(closing.count(), 0);
        QVERIFY(window->windowStates().testFlag(Qt::WindowMinimized));
    }
}

void TestMainWindow::tabGoesFromTheTopLeftRoundTheWindow_data()
{
    QTest::addColumn<bool>("trayAvailable");
    QTest::addColumn<QStringList>("order");
    const QStringList tabs { "tab0", "tab1", "tab2", "tab3" };
    // The quit menu button is a tab stop only without a tray, between the window buttons and the
    // tabs.
    QTest::newRow("tray") << true << QStringList { "closeButton", "minimiseButton" } + tabs;
    QTest::newRow("no tray") << false
                             << QStringList { "closeButton", "minimiseButton", "quitMenuButton" } + tabs;
}

void TestMainWindow::tabGoesFromTheTopLeftRoundTheWindow()
{
    QFETCH(bool, trayAvailable);
    QFETCH(QStringList, order);
    m_launcher->setConnected(true);
    m_launcher->setUserStatus(User::LoggedIn);
    QQuickWindow *window = show(trayAvailable);
    QVERIFY(window);
    // With the service connected there is no banner: after the last tab
    // button Tab goes into the tab shown, the settings tab, whose first
    // control is the signed-in account's refresh button.
    order.append(QStringLiteral("refreshNodesButton"));
    // One Tab press per name, starting from the freshly loaded window: seven presses with a tray,
    // eight without. An additional stop anywhere shifts the rest and fails at the next name.
    for (const QString &name : std::as_const(order)) {
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(window->activeFocusItem(), m_view->item(name));
    }
}

// A row uses either keys or a menu item. Empty keys select the menu route, which needs a window
// without a tray.
void TestMainWindow::quitsReachTheWindowsSignals_data()
{
    QTest::addColumn<bool>("trayAvailable");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("menuItem");
    QTest::addColumn<bool>("full");
    QTest::newRow("Ctrl+Q") << true << QKeySequence(Qt::CTRL | Qt::Key_Q) << QString() << false;
    QTest::newRow("Ctrl+Alt+Q") << true << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q) << QString() << true;
    QTest::newRow("Ctrl+Q, no tray") << false << QKeySequence(Qt::CTRL | Qt::Key_Q) << QString() << false;
    QTest::newRow("menu: 退出") << false << QKeySequence() << "quitItem" << false;
    QTest::newRow("menu: 彻底退出") << false << QKeySequence() << "fullQuitItem" << true;
}

void TestMainWindow::quitsReachTheWindowsSignals()
{
    QFETCH(bool, trayAvailable);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, menuItem);
    QFETCH(bool, full);
    QQuickWindow *window = show(trayAvailable);
    QVERIFY(window);
    // These signals are not part of QQuickWindow, so they are looked up by name at run time.
    QSignalSpy quit(window, SIGNAL(quitRequested()));
    QSignalSpy fullQuit(window, SIGNAL(fullQuitRequested()));

    if (!keys.isEmpty()) {
        QTest::keySequence(window, keys);
    } else {
        // The menu has to be opened before one of its items is pressed.
        ViewFixture::accessiblePress(m_view->item(QStringLiteral("quitMenuButton")));
        ViewFixture::accessiblePress(m_view->item(menuItem));
    }
    // Both spies are checked, so Ctrl+Alt+Q must give 0 and 1: a full quit may not send the plain
    // signal too.
    QCOMPARE(quit.count(), full ? 0 : 1);
    QCOMPARE(fullQuit.count(), full ? 1 : 0);
}

void TestMainWindow::screenReaderFindsEveryControlNamedAndWorking_data()
{
    QTest::addColumn<bool>("trayAvailable");
    QTest::newRow("tray") << true;
    QTest::newRow("no tray") << false;
}

void TestMainWindow::screenReaderFindsEveryControlNamedAndWorking()
{
    QFETCH(bool, trayAvailable);
    // Every tab usable, and the banner a button.
    m_launcher->setConnected(true);
    m_launcher->setUserStatus(User::LoggedIn);
    m_launcher->setUpdateStatus(SoftwareUpdate::Ready);
    QQuickWindow *window = show(trayAvailable);
    QVERIFY(window);
    if (!trayAvailable) {
        // The audit passes over invisible items, so the menu is opened and awaited before the
        // first page is examined.
        ViewFixture::accessiblePress(m_view->item(QStringLiteral("quitMenuButton")));
        QTRY_VERIFY(m_view->item(QStringLiteral("fullQuitItem"))->isVisible());
    }

    // Collected over all four pages and checked once at the end, so a failing run reports every
    // problem with its page number.
    QStringList problems;
    for (int tab = 0; tab < 4; ++tab) {
        ViewFixture::accessiblePress(m_view->item(QStringLiteral("tab%1").arg(tab)));
        // Stops here if the press did not switch the page, as the audit would otherwise examine
        // the wrong one.
        QCOMPARE(m_view->item(QStringLiteral("contentView"))->property("displayedTab").toInt(), tab);
        for (const QString &problem : auditAccessibility(*window))
            problems.append(QStringLiteral("page %1: %2").arg(tab).arg(problem));
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestMainWindow::edgesAndCornersResize_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<Qt::Edges>("edges");
    QTest::addColumn<Qt::CursorShape>("cursor");
    // The window is 744 by 500: a band of 5 along each side, squares of 8
    // in the corners.
    QTest::newRow("left") << QPointF(2, 250) << Qt::Edges(Qt::LeftEdge) << Qt::SizeHorCursor;
    // The right band starts at 744 - 5 = 739, so x = 740 is inside it.
    QTest::newRow("right") << QPointF(740, 250) << Qt::Edges(Qt::RightEdge) << Qt::SizeHorCursor;
    QTest::newRow("top") << QPointF(372, 0) << Qt::Edges(Qt::TopEdge) << Qt::SizeVerCursor;
    QTest::newRow("bottom") << QPointF(372, 496) << Qt::Edges(Qt::BottomEdge) << Qt::SizeVerCursor;
    // At (7, 7) the point is outside both bands of 5 but inside the corner square of 8, so this
    // row depends on the square alone.
    QTest::newRow("top left") << QPointF(7, 7) << (Qt::TopEdge | Qt::LeftEdge) << Qt::SizeFDiagCursor;
    // The square starts at 744 - 8 = 736 and 500 - 8 = 492, while the bands start at 739 and 495.
    // Again only the square matches.
    QTest::newRow("bottom right") << QPointF(737, 493) << (Qt::BottomEdge | Qt::RightEdge)
                                  << Qt::SizeFDiagCursor;
    QTest::newRow("top right") << QPointF(740, 3) << (Qt::TopEdge | Qt::RightEdge) << Qt::SizeBDiagCursor;
    QTest::newRow("bottom left") << QPointF(3, 497) << (Qt::BottomEdge | Qt::LeftEdge) << Qt::SizeBDiagCursor;
    // The band covers x from 0 up to but not including 5, so this is the first position past it.
    // The next row does the same for the corner square with (8, 8).
    QTest::newRow("inside the left band") << QPointF(5, 250) << Qt::Edges() << Qt::ArrowCursor;
    QTest::newRow("inside, near a corner") << QPointF(8, 8) << Qt::Edges() << Qt::ArrowCursor;
    QTest::newRow("the close button") << QPointF(22, 22) << Qt::Edges() << Qt::ArrowCursor;
}

// The edges take the pointer only in their band, with the shape of the
// resize there; everywhere else the window's content gets it.
void TestMainWindow::edgesAndCornersResize()
{
    QFETCH(QPointF, point);
    QFETCH(Qt::Edges, edges);
    QFETCH(Qt::CursorShape, cursor);
    QQuickWindow *window = show(true);
    QVERIFY(window);
    // The points in the table are worked out for this size, so a different default size must fail
    // here first.
    QCOMPARE(window->size(), QSize(744, 500));
    QVERIFY(window->flags().testFlag(Qt::FramelessWindowHint));
    auto *resizeEdges = qobject_cast<WindowResizeEdges *>(m_view->item(QStringLiteral("resizeEdges")));
    QVERIFY(resizeEdges);

    // edgesAt() and contains() take the item's own coordinates, while the table gives window
    // positions.
    const QPointF local = resizeEdges->mapFromScene(point);
    QCOMPARE(resizeEdges->edgesAt(local), edges);
    // Qt Quick asks contains() whether an item is under the pointer. It must be false wherever
    // there is no edge, or the item would take clicks meant for the content below.
    QCOMPARE(resizeEdges->contains(local), edges != Qt::Edges());
    QCOMPARE(WindowResizeEdges::cursorFor(edges), cursor);
    // The live cursor is checked only inside the band. The retry allows for the move being handled
    // later by the event loop.
    if (edges) {
        QTest::mouseMove(window, point.toPoint());
        QTRY_COMPARE(resizeEdges->cursor().shape(), cursor);
    }
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
