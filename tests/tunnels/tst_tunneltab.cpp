/*
 * Drives the tunnel tab's QML in a test window and checks what it shows and what it asks of the
 * model. Before each test, init builds a fresh view and launcher with one node; the test then adds
 * tunnels, calls show to load the tab, and looks items up by object name. Input goes in as real
 * clicks, hovers and keys, or by invoking an item's signal or method directly. Results are read
 * from item properties, the tunnel list model, and the fake alerts and clipboard. Since a warning
 * fails a test, a lookup meant to find nothing has to announce its message first.
 */
#include "LauncherForViews.h"
#include "NodeModel.h"
#include "ProtoJson.h"
#include "Theme.h"
#include "TunnelModel.h"
#include "ViewFixture.h"

#include <QAccessible>
#include <QPointer>
#include <QPromise>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

// Node 1 is the one init merges, so a tcp tunnel with remote "23456" has the address
// "tokyo.example:23456". Tunnels are off unless a test asks otherwise, which the state filter
// tests build on.
Tunnel tunnel(int id, const char *name, const char *type, const char *remote, bool enabled = false,
    const char *note = "")
{
    Tunnel proto;
    proto.set_id(id);
    proto.set_name(name);
    proto.set_type(type);
    proto.set_node(1);
    proto.set_enabled(enabled);
    proto.set_local_ip("127.0.0.1");
    proto.set_local_port(22);
    proto.set_remote(remote);
    proto.set_note(note);
    return proto;
}

// Reloads that finish when the test says so.
class ScriptedReloads : public TunnelActions {
public:
    // Null until a reload is asked for, so it also tells a test whether a click got through.
    std::shared_ptr<QPromise<bool>> pending;
    void createTunnel() override { }
    void editTunnel(TunnelModel *) override { }
    void deleteTunnel(TunnelModel *) override { }
    bool copyConnection(TunnelModel *) override { return false; }
    QFuture<bool> reloadTunnels() override
    {
        pending = std::make_shared<QPromise<bool>>();
        // Starting the promise makes its future count as running, so the button stays in its busy
        // state until finish is called.
        pending->start();
        return pending->future();
    }
    void finish(bool succeeded)
    {
        // The result has to go in before finish, since a finished promise takes no more results. A
        // reload must have been requested first, or there is no promise to complete.
        pending->addResult(succeeded);
        pending->finish();
    }
};

} // namespace

class TestTunnelTab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void emptyTexts_data();
    void emptyTexts();
    void searchFiltersLiveAndClears();
    void filterIconFollowsFilters();
    void stateFilterItemDeselects();
    void sortFieldItemStaysChecked();
    void columns_data();
    void columns();
    void filteredOutCardsLeaveTheGrid_data();
    void filteredOutCardsLeaveTheGrid();
    void largeChangeShowsTheNewRows();
    void deleteAsksAndSendsNothingOnCancel();
    void refreshButtonStates();
    void copyFeedbackUntilLeave();
    void hoverShowsIdAndNote();
    void noCopyButtonWithoutAddress();
    void switchShowsOnlyTheServicesValue();
    void unansweredLocalTargetShowsAWarning();
    void cardsWorkFromTheKeyboard();
    void menusHoldOnlyTheEntriesThatApply_data();
    void menusHoldOnlyTheEntriesThatApply();
    void contextMenuOfADeletedTunnelDoesNothing();
    void editOpensTheCreateWindowWithTheRecord();
    void createOpensTheCreateWindowEmpty();
    void controlsHaveAccessibleNames();

private:
    void show(int width = 1016, QObject *actions = nullptr);
    TunnelListModel &tunnels() { return m_launcher->model()->tunnels(); }
    void add(const Tunnel &proto) { m_launcher->model()->tunnelStore().appendTunnel(proto); }
    // The item must exist; call this only for names the loaded tab is sure to have.
    QString text(const QString &name) const { return m_view->item(name)->property("text").toString(); }
    void triggerItem(const QString &name);
    int columnCount() const;
    QStringList shownCards() const;

    // Declared before the view so that it is destroyed after it: the loaded QML holds pointers
    // into this launcher's model.
    std::unique_ptr<LauncherForViews> m_launcher;
    std::unique_ptr<ViewFixture> m_view;
};

// Runs before each test function and each of its data rows, so no filter, star or alert carries
// over. The view is replaced before the launcher, which keeps an earlier view from outliving the
// model it shows.
void TestTunnelTab::init()
{
    // Turns warnings, QML binding errors among them, into failures. Qt drops the pattern when a
    // test function ends, so it is set again here.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    m_view = std::make_unique<ViewFixture>();
    // Without animations most checks can read the state soon after an action; the test that needs
    // motion turns it back on before loading.
    m_view->theme().setReduceMotion(true);
    m_launcher = std::make_unique<LauncherForViews>();
    Node node;
    node.set_id(1);
    node.set_name("东京");
    node.set_host("tokyo.example");
    NodeList nodes;
    (*nodes.mutable_nodes())[1] = node;
    m_launcher->model()->service().nodes().merge(nodes);
    QCoreApplication::processEvents(); // the merge is a step of its own
}

