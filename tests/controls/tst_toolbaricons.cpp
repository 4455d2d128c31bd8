/*
 * Loads a row of icon controls from inline QML, works them by hovering and clicking through
 * ViewFixture, and reads the outcome back from object names and properties. The host's root item
 * is the channel both ways: tests set buttonEnabled and spinning on it and read clicks from it.
 * Every test starts with reduced motion on, so end values can be compared at once. The tests about
 * the fade and the spin turn it off first and poll instead.
 */
#include "Theme.h"
#include "ViewFixture.h"

#include <QQuickItem>
#include <QTest>

namespace {

// A row of the four icon controls as the tabs use them.
const QByteArray host = R"(
import QtQuick
import QtQuick.Controls.Fusion
import Orvane.Controls

Pane {
    property int clicks: 0
    property bool buttonEnabled: true
    property bool spinning: false
    padding: 20

    Row {
        spacing: 20
        ToolbarIconButton {
            objectName: "button"
            symbol: "arrow.clockwise"
            iconSize: 16
            controlSize: 32
            enabled: buttonEnabled
            isSpinning: spinning
            onClicked: clicks++
        }
        ToolbarIconMenu {
            objectName: "menu"
            symbol: "line.3.horizontal.decrease"
            iconSize: 18
            controlSize: 32
            MenuItem { objectName: "menuItem"; text: "全部" }
        }
        ToolbarHelpIcon {
            objectName: "help"
            symbol: "questionmark.circle"
            iconSize: 14
            controlSize: 22
            help: "远程管理允许你在网页上管理本机的隧道"
        }
    }
}
)";

// The control must have a descendant item with this object name; findChild searches the whole
// subtree, not just direct children.
QColor highlightOf(QQuickItem *control)
{
    return control->findChild<QQuickItem *>(QStringLiteral("highlight"))->property("color").value<QColor>();
}

// Reads the angle, in degrees, of the symbol inside the control; the control itself is not what
// turns.
qreal rotationOf(QQuickItem *control)
{
    return control->findChild<QQuickItem *>(QStringLiteral("symbol"))->rotation();
}

} // namespace

class TestToolbarIcons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void buttonHighlightsAndClicksOnlyWhenEnabled_data();
    void buttonHighlightsAndClicksOnlyWhenEnabled();
    void highlightFadesInWithMotion();
    void spinsUntilSwitchedOffThenRestsUpright();
    void menuOpensAndClosesWithoutArrow();
    void helpShowsWhileHovered();

private:
    // Replaced in init(), which destroys the view of the previous test or data row, so clicks
    // starts from 0 again.
    std::unique_ptr<ViewFixture> m_view;
};

void TestToolbarIcons::init()
{
    // Set before the QML is loaded, so that a warning while loading, such as a binding error,
    // fails the test too.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    m_view = std::make_unique<ViewFixture>();
    m_view->theme().setReduceMotion(true);
    // A failed check in init() makes QTest skip the test function, so the tests can rely on a
    // loaded view.
    QVERIFY(m_view->loadText(host, {}, QSize(600, 400)));
}

void TestToolbarIcons::buttonHighlightsAndClicksOnlyWhenEnabled_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<double>("highlight");
    QTest::addColumn<int>("clicks");
    QTest::newRow("enabled") << true << 0.1 << 1;
    QTest::newRow("disabled") << false << 0.0 << 0;
}

void TestToolbarIcons::buttonHighlightsAndClicksOnlyWhenEnabled()
{
    QFETCH(bool, enabled);
    QFETCH(double, highlight);
    QFETCH(int, clicks);
    m_view->root()->setProperty("buttonEnabled", enabled);
    QQuickItem *button = m_view->item(QStringLiteral("button"));

    QCOMPARE(highlightOf(button).alphaF(), 0.0);
    m_view->hover(button);
    // Compared in whole hundredths because a QColor stores its channels as integers: 0.1 comes
    // back as about 0.10001, and both sides round to 10.
    QCOMPARE(qRound(highlightOf(button).alphaF() * 100), qRound(highlight * 100));
    m_view->click(button);
    QCOMPARE(m_view->root()->property("clicks").toInt(), clicks);

    m_view->hoverAway();
    QCOMPARE(highlightOf(button).alphaF(), 0.0);
}

