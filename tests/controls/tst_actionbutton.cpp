// The shared buttons every clickable item of the views is built on: a click,
// Space, Return or Enter and the press action of a screen reader all do the
// same, and keyboard focus shows.
#include "ViewFixture.h"

#include <QAccessible>
#include <QQuickItem>
#include <QTest>

namespace {

const QByteArray host = R"(
import QtQuick
import QtQuick.Controls.Fusion
import Orvane.Controls

Pane {
    id: host
    property int clicks: 0
    property int toggles: 0
    property int menuTriggers: 0
    property bool buttonsEnabled: true
    padding: 20

    Column {
        spacing: 10
        ActionButton {
            objectName: "plain"
            text: "开始"
            width: 80
            height: 30
            enabled: host.buttonsEnabled
            onClicked: host.clicks++
        }
        BorderedButton {
            objectName: "bordered"
            text: "官网"
            enabled: host.buttonsEnabled
            onClicked: host.clicks++
        }
        ToolbarIconButton {
            objectName: "icon"
            text: "刷新"
            symbol: "arrow.clockwise"
            iconSize: 16
            controlSize: 32
            enabled: host.buttonsEnabled
            onClicked: host.clicks++
        }
        ActionButton {
            objectName: "checkable"
            text: "置顶"
            width: 80
            height: 30
            checkable: true
            enabled: host.buttonsEnabled
            onClicked: host.clicks++
            onToggled: host.toggles++
        }
        MenuButton {
            objectName: "menuButton"
            text: "筛选"
            width: 80
            height: 30
            ActionMenuItem {
                objectName: "menuItem"
                text: "全部"
                onTriggered: host.menuTriggers++
            }
        }
    }
}
)";

// Data rows carry a route as a plain int, and the tests cast it back with Route(route), so the
// enum needs no registration with Qt's meta-type system.
enum Route { Click, Space, Return, Enter, PressAction, ToggleAction };

} // namespace

class TestActionButton : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and again for every data row, so each starts with its
    // counters at 0, its buttons enabled and the checkable one unchecked.
    void init();
    void everyRouteActsOnce_data();
    void everyRouteActsOnce();
    void disabledButtonRefusesEveryRoute_data();
    void disabledButtonRefusesEveryRoute();
    void heldReturnActsOnce();
    void checkableButtonTogglesOnEveryRoute_data();
    void checkableButtonTogglesOnEveryRoute();
    void focusRingShowsForKeyboardFocusOnly();
    void menuOpensAndTriggersFromKeysAndPressAction_data();
    void menuOpensAndTriggersFromKeysAndPressAction();

private:
    // Presses the button once by the given route. The key routes give it focus first, because the
    // key is sent to the window, which hands it to whichever item has focus.
    void perform(QQuickItem *button, Route route);
    // Reads one of the host's counters by property name. A name the host lacks would also read as
    // 0, so the names must match those in the QML text.
    int count(const char *name) const { return m_view->root()->property(name).toInt(); }

    // Replaced by init for each row. Item pointers taken from an earlier view must not be kept,
    // since the items go with it.
    std::unique_ptr<ViewFixture> m_view;
};

void TestActionButton::init()
{
    // Any warning, such as a QML binding error, fails the test. The setting lasts for one test
    // function only, so it is made here, and before the view is loaded so that warnings from
    // loading count too.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    m_view = std::make_unique<ViewFixture>();
    QVERIFY(m_view->loadText(host, {}, QSize(300, 400)));
}

void TestActionButton::perform(QQuickItem *button, Route route)
{
    const auto key = [&](Qt::Key key) {
        button->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&m_view->window(), key);
    };
    switch (route) {
    case Click:
        m_view->click(button);
        break;
    case Space:
        key(Qt::Key_Space);
        break;
    case Return:
        key(Qt::Key_Return);
        break;
    case Enter:
        key(Qt::Key_Enter);
        break;
    case PressAction:
        ViewFixture::accessiblePress(button);
        break;
    case ToggleAction:
        // Asks for the toggle action through the accessibility interface, as a screen reader does
        // for a checkable button, without any mouse or key event.
        ViewFixture::accessible(button)->actionInterface()->doAction(
            QAccessibleActionInterface::toggleAction());
        break;
    }
}

void TestActionButton::everyRouteActsOnce_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("route");
    const QList<std::pair<const char *, Route>> routes { { "click", Click }, { "Space", Space },
        { "Return", Return }, { "Enter", Enter }, { "press action", PressAction } };
    // Three buttons by five routes give 15 rows, named like "plain, click" or "icon, press
    // action". The second string is the accessible name the button must report.
    for (const auto &[button, name] :
        { std::pair { "plain", "开始" }, { "bordered", "官网" }, { "icon", "刷新" } }) {
        for (const auto &[routeName, route] : routes)
            QTest::addRow("%s, %s", button, routeName) << button << QString::fromUtf8(name) << int(route);
    }
}

void TestActionButton::everyRouteActsOnce()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    QFETCH(int, route);
    QQuickItem *item = m_view->item(button);

    // The name is the button's text, even where only a symbol is drawn.
    QAccessibleInterface *accessible = ViewFixture::accessible(item);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    // A button that is not checkable offers the press action and no toggle action, so a screen
    // reader does not announce a state it lacks.
    const QStringList actions = accessible->actionInterface()->actionNames();
    QVERIFY(actions.contains(QAccessibleActionInterface::pressAction()));
    QVERIFY(!actions.contains(QAccessibleActionInterface::toggleAction()));

    perform(item, Route(route));
    // The count started at 0, so 1 rules out both a route that does nothing and one that acts
    // twice, say on key press and again on release.
    QCOMPARE(count("clicks"), 1);
}