// Loads the tab with the list model and an actions object, by default the launcher's own. Items
// exist only after this call. The default width of 1016 gives three columns: three need 20 + 272 *
// 3 = 836, four need 1108.
void TestTunnelTab::show(int width, QObject *actions)
{
    if (!actions)
        actions = &m_launcher->model()->tunnelActions();
    QVERIFY(m_view->load(QUrl(QStringLiteral("qrc:/qt/qml/Orvane/TunnelViews/TunnelTab.qml")),
        { { QStringLiteral("tunnels"), QVariant::fromValue(&tunnels()) },
            { QStringLiteral("actions"), QVariant::fromValue(actions) } },
        QSize(width, 600)));
}

void TestTunnelTab::triggerItem(const QString &name)
{
    QQuickItem *item = m_view->item(name);
    QVERIFY(item);
    // Emits the entry's signal without a click, so the menu need not be open. A real click would
    // also toggle a checkable entry first; this does not.
    QVERIFY(QMetaObject::invokeMethod(item, "triggered"));
}

// Counts the distinct x positions of the visible cards, since cards in one column share theirs:
// eight cards in three columns give three values. A row must be full for the count to equal the
// number of columns.
int TestTunnelTab::columnCount() const
{
    auto *grid = m_view->item(QStringLiteral("grid"));
    QSet<qreal> xs;
    for (QQuickItem *child : grid->property("contentItem").value<QQuickItem *>()->childItems()) {
        // The content item can have children that are not cards, so the name prefix picks out the
        // cards.
        if (child->objectName().startsWith(QLatin1String("card ")) && child->isVisible())
            xs.insert(child->x());
    }
    return int(xs.size());
}