void TestToolbarIcons::highlightFadesInWithMotion()
{
    m_view->theme().setReduceMotion(false);
    QQuickItem *button = m_view->item(QStringLiteral("button"));
    m_view->hover(button);
    // Right after the hover the fade must still be short of its end value; the next line then
    // polls until it gets there.
    QVERIFY(highlightOf(button).alphaF() < 0.1);
    QTRY_COMPARE(qRound(highlightOf(button).alphaF() * 100), 10);
}

void TestToolbarIcons::spinsUntilSwitchedOffThenRestsUpright()
{
    m_view->theme().setReduceMotion(false);
    QQuickItem *button = m_view->item(QStringLiteral("button"));
    QQuickItem *symbol = button->findChild<QQuickItem *>(QStringLiteral("symbol"));
    QCOMPARE(rotationOf(button), 0.0);

    // Turning past a full turn shows as the angle wrapping around; the
    // rotation keeps going after that.
    int wraps = 0;
    qreal last = 0;
    // A drop in the angle counts as a wrap, for example 350 followed by 10. The return to 0 when
    // the spin stops may count as well, but wraps has been checked by then.
    connect(symbol, &QQuickItem::rotationChanged, this, [&] {
        if (symbol->rotation() < last)
            ++wraps;
        last = symbol->rotation();
    });
    m_view->root()->setProperty("spinning", true);
    // Two wraps show that the turn repeats rather than running once. The 10 seconds are a limit,
    // not a fixed wait.
    QTRY_VERIFY_WITH_TIMEOUT(wraps >= 2, 10000);

    m_view->root()->setProperty("spinning", false);
    QTRY_COMPARE(rotationOf(button), 0.0);
    // A symbol that still turned could pass through 0 just as it is polled, so the angle is read
    // again a little later.
    QTest::qWait(100);
    QCOMPARE(rotationOf(button), 0.0);
}

void TestToolbarIcons::menuOpensAndClosesWithoutArrow()
{
    QQuickItem *menuButton = m_view->item(QStringLiteral("menu"));
    // A Controls button draws its drop-down arrow as its indicator item, so null means no arrow.
    QCOMPARE(menuButton->property("indicator").value<QQuickItem *>(), nullptr);
    QObject *menu = menuButton->property("menu").value<QObject *>();
    QVERIFY(menu);

    m_view->click(menuButton);
    // A popup reports opened only once its enter transition is done, hence the polling.
    QTRY_VERIFY(menu->property("opened").toBool());
    // The MenuItem declared inside the control in the host must end up in the menu.
    QCOMPARE(menu->property("count").toInt(), 1);

    // The second click must close the menu and not open it again.
    m_view->click(menuButton);
    QTRY_VERIFY(!menu->property("visible").toBool());
}

void TestToolbarIcons::helpShowsWhileHovered()
{
    QQuickItem *help = m_view->item(QStringLiteral("help"));
    // The popover is built when first needed.
    QObject *popover = help->property("popover").value<QObject *>();
    QVERIFY(!popover || !popover->property("visible").toBool());

    m_view->hover(help);
    // Read again after the hover, since the first read may have given null.
    popover = help->property("popover").value<QObject *>();
    QVERIFY(popover);
    QCOMPARE(popover->objectName(), QStringLiteral("helpPopover"));
    QVERIFY(popover->property("visible").toBool());
    auto *text = popover->findChild<QQuickItem *>(QStringLiteral("helpText"));
    QCOMPARE(text->property("text").toString(), QStringLiteral("远程管理允许你在网页上管理本机的隧道"));
    QTRY_COMPARE(text->width(), 280.0);
    QCOMPARE(text->property("font").value<QFont>().pixelSize(), 12);

    m_view->hoverAway();
    QTRY_VERIFY(!popover->property("visible").toBool());
}

QTEST_MAIN(TestToolbarIcons)
#include "tst_toolbaricons.moc"