// One row per way of pressing a button, toggle action included.
static void addEveryRoute()
{
    QTest::addColumn<int>("route");
    QTest::newRow("click") << int(Click);
    QTest::newRow("Space") << int(Space);
    QTest::newRow("Return") << int(Return);
    QTest::newRow("press action") << int(PressAction);
    QTest::newRow("toggle action") << int(ToggleAction);
}

void TestActionButton::disabledButtonRefusesEveryRoute_data()
{
    addEveryRoute();
}

void TestActionButton::disabledButtonRefusesEveryRoute()
{
    QFETCH(int, route);
    m_view->root()->setProperty("buttonsEnabled", false);
    // All four buttons add to the same clicks counter, so one check for 0 after the loop covers
    // them together. The toggle row also sends its action to the three buttons that do not offer
    // it.
    for (const char *button : { "plain", "bordered", "icon", "checkable" })
        perform(m_view->item(QString::fromLatin1(button)), Route(route));
    QCOMPARE(count("clicks"), 0);
    // A toggle could change the state without a click being counted, so the state is checked as
    // well.
    QVERIFY(!m_view->item(QStringLiteral("checkable"))->property("checked").toBool());
}

void TestActionButton::heldReturnActsOnce()
{
    QQuickItem *button = m_view->item(QStringLiteral("plain"));
    button->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyPress(&m_view->window(), Qt::Key_Return);
    for (int repeat = 0; repeat < 3; ++repeat) {
        // The last argument marks the event as an auto-repeat, which QTest::keyPress does not do,
        // so the event is built by hand. sendEvent delivers it before returning, so it can live on
        // the stack.
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(&m_view->window(), &held);
    }
    QTest::keyRelease(&m_view->window(), Qt::Key_Return);
    // One real press, three repeats and one release make one click. A button that acted on each
    // press event would count 4.
    QCOMPARE(count("clicks"), 1);
}

void TestActionButton::checkableButtonTogglesOnEveryRoute_data()
{
    addEveryRoute();
}

void TestActionButton::checkableButtonTogglesOnEveryRoute()
{
    QFETCH(int, route);
    QQuickItem *button = m_view->item(QStringLiteral("checkable"));

    // The first press must check the button and the second uncheck it. Each must signal both
    // toggled and clicked, whichever route is used, hence 2 of each at the end.
    perform(button, Route(route));
    QVERIFY(button->property("checked").toBool());
    perform(button, Route(route));
    QVERIFY(!button->property("checked").toBool());
    QCOMPARE(count("toggles"), 2);
    QCOMPARE(count("clicks"), 2);
}

void TestActionButton::focusRingShowsForKeyboardFocusOnly()
{
    // Looks up the ring by object name inside the button. The steps below build on each other, as
    // each one starts from the focus the last one left.
    const auto ringShown = [this](const char *button) {
        return m_view->item(QString::fromLatin1(button))
            ->findChild<QQuickItem *>(QStringLiteral("focusRing"))
            ->isVisible();
    };
    QVERIFY(!ringShown("plain"));

    // Tab starts at the first button, and moves on to the next.
    QTest::keyClick(&m_view->window(), Qt::Key_Tab);
    QVERIFY(m_view->item(QStringLiteral("plain"))->hasActiveFocus());
    QVERIFY(ringShown("plain"));
    QTest::keyClick(&m_view->window(), Qt::Key_Tab);
    // The ring has to leave the button that lost focus as well as appear on the one that gained
    // it.
    QVERIFY(!ringShown("plain"));
    QVERIFY(ringShown("bordered"));

    // A click focuses the button without a ring.
    m_view->click(m_view->item(QStringLiteral("icon")));
    QVERIFY(m_view->item(QStringLiteral("icon"))->hasActiveFocus());
    QVERIFY(!ringShown("icon"));
    QVERIFY(!ringShown("bordered"));
}

void TestActionButton::menuOpensAndTriggersFromKeysAndPressAction_data()
{
    QTest::addColumn<bool>("keys");
    // True drives both the button and its menu item with keys, false drives both with the press
    // action.
    QTest::newRow("keys") << true;
    QTest::newRow("press action") << false;
}

void TestActionButton::menuOpensAndTriggersFromKeysAndPressAction()
{
    QFETCH(bool, keys);
    QQuickItem *button = m_view->item(QStringLiteral("menuButton"));
    auto *menu = button->property("menu").value<QObject *>();

    if (keys) {
        button->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&m_view->window(), Qt::Key_Return);
    } else {
        ViewFixture::accessiblePress(button);
    }
    // A popup counts as opened only once its enter transition has ended, so this waits instead of
    // checking at once.
    QTRY_VERIFY(menu->property("opened").toBool());

    QQuickItem *item = m_view->item(QStringLiteral("menuItem"));
    QCOMPARE(ViewFixture::accessible(item)->text(QAccessible::Name), QStringLiteral("全部"));
    if (keys) {
        // Down moves focus from the opened menu to its only item, and Return then triggers it.
        QTest::keyClick(&m_view->window(), Qt::Key_Down);
        QVERIFY(item->hasActiveFocus());
        QTest::keyClick(&m_view->window(), Qt::Key_Return);
    } else {
        ViewFixture::accessiblePress(item);
    }
    QCOMPARE(count("menuTriggers"), 1);
    // The trigger is counted at once, but the menu stays visible until its exit transition is
    // over, so closing is waited for.
    QTRY_VERIFY(!menu->property("visible").toBool());
}

QTEST_MAIN(TestActionButton)
#include "tst_actionbutton.moc"