// The cards the grid shows, in reading order.
QStringList TestTunnelTab::shownCards() const
{
    auto *grid = m_view->item(QStringLiteral("grid"));
    QList<QQuickItem *> cards;
    for (QQuickItem *child : grid->property("contentItem").value<QQuickItem *>()->childItems()) {
        // A card fading out stays visible until it is removed; one already at zero opacity is not
        // counted as shown.
        if (child->objectName().startsWith(QLatin1String("card ")) && child->isVisible()
            && child->opacity() > 0)
            cards.append(child);
    }
    std::sort(cards.begin(), cards.end(), [](const QQuickItem *a, const QQuickItem *b) {
        // Children come in creation order, not screen order. Comparing y first and x second gives
        // rows from top to bottom, each read from left to right.
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    QStringList names;
    for (const QQuickItem *card : cards)
        names.append(card->objectName());
    return names;
}

void TestTunnelTab::emptyTexts_data()
{
    QTest::addColumn<bool>("withTunnels");
    QTest::addColumn<bool>("withFilter");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no tunnels") << false << false << "还没有隧道哦";
    // With no tunnels at all the text stays the same even under a filter; the "none matching" text
    // needs a tunnel that is being hidden.
    QTest::newRow("no tunnels, filter set") << false << true << "还没有隧道哦";
    QTest::newRow("none matching") << true << true << "没有符合条件的隧道";
    QTest::newRow("tunnels shown") << true << false << "";
}

void TestTunnelTab::emptyTexts()
{
    QFETCH(bool, withTunnels);
    QFETCH(bool, withFilter);
    QFETCH(QString, shown);
    if (withTunnels)
        add(tunnel(1, "ssh", "tcp", "23456"));
    // The tunnel added above is off, so this filter hides it. It is set before loading, so the tab
    // must also respect filters that are already in place.
    if (withFilter)
        tunnels().setTunnelStateFilter(TunnelStateFilter::Enabled);
    show();
    QQuickItem *empty = m_view->item(QStringLiteral("emptyText"));
    // One expected string decides both checks: the text and the grid take turns, and an empty
    // string stands for the grid being shown.
    QCOMPARE(empty->isVisible(), !shown.isEmpty());
    QCOMPARE(m_view->item(QStringLiteral("grid"))->isVisible(), shown.isEmpty());
    if (!shown.isEmpty())
        QCOMPARE(empty->property("text").toString(), shown);
}

void TestTunnelTab::searchFiltersLiveAndClears()
{
    add(tunnel(1, "ssh", "tcp", "23456"));
    add(tunnel(2, "web", "http", "web.example"));
    show();
    QQuickItem *clear = m_view->item(QStringLiteral("clearSearchButton"));
    QVERIFY(!clear->isVisible());
    QQuickItem *field = m_view->item(QStringLiteral("searchField"));
    // Ctrl+F reaches the search box.
    QTest::keyClick(&m_view->window(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(field->hasActiveFocus());
    // One letter is enough to filter: there is no Enter key and no delay to wait for.
    QTest::keyClick(&m_view->window(), Qt::Key_W);
    QCOMPARE(tunnels().tunnelFilter(), QStringLiteral("w"));
    QVERIFY(clear->isVisible());
    QTest::keyClick(&m_view->window(), Qt::Key_E);
    QTest::keyClick(&m_view->window(), Qt::Key_B);
    // "web" leaves tunnel 2, and "ssh" is filtered out.
    QCOMPARE(tunnels().count(), 1);
    QCOMPARE(m_view->item(QStringLiteral("emptyText"))->isVisible(), false);

    m_view->click(clear);
    // The button must empty both the model's filter and the field; if one kept its text, the two
    // would disagree.
    QCOMPARE(tunnels().tunnelFilter(), QString());
    QCOMPARE(field->property("text").toString(), QString());
    QCOMPARE(tunnels().count(), 2);
    QVERIFY(!clear->isVisible());
}

void TestTunnelTab::filterIconFollowsFilters()
{
    show();
    QQuickItem *menu = m_view->item(QStringLiteral("filterMenu"));
    QCOMPARE(menu->property("symbol").toString(), QStringLiteral("line.3.horizontal.decrease"));
    QCOMPARE(menu->property("iconSize").toReal(), 20.0);
    // The search text alone is no filter.
    tunnels().setTunnelFilter(QStringLiteral("x"));
    QCOMPARE(menu->property("symbol").toString(), QStringLiteral("line.3.horizontal.decrease"));
    triggerItem(QStringLiteral("filter 星标"));
    QVERIFY(tunnels().tunnelStarFilter());
    QCOMPARE(menu->property("symbol").toString(), QStringLiteral("line.3.horizontal.decrease.circle.fill"));
    // The circled symbol is set at 18 rather than 20, so symbol and size have to change together.
    QCOMPARE(menu->property("iconSize").toReal(), 18.0);
    // The menu offers to clear the filters only while one is set.
    m_view->click(menu);
    QTRY_VERIFY(m_view->item(QStringLiteral("filter 清除筛选"))->isVisible());
    triggerItem(QStringLiteral("filter 清除筛选"));
    QCOMPARE(menu->property("symbol").toString(), QStringLiteral("line.3.horizontal.decrease"));
    // Clearing the filters leaves the search text alone, in line with the text not counting as a
    // filter.
    QCOMPARE(tunnels().tunnelFilter(), QStringLiteral("x"));
}

// State entries exclude one another, and choosing the active one again goes back to All. The type
// entries follow the same rule, checked here with HTTP(S) chosen twice.
void TestTunnelTab::stateFilterItemDeselects()
{
    show();
    triggerItem(QStringLiteral("filter 已启动"));
    QCOMPARE(tunnels().tunnelStateFilter(), TunnelStateFilter::Enabled);
    QVERIFY(m_view->item(QStringLiteral("filter 已启动"))->property("checked").toBool());
    triggerItem(QStringLiteral("filter 未启动"));
    QCOMPARE(tunnels().tunnelStateFilter(), TunnelStateFilter::Disabled);
    QVERIFY(!m_view->item(QStringLiteral("filter 已启动"))->property("checked").toBool());
    triggerItem(QStringLiteral("filter 未启动"));
    QCOMPARE(tunnels().tunnelStateFilter(), TunnelStateFilter::All);
    QVERIFY(!m_view->item(QStringLiteral("filter 未启动"))->property("checked").toBool());
    triggerItem(QStringLiteral("filter HTTP(S)"));
    QCOMPARE(tunnels().tunnelTypeFilter(), TunnelTypeFilter::Http);
    triggerItem(QStringLiteral("filter HTTP(S)"));
    QCOMPARE(tunnels().tunnelTypeFilter(), TunnelTypeFilter::All);
}

// Unlike the state filters, a sort field cannot be switched off: choosing the current one again
// keeps it. Name is the field in use at the start.
void TestTunnelTab::sortFieldItemStaysChecked()
{
    show();
    QQuickItem *name = m_view->item(QStringLiteral("sort 隧道名"));
    QVERIFY(name->property("checked").toBool());
    // A click toggles a check item before it triggers: the tab puts it back.
    name->setProperty("checked", false);
    triggerItem(QStringLiteral("sort 隧道名"));
    QCOMPARE(tunnels().tunnelSortField(), TunnelSortField::Name);
    QVERIFY(name->property("checked").toBool());
    // Choosing another field moves the check mark; descending order is a separate toggle beside
    // the fields.
    triggerItem(QStringLiteral("sort 节点"));
    QCOMPARE(tunnels().tunnelSortField(), TunnelSortField::Node);
    QVERIFY(!name->property("checked").toBool());
    triggerItem(QStringLiteral("sort 倒序排序"));
    QVERIFY(tunnels().tunnelSortDescending());
    QVERIFY(m_view->item(QStringLiteral("sort 倒序排序"))->property("checked").toBool());
}

void TestTunnelTab::columns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    // Each column needs 272 on top of a fixed 20. For two columns that is 564, while 563 falls
    // back to one. At 291, one less than a single column needs, there is still one column, which
    // is what qMax stands for.
    for (int n = 1; n <= 4; ++n) {
        QTest::addRow("%d columns", n) << 20 + 272 * n << n;
        QTest::addRow("%d columns less one point", n) << 20 + 272 * n - 1 << qMax(1, n - 1);
    }
}

void TestTunnelTab::columns()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    // Eight cards fill at least one row even at four columns, as columnCount requires.
    for (int id = 1; id <= 8; ++id)
        add(tunnel(id, "t", "tcp", "1"));
    show(width);
    QCOMPARE(columnCount(), columns);
    // Leading inset 16, cells of 272.
    QQuickItem *first = m_view->item(QStringLiteral("card 1"));
    QCOMPARE(first->mapToItem(m_view->root(), QPointF(0, 0)).x(), 16.0);
    // A card of 256 in a cell of 272 leaves a gap of 16 to the next one, equal to the leading
    // inset.
    QCOMPARE(first->width(), 256.0);
    QCOMPARE(first->height(), 128.0);
}

void TestTunnelTab::filteredOutCardsLeaveTheGrid_data()
{
    QTest::addColumn<bool>("reduceMotion");
    QTest::addRow("with motion") << false;
    QTest::addRow("reduced motion") << true;
}

void TestTunnelTab::filteredOutCardsLeaveTheGrid()
{
    QFETCH(bool, reduceMotion);
    // Replaces the setting from init and must come before show, so the tab loads with it.
    m_view->theme().setReduceMotion(reduceMotion);
    // The disabled ones are rows 1, 4 and 5: two runs of rows leave.
    const std::pair<const char *, bool> rows[]
        = { { "a", true }, { "b", false }, { "c", true }, { "d", true }, { "e", false }, { "f", false } };
    int id = 0;
    for (const auto &[name, enabled] : rows)
        add(tunnel(++id, name, "tcp", "1", enabled));
    show();
    tunnels().setTunnelStateFilter(TunnelStateFilter::Enabled);
    // With motion the cards take time to go, so the comparison is retried until the leaving ones
    // are gone and the rest are in order.
    QTRY_COMPARE(shownCards(), QStringList({ "card 1", "card 3", "card 4" }));
}

void TestTunnelTab::largeChangeShowsTheNewRows()
{
    // Enough tunnels that a reversal or a narrow query replaces the rows in
    // place: the cards already built show their new tunnels.
    for (int id = 1; id <= 300; ++id)
        add(tunnel(id, qPrintable(QStringLiteral("t%1").arg(id)), "tcp", "1"));
    show();
    // The default field is the name, and t300 must come first. Compared character by character t99
    // would lead, so the expected order treats the digits as a number.
    tunnels().setTunnelSortDescending(true);
    QStringList expected;
    // Runs from 300 down to 292: nine cards, three rows at the default width.
    for (int id = 300; id > 291; --id)
        expected.append(QStringLiteral("card %1").arg(id));
    // The grid may have built cards beyond these rows, so only the first nine are compared.
    QTRY_COMPARE(shownCards().mid(0, 9), expected);
    // The object name shows which tunnel a card stands for; reading the label as well proves that
    // its content changed with it.
    QCOMPARE(m_view->item(QStringLiteral("card 300"))
                 ->findChild<QQuickItem *>(QStringLiteral("name"))
                 ->property("text")
                 .toString(),
        QStringLiteral("t300"));

    // Matches t29 and t290 to t299, eleven in all. The order is still descending, so t29 comes
    // last.
    tunnels().setTunnelFilter(QStringLiteral("t29"));
    expected.clear();
    for (int id = 299; id >= 290; --id)
        expected.append(QStringLiteral("card %1").arg(id));
    expected.append(QStringLiteral("card 29"));
    QTRY_COMPARE(shownCards(), expected);
}

void TestTunnelTab::deleteAsksAndSendsNothingOnCancel()
{
    add(tunnel(7, "ssh", "tcp", "23456"));
    show();
    FakeAlerts &alerts = m_launcher->platform().alerts;
    // The answer is the index of the button pressed: 1 is the second one, "取消", as the button list
    // checked below confirms.
    alerts.confirmAnswers = { 1 };
    QVERIFY(QMetaObject::invokeMethod(m_view->item(QStringLiteral("card 7")), "deleteTunnel"));
    QCOMPARE(alerts.shown.size(), 1);
    QCOMPARE(alerts.shown[0].title, QStringLiteral("操作确认"));
    QCOMPARE(alerts.shown[0].message, QStringLiteral("是否确认删除隧道 #7 ssh?"));
    QCOMPARE(alerts.confirmButtons[0], (QStringList { QStringLiteral("确认删除"), QStringLiteral("取消") }));
    // "取消": no command, so not even the not-connected alert.
    QTest::qWait(50);
    QCOMPARE(alerts.shown.size(), 1);
}

void TestTunnelTab::refreshButtonStates()
{
    ScriptedReloads reloads;
    // The scripted actions replace the launcher's own, which lets the test hold the reload in its
    // busy state for as long as it needs.
    show(1016, &reloads);
    QQuickItem *button = m_view->item(QStringLiteral("refreshButton"));
    QCOMPARE(button->property("symbol").toString(), QStringLiteral("arrow.clockwise"));
    m_view->click(button);
    QVERIFY(reloads.pending);
    QVERIFY(button->property("isSpinning").toBool());
    // The button is disabled while a reload runs, so a second one cannot be started on top of it.
    QVERIFY(!button->isEnabled());

    reloads.finish(true);
    QTRY_COMPARE(button->property("symbol").toString(), QStringLiteral("checkmark"));
    QVERIFY(!button->property("isSpinning").toBool());
    QVERIFY(!button->isEnabled());
    // A second click during that second does nothing.
    reloads.pending.reset();
    m_view->click(button);
    QVERIFY(!reloads.pending);
    QTRY_COMPARE_WITH_TIMEOUT(button->property("symbol").toString(), QStringLiteral("arrow.clockwise"), 3000);
    QVERIFY(button->isEnabled());

    // A failure goes straight back to idle.
    m_view->click(button);
    QVERIFY(reloads.pending);
    // No check mark is shown after a failure, and the button can be used again without the pause
    // that follows a success.
    reloads.finish(false);
    QTRY_VERIFY(button->isEnabled());
    QCOMPARE(button->property("symbol").toString(), QStringLiteral("arrow.clockwise"));
}

void TestTunnelTab::copyFeedbackUntilLeave()
{
    add(tunnel(3, "ssh", "tcp", "23456"));
    show();
    QQuickItem *card = m_view->item(QStringLiteral("card 3"));
    m_view->hover(card);
    QTRY_VERIFY(m_view->item(QStringLiteral("copyButton")));
    QQuickItem *copy = m_view->item(QStringLiteral("copyButton"));
    QCOMPARE(copy->property("symbol").toString(), QStringLiteral("doc.on.doc"));
    m_view->click(copy);
    // What is copied is the full address, the node's host from init joined with the tunnel's
    // remote.
    QCOMPARE(
        m_launcher->platform().pasteboard.written, QStringList { QStringLiteral("tokyo.example:23456") });
    QCOMPARE(copy->property("symbol").toString(), QStringLiteral("checkmark"));
    QCOMPARE(copy->property("text").toString(), QStringLiteral("已复制"));
    // The check mark lasts as long as the pointer stays on the card; leaving resets it, so the
    // next hover offers the plain copy symbol again.
    m_view->hoverAway();
    QTRY_VERIFY(!card->property("copied").toBool());
    m_view->hover(card);
    QTRY_VERIFY(m_view->item(QStringLiteral("copyButton")));
    QCOMPARE(m_view->item(QStringLiteral("copyButton"))->property("symbol").toString(),
        QStringLiteral("doc.on.doc"));

    // A clipboard that refuses: no check mark, and the tab tells why.
    m_launcher->platform().pasteboard.refuse = true;
    m_view->click(m_view->item(QStringLiteral("copyButton")));
    // The copied state depends on the clipboard accepting the text, not on the click.
    QVERIFY(!card->property("copied").toBool());
    QTRY_COMPARE(m_launcher->platform().alerts.shown.size(), 1);
    QCOMPARE(m_launcher->platform().alerts.shown[0].title, QStringLiteral("复制失败"));
}

void TestTunnelTab::hoverShowsIdAndNote()
{
    add(tunnel(1234, "ssh", "tcp", "23456", false, "  家里的 NAS "));
    show();
    QQuickItem *card = m_view->item(QStringLiteral("card 1234"));
    QVERIFY(m_view->item(QStringLiteral("summary"))->isVisible());
    QCOMPARE(text(QStringLiteral("nodeName")), QStringLiteral("东京"));
    m_view->hover(card);
    QTRY_VERIFY(m_view->item(QStringLiteral("idWithNote")));
    // The note's own spaces are kept, and the id takes the first line.
    QCOMPARE(text(QStringLiteral("idWithNote")), QStringLiteral("#1234\n  家里的 NAS "));
    // Resting and hovered content replace each other, so the summary and the details are not shown
    // together.
    QVERIFY(!m_view->item(QStringLiteral("restingContent"))->isVisible());
    m_view->hoverAway();
    QTRY_VERIFY(m_view->item(QStringLiteral("restingContent"))->isVisible());
}

void TestTunnelTab::noCopyButtonWithoutAddress()
{
    // A remote of spaces gives an https tunnel no address, so there is nothing to copy.
    add(tunnel(5, "blank", "https", "   "));
    show();
    m_view->hover(m_view->item(QStringLiteral("card 5")));
    QTRY_VERIFY(m_view->item(QStringLiteral("copyButton")));
    // The button item exists but is hidden, while the edit button next to it shows that the
    // hovered content is really there.
    QVERIFY(!m_view->item(QStringLiteral("copyButton"))->isVisible());
    QVERIFY(m_view->item(QStringLiteral("editButton"))->isVisible());
}

void TestTunnelTab::switchShowsOnlyTheServicesValue()
{
    add(tunnel(9, "ssh", "tcp", "23456", false));
    show();
    QQuickItem *toggle = m_view->item(QStringLiteral("enabledSwitch"));
    QVERIFY(!toggle->property("checked").toBool());
    // Not connected: the request goes nowhere and the switch stays off.
    m_view->click(toggle);
    QVERIFY(!toggle->property("checked").toBool());
    // The service reports the tunnel on: the switch follows.
    Tunnel on = m_launcher->model()->tunnelStore().tunnels().first()->proto();
    on.set_enabled(true);
    m_launcher->model()->tunnelStore().updateTunnel(on);
    // The switch is bound to the model's value, so it moves without having been clicked.
    QTRY_VERIFY(toggle->property("checked").toBool());
}

void TestTunnelTab::unansweredLocalTargetShowsAWarning()
{
    add(tunnel(9, "ssh", "tcp", "23456", true, "note"));
    show();
    TunnelModel *model = m_launcher->model()->tunnelStore().tunnels().first();
    // The lookup warns when it finds nothing, and init makes warnings fail the test, so this one
    // is announced in advance. One announcement covers one message.
    QTest::ignoreMessage(QtWarningMsg, "no item named localTargetWarning");
    QVERIFY(!m_view->item(QStringLiteral("localTargetWarning"))); // built only when needed

    model->setLocalTargetUnreachable(true);
    QQuickItem *warning = m_view->item(QStringLiteral("localTargetWarning"));
    QVERIFY(warning);
    QVERIFY(warning->isVisible());
    QCOMPARE(warning->property("symbol").toString(), QStringLiteral("exclamationmark.triangle"));
    QCOMPARE(ViewFixture::accessible(warning)->text(QAccessible::Name),
        QStringLiteral("本地服务 127.0.0.1:22 未响应"));
    // On the node line, after the name and clear of the note mark.
    QQuickItem *name = m_view->item(QStringLiteral("nodeName"));
    QQuickItem *note = m_view->item(QStringLiteral("noteMark"));
    // The items have different parents, so their boxes are mapped to scene coordinates before
    // being compared.
    const QRectF nameBox = name->mapRectToScene(name->boundingRect());
    const QRectF warningBox = warning->mapRectToScene(warning->boundingRect());
    const QRectF noteBox = note->mapRectToScene(note->boundingRect());
    // The warning starts 3 after the name's right edge; the checks below keep it left of the note
    // mark and level with the name.
    QCOMPARE(warningBox.left(), nameBox.right() + 3);
    QVERIFY(warningBox.right() < noteBox.left());
    QVERIFY(qAbs(warningBox.center().y() - nameBox.center().y()) < 1);

    // The pointer opens the card: the warning stays, next to the buttons.
    m_view->hover(warning);
    QTRY_VERIFY(m_view->item(QStringLiteral("idWithNote")));
    QQuickItem *detail = m_view->item(QStringLiteral("localTargetWarningDetail"));
    QVERIFY(detail->isVisible());
    QCOMPARE(ViewFixture::accessible(detail)->text(QAccessible::Name),
        QStringLiteral("本地服务 127.0.0.1:22 未响应"));
    QQuickItem *star = m_view->item(QStringLiteral("starButton"));
    // The detail may touch the star button but not overlap it.
    QVERIFY(detail->mapRectToScene(detail->boundingRect()).right()
        <= star->mapRectToScene(star->boundingRect()).left());
    model->setLocalTargetUnreachable(false);
    // Read without waiting: the visibility follows the model's flag directly.
    QVERIFY(!detail->isVisible());
    m_view->hoverAway();
    QTRY_VERIFY(m_view->item(QStringLiteral("restingContent"))->isVisible());
    // Back at rest the warning is gone altogether, not just hidden, so the lookup warns once more
    // and needs a new announcement.
    QTest::ignoreMessage(QtWarningMsg, "no item named localTargetWarning");
    QVERIFY(!m_view->item(QStringLiteral("localTargetWarning")));
}

void TestTunnelTab::cardsWorkFromTheKeyboard()
{
    add(tunnel(1, "a", "tcp", "23456"));
    add(tunnel(2, "b", "tcp", "23457"));
    show();
    QQuickItem *grid = m_view->item(QStringLiteral("grid"));
    // Focus given to the grid passes on to its first card, as it would for someone arriving with
    // Tab.
    grid->forceActiveFocus(Qt::TabFocusReason);
    QQuickItem *first = m_view->item(QStringLiteral("card 1"));
    QTRY_VERIFY(first->hasActiveFocus());
    // A focused card shows its buttons, as the pointer would.
    QVERIFY(first->property("isHovered").toBool());
    // Arrow keys move between cards, while Tab, used further down, goes into the buttons of the
    // current one.
    QTest::keyClick(&m_view->window(), Qt::Key_Right);
    QTRY_VERIFY(m_view->item(QStringLiteral("card 2"))->hasActiveFocus());
    QTest::keyClick(&m_view->window(), Qt::Key_Left);
    QTRY_VERIFY(first->hasActiveFocus());

    // Tab goes on to the card's buttons.
    QTest::keyClick(&m_view->window(), Qt::Key_Tab);
    QQuickItem *focused = m_view->window().activeFocusItem();
    QVERIFY(focused);
    QCOMPARE(focused->objectName(), QStringLiteral("starButton"));
    QTest::keyClick(&m_view->window(), Qt::Key_Space);
    // Space presses the focused star button; the star is looked up by the tunnel's id, here 1.
    QVERIFY(tunnels().isTunnelStarred(1));

    // The Menu key opens the card's context menu.
    grid->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(&m_view->window(), Qt::Key_Menu);
    QQuickItem *menu = m_view->item(QStringLiteral("menu edit"));
    QTRY_VERIFY(menu->isVisible());
    // The entry offers to remove the star, because the tunnel was starred a few lines up.
    QCOMPARE(text(QStringLiteral("menu star")), QStringLiteral("取消星标"));
    QVERIFY(m_view->item(QStringLiteral("menu copy"))->isVisible());
}

// Passed through the data table as an int and cast back in the test.
enum class MenuOpening { ContextMenu, FilterMenu };

void TestTunnelTab::menusHoldOnlyTheEntriesThatApply_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<int>("opening");
    QTest::addColumn<QStringList>("stops");

    // The blank remote leaves the tunnel without an address, so the copy entry must be missing;
    // the next row has one and expects it between star and edit.
    QTest::newRow("context menu, no address") << "   " << false << int(MenuOpening::ContextMenu)
                                              << QStringList { "menu star", "menu edit", "menu delete" };
    QTest::newRow("context menu, an address")
        << "23456" << false << int(MenuOpening::ContextMenu)
        << QStringList { "menu star", "menu copy", "menu edit", "menu delete" };
    const QStringList filters = { "filter 已启动", "filter 未启动", "filter 星标", "filter TCP / UDP",
        "filter HTTP(S)", "filter 其他类型" };
    QTest::newRow("filter menu, no filter") << "23456" << false << int(MenuOpening::FilterMenu) << filters;
    // The entry for clearing filters comes last, and only with a filter set.
    QTest::newRow("filter menu, a filter")
        << "23456" << true << int(MenuOpening::FilterMenu) << (filters + QStringList { "filter 清除筛选" });
}

// What the arrow keys reach in a menu: an entry that does not apply is not
// in the menu at all.
void TestTunnelTab::menusHoldOnlyTheEntriesThatApply()
{
    QFETCH(QString, remote);
    QFETCH(bool, filtered);
    QFETCH(int, opening);
    QFETCH(QStringList, stops);
    add(tunnel(1, "a", "https", remote.toUtf8().constData()));
    show();
    // The context menu rows leave the filter off, which keeps card 1 in the grid for them to open.
    tunnels().setTunnelStarFilter(filtered);
    tunnels().setTunnelStarFilter(false); // on and off again: the entries come and go
    tunnels().setTunnelStarFilter(filtered);
    QQuickWindow &window = m_view->window();
    if (MenuOpening(opening) == MenuOpening::ContextMenu) {
        // Both menus are opened from the keyboard, so focus is inside them when the arrow keys
        // start.
        m_view->item(QStringLiteral("grid"))->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(m_view->item(QStringLiteral("card 1"))->hasActiveFocus());
        QTest::keyClick(&window, Qt::Key_Menu);
    } else {
        QQuickItem *menuButton = m_view->item(QStringLiteral("filterMenu"));
        menuButton->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&window, Qt::Key_Space);
    }
    QStringList reached;
    // Presses Down three times more than there are entries expected. An unexpected extra entry
    // would be reached and recorded, and so would a jump from the last entry back to the first.
    for (int i = 0; i < stops.size() + 3; ++i) {
        QTest::keyClick(&window, Qt::Key_Down);
        QQuickItem *focused = window.activeFocusItem();
        QVERIFY(focused);
        // At the end of the menu focus stays where it is, so repeats of the same name are folded
        // into one.
        if (reached.isEmpty() || reached.last() != focused->objectName())
            reached.append(focused->objectName());
    }
    QCOMPARE(reached, stops);
}

