/*
 * Runs the tunnel tab's QML against a launcher model connected to a service fixture, operates the
 * page, and compares the items' properties with the model. init() builds the chain in a fixed
 * order (connect, log in, wait for tunnels, load the view), and cleanup() takes it down in
 * reverse. Cards are found by an object name made from the tunnel's id, so a test picks a tunnel
 * from the model and reaches its card through that id. Changes come back from the service
 * asynchronously, so expected changes are polled for.
 */
#include "ModelServiceFixture.h"
#include "Theme.h"
#include "ViewFixture.h"

#include <QAccessible>
#include <QQuickItem>
#include <QTest>

// The tunnel tab against a real service core: what the switch and the
// delete button send, and what the cards show of the answers.
class TestTunnelTabService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void switchFollowsTheServicesAnswer();
    void everyRouteOfTheSwitchAsksTheService_data();
    void everyRouteOfTheSwitchAsksTheService();
    void deleteRemovesTheCard();

private:
    QQuickItem *card(int id) const { return m_view->item(QStringLiteral("card %1").arg(id)); }
    QQuickItem *switchOf(int id) const;
    TunnelModel *firstTunnel() const { return m_fixture->model->tunnelStore().tunnels().first(); }

    // Declared before m_view, so default destruction also removes the view first; the page is
    // given pointers into this fixture's model.
    std::unique_ptr<ModelServiceFixture> m_fixture;
    std::unique_ptr<ViewFixture> m_view;
};

void TestTunnelTabService::init()
{
    // QML script errors are only logged as warnings, so this turns them into failures. Qt drops
    // the pattern after each test function, which is why it is set here.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError")));
    m_fixture = std::make_unique<ModelServiceFixture>();
    QVERIFY(m_fixture->connect());
    LauncherModel &model = *m_fixture->model;
    QVERIFY(m_fixture->service.login(*model.commands().rpc()));
    // The tests call first() on this list, which needs at least one entry.
    QTRY_VERIFY(!model.tunnels().displayedTunnels().isEmpty());
    m_view = std::make_unique<ViewFixture>();
    m_view->theme().setReduceMotion(true);
    QVERIFY(m_view->load(QUrl(QStringLiteral("qrc:/qt/qml/Orvane/TunnelViews/TunnelTab.qml")),
        { { QStringLiteral("tunnels"), QVariant::fromValue(&model.tunnels()) },
            { QStringLiteral("actions"), QVariant::fromValue(&model.tunnelActions()) } },
        QSize(1016, 700)));
}

void TestTunnelTabService::cleanup()
{
    m_view.reset();
    m_fixture.reset();
}

QQuickItem *TestTunnelTabService::switchOf(int id) const
{
    // Needs an existing card for id. The search goes down through nested children, and null means
    // the card has no such switch.
    const QList<QQuickItem *> switches
        = card(id)->findChildren<QQuickItem *>(QStringLiteral("enabledSwitch"));
    return switches.isEmpty() ? nullptr : switches.first();
}

void TestTunnelTabService::switchFollowsTheServicesAnswer()
{
    TunnelModel *tunnel = m_fixture->model->tunnels().displayedTunnels().first();
    const int id = tunnel->id();
    const bool was = tunnel->isEnabled();
    QQuickItem *toggle = switchOf(id);
    QVERIFY(toggle);
    QCOMPARE(toggle->property("checked").toBool(), was);

    // The service refuses: the switch shows the old state again.
    m_fixture->control().failMethod(
        QStringLiteral("UpdateTunnel"), grpc::Status(grpc::StatusCode::UNKNOWN, "refused"));
    m_view->click(toggle);
    QCOMPARE(toggle->property("checked").toBool(), was); // not before the service says so
    // A fixed wait, because the expected value is already there: a polling check would pass at
    // once, before the refusal had time to arrive.
    QTest::qWait(300);
    QCOMPARE(toggle->property("checked").toBool(), was);
    QCOMPARE(tunnel->isEnabled(), was);
    QVERIFY(m_fixture->platform.alerts.shown.isEmpty()); // the switch drops its failures

    // The service takes it: the switch follows its report.
    m_fixture->control().clearFailure(QStringLiteral("UpdateTunnel"));
    m_view->click(toggle);
    QCOMPARE(toggle->property("checked").toBool(), was);
    // If the tunnel began enabled, this waits until the model reads disabled; the model changes
    // first and the switch is compared after it.
    QTRY_COMPARE(tunnel->isEnabled(), !was);
    QCOMPARE(switchOf(id)->property("checked").toBool(), !was);

    // Space on the focused card asks the same.
    m_view->item(QStringLiteral("grid"))->forceActiveFocus(Qt::TabFocusReason);
    // The key event goes to the window, so the card must hold focus before Space is sent.
    QTRY_VERIFY(card(id)->hasActiveFocus());
    QTest::keyClick(&m_view->window(), Qt::Key_Space);
    // The second accepted flip brings the tunnel back to where it began: was, then !was, then was.
    QTRY_COMPARE(tunnel->isEnabled(), was);
    QCOMPARE(switchOf(id)->property("checked").toBool(), was);
}