// The service deletes the tunnel while its menu is open: the menu closes,
// and what was chosen in it acts on nothing (before, a star for id 0).
void TestTunnelTab::contextMenuOfADeletedTunnelDoesNothing()
{
    add(tunnel(1, "a", "tcp", "23456"));
    show();
    m_view->item(QStringLiteral("grid"))->forceActiveFocus(Qt::TabFocusReason);
    QTRY_VERIFY(m_view->item(QStringLiteral("card 1"))->hasActiveFocus());
    QTest::keyClick(&m_view->window(), Qt::Key_Menu);
    QQuickItem *star = m_view->item(QStringLiteral("menu star"));
    QTRY_VERIFY(star->isVisible());
    // A guarded pointer, which turns null if the menu is destroyed. The menu has to survive its
    // card, since it is read again after the deletion.
    QPointer<QObject> menu = m_view->root()->findChild<QObject *>(QStringLiteral("contextMenu"));
    QVERIFY(menu);

    QSignalSpy edits(&m_launcher->model()->view(), &ViewState::windowRequested);
    // The set of stars is kept from before the deletion, to be compared after the entries have
    // been triggered.
    const QSet<qint32> stars = tunnels().starredTunnelIDs();
    m_launcher->model()->tunnelStore().deleteTunnel(1);
    // Destroys at once whatever the deletion left to deleteLater, so the entries below are
    // triggered with those objects really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(!menu->property("visible").toBool());
    // The entries are triggered although the menu has closed, as a choice made just before it
    // closed would be.
    for (const char *name : { "menu star", "menu edit", "menu delete" })
        triggerItem(QLatin1String(name));
    QCOMPARE(tunnels().starredTunnelIDs(), stars);
    QCOMPARE(edits.size(), 0);
    QVERIFY(m_launcher->platform().alerts.shown.isEmpty()); // no question to delete
}

void TestTunnelTab::editOpensTheCreateWindowWithTheRecord()
{
    add(tunnel(4, "网站", "https", "web.example", true, "备注"));
    show();
    QSignalSpy requests(&m_launcher->model()->view(), &ViewState::windowRequested);
    QVERIFY(QMetaObject::invokeMethod(m_view->item(QStringLiteral("card 4")), "editTunnel"));
    QCOMPARE(requests.size(), 1);
    // The request carries two arguments: the name of the window and the record as JSON.
    QCOMPARE(requests[0][0].toString(), QStringLiteral("create-tunnel"));
    Tunnel decoded;
    // fromJson gives back an error text, so an empty one means the record was read.
    QCOMPARE(ProtoJson::fromJson(requests[0][1].toString(), &decoded), QString());
    // Comparing the bytes covers the whole record at once, including the non-ASCII name and note,
    // so a field lost on the way through JSON would show.
    QCOMPARE(decoded.SerializeAsString(),
        tunnel(4, "网站", "https", "web.example", true, "备注").SerializeAsString());
}

// The same window as for editing, but with no record passed along, which is what makes it a new
// tunnel.
void TestTunnelTab::createOpensTheCreateWindowEmpty()
{
    show();
    QSignalSpy requests(&m_launcher->model()->view(), &ViewState::windowRequested);
    m_view->click(m_view->item(QStringLiteral("createButton")));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0][0].toString(), QStringLiteral("create-tunnel"));
    QCOMPARE(requests[0][1].toString(), QString());
}

void TestTunnelTab::controlsHaveAccessibleNames()
{
    show();
    // The two lists are matched by index and must stay in the same order. These are icon buttons
    // and a text field, so a screen reader depends on the names given here.
    const QStringList names = { QStringLiteral("createButton"), QStringLiteral("refreshButton"),
        QStringLiteral("sortMenu"), QStringLiteral("filterMenu"), QStringLiteral("searchField") };
    const QStringList expected = { QStringLiteral("创建隧道"), QStringLiteral("刷新隧道列表"),
        QStringLiteral("排序"), QStringLiteral("筛选"), QStringLiteral("过滤...") };
    for (qsizetype i = 0; i < names.size(); ++i) {
        QAccessibleInterface *interface = ViewFixture::accessible(m_view->item(names[i]));
        QVERIFY(interface);
        QCOMPARE(interface->text(QAccessible::Name), expected[i]);
    }
}

// The tests open a window and send it input, so they need an application object with a window
// system, unlike tests of the model alone.
QTEST_MAIN(TestTunnelTab)
#include "tst_tunneltab.moc"