void TestTunnelTabService::everyRouteOfTheSwitchAsksTheService_data()
{
    // init() and cleanup() run around each row, so every route starts with a fresh service and
    // page.
    ViewFixture::addRouteRows();
}

// Whichever way the switch is flipped, it asks the service and shows only
// what the service reports.
void TestTunnelTabService::everyRouteOfTheSwitchAsksTheService()
{
    QFETCH(ViewFixture::Route, route);
    TunnelModel *tunnel = m_fixture->model->tunnels().displayedTunnels().first();
    const int id = tunnel->id();
    const bool was = tunnel->isEnabled();
    QCOMPARE(ViewFixture::accessible(switchOf(id))->text(QAccessible::Name),
        QStringLiteral("启用隧道 ") + tunnel->name());
    // The card's switch takes no focus: Space goes to the card.
    const auto flip = [&] { m_view->operate(switchOf(id), route, card(id)); };

    // Set before the flip so that the request it causes meets the refusal.
    m_fixture->control().failMethod(
        QStringLiteral("UpdateTunnel"), grpc::Status(grpc::StatusCode::UNKNOWN, "refused"));
    flip();
    QCOMPARE(switchOf(id)->property("checked").toBool(), was);
    QTest::qWait(300);
    QCOMPARE(tunnel->isEnabled(), was);
    QCOMPARE(switchOf(id)->property("checked").toBool(), was);

    m_fixture->control().clearFailure(QStringLiteral("UpdateTunnel"));
    // flip looks up the switch and card again on each call, so it holds no item pointer across the
    // model's updates.
    flip();
    QTRY_COMPARE(tunnel->isEnabled(), !was);
    QCOMPARE(switchOf(id)->property("checked").toBool(), !was);
}

void TestTunnelTabService::deleteRemovesTheCard()
{
    LauncherModel &model = *m_fixture->model;
    const int count = model.tunnels().count();
    const int id = model.tunnels().displayedTunnels().first()->id();
    QVERIFY(card(id));
    m_fixture->platform.alerts.confirmAnswers = { 0 }; // "确认删除"
    // The call goes by name and returns false if the card has no such method, so a renamed QML
    // function fails here.
    QVERIFY(QMetaObject::invokeMethod(card(id), "deleteTunnel"));
    QTRY_COMPARE(model.tunnels().count(), count - 1);
    QQuickItem *grid = m_view->item(QStringLiteral("grid"));
    // Looks through the visual children of the grid's content item for this id's card, which tests
    // the display apart from the model's count.
    const auto shown = [&] {
        const auto cards = grid->property("contentItem").value<QQuickItem *>()->childItems();
        return std::any_of(cards.cbegin(), cards.cend(),
            [&](const QQuickItem *item) { return item->objectName() == QStringLiteral("card %1").arg(id); });
    };
    // The card may leave the grid later than the tunnel leaves the model, so this polls too.
    QTRY_VERIFY(!shown());
    QCOMPARE(m_fixture->platform.alerts.shown.size(), 1); // the question only
}

QTEST_MAIN(TestTunnelTabService)
#include "tst_tunneltabservice.moc"
