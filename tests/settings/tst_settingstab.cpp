/*
 * Checks what the settings page shows of the launcher model and what its controls change or send.
 * A test that needs a certain state sets it first with setStatus, setConfig or connectService;
 * then show loads the content and selects the tab, and clicks, keys or accessible presses act on
 * items found by name. Results are read from the model, the platform's fakes, or the requests that
 * the fake server recorded. The server exists only after connectService; tests without it work on
 * the local copy alone. The launcher and the view are made anew for each run.
 */
#include "FakeVelmuxServer.h"
#include "LauncherForViews.h"
#include "Theme.h"
#include "ViewFixture.h"
#include "ViewState.h"

#include <QAccessible>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int settingsTab = ViewState::Settings;

} // namespace

// The settings tab inside the main window's content, over the real
// launcher model: what each control shows of the model, and what it
// writes or sends.
class TestSettingsTab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    // QTest takes the rows for a test from the slot of the same name plus _data and runs the test
    // once per row, with init and cleanup around each run, so no row sees another's model.
    void accountFormFollowsTheUserStatus_data();
    void accountFormFollowsTheUserStatus();
    void loginSendsTheTypedKeyAndKeepsIt();
    void failedCallShowsTheAlertAndFreesItsButton_data();
    void failedCallShowsTheAlertAndFreesItsButton();
    void preferenceSwitchesWriteTheirPreference_data();
    void preferenceSwitchesWriteTheirPreference();
    void refusedLoginItemKeepsItsSwitchOffOnEveryRoute_data();
    void refusedLoginItemKeepsItsSwitchOffOnEveryRoute();
    void serviceSwitchesEditAndSendTheConfiguration_data();
    void serviceSwitchesEditAndSendTheConfiguration();
    void automaticUpdateCheckSendsTheInterval();
    void serviceSwitchesNeedAConnection();
    void logLevelMenuTitle_data();
    void logLevelMenuTitle();
    void logLevelItemsWriteTheirText();
    void trafficMenuTitleRunsTheNumberOn_data();
    void trafficMenuTitleRunsTheNumberOn();
    void trafficItemsWriteTheirValue();
    void notificationMenuAsksForPermissionUnlessHidingAll();
    void remoteManagementSwitchNeedsThePasswordMarker_data();
    void remoteManagementSwitchNeedsThePasswordMarker();
    void fontSizeSliderStaysWithinItsBounds();
    void remoteConfigPopup_data();
    void remoteConfigPopup();
    void markerIsNoPassword_data();
    void markerIsNoPassword();

private:
    void show();
    void connectService();
    void setStatus(User::Status status, bool connected);
    void setConfig(const std::function<void(ServiceConfig &)> &edit);
    QQuickItem *item(const QString &name) const { return m_view->item(name); }
    QString text(const QString &name) const { return item(name)->property("text").toString(); }
    QStringList menuItems(const QString &prefix, int count) const;
    // Menus build their items when they first open.
    void openMenu(const QString &menu);
    void typeInto(const QString &field, const QString &text);
    ServiceConfig lastSentConfig(int count);

    // A short path on purpose: the socket below it must fit a Unix socket address, which holds
    // only about a hundred bytes.
    QTemporaryDir m_dir { QStringLiteral("/tmp/orvane-settings-XXXXXX") };
    std::unique_ptr<FakeVelmuxServer> m_server;
    std::unique_ptr<LauncherForViews> m_launcher;
    std::unique_ptr<ViewFixture> m_view;
};

void TestSettingsTab::init()
{
    // Any Qt warning fails the test, errors in QML bindings included. QTest forgets the pattern
    // after each test, so init sets it again.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    m_launcher = std::make_unique<LauncherForViews>();
    m_view = std::make_unique<ViewFixture>();
}

void TestSettingsTab::cleanup()
{
    // The view shows the launcher's model, and the model's commands may hold a client of the
    // server, so each goes before what it uses.
    m_view.reset();
    m_launcher.reset();
    m_server.reset();
}

// Status and configuration are set before this call, so the controls are built from them; a change
// afterwards reaches the page through its bindings.
void TestSettingsTab::show()
{
    m_view->theme().setReduceMotion(true);
    QVERIFY(m_view->load(QUrl(QStringLiteral("qrc:/qt/qml/Orvane/App/ContentView.qml")),
        { { QStringLiteral("launcher"), QVariant::fromValue(m_launcher->model()) } }, QSize(900, 1400)));
    m_view->root()->setProperty("currentTab", settingsTab);
    QVERIFY(item(QStringLiteral("settingsPage")));
}

// A recording service the commands reach, and the mirror's flag that says
// so.
void TestSettingsTab::connectService()
{
    const QString socket = m_dir.filePath(QStringLiteral("s.sock"));
    // The server comes first, so that the socket is there when the client opens it.
    m_server = std::make_unique<FakeVelmuxServer>(socket);
    QString error;
    m_launcher->model()->commands().setRpc(VelmuxServiceAsyncClient::open(socket, &error));
    QVERIFY2(m_launcher->model()->commands().rpc(), qPrintable(error));
    // The flag is separate from the client: set alone, it makes the page look connected while
    // calls fail, which failedCallShowsTheAlertAndFreesItsButton relies on.
    m_launcher->setConnected(true);
}

void TestSettingsTab::setStatus(User::Status status, bool connected)
{
    // The same account whatever the status, which is where the #42 alice and VIP 10Mbps of the
    // signed-in rows come from.
    User user;
    user.set_status(status);
    user.set_id(42);
    user.set_name("alice");
    user.mutable_group()->set_name("VIP");
    user.set_speed("10Mbps");
    m_launcher->model()->service().setUser(user);
    m_launcher->setConnected(connected);
}

void TestSettingsTab::setConfig(const std::function<void(ServiceConfig &)> &edit)
{
    // Edits a copy and puts the whole configuration back, so fields the caller leaves alone keep
    // their values. It changes only the local mirror: a test's first click is still the server's
    // first UpdateConfig request.
    ServiceConfig config = m_launcher->model()->service().config();
    edit(config);
    m_launcher->model()->service().setConfig(config);
}

QStringList TestSettingsTab::menuItems(const QString &prefix, int count) const
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts.append(text(prefix + QString::number(i)));
    return texts;
}

void TestSettingsTab::openMenu(const QString &menu)
{
    ViewFixture::accessiblePress(item(menu));
    QTRY_VERIFY(item(menu)->property("menu").value<QObject *>()->property("opened").toBool());
}

void TestSettingsTab::typeInto(const QString &field, const QString &text)
{
    // Adds to what the field holds, without clearing it; markerIsNoPassword counts on this to turn
    // SET into SETS.
    item(field)->forceActiveFocus();
    for (const QChar c : text)
        QTest::keyClick(&m_view->window(), c.toLatin1());
}

// The configuration the service got in the count-th UpdateConfig call.
ServiceConfig TestSettingsTab::lastSentConfig(int count)
{
    // On failure the QTRY macro returns without a value, which this function may not do, so it
    // runs in a lambda of its own. The count is the total since connectService and has to match
    // exactly: ask for 1, then 2, and so on, before the next change is made.
    [&] { QTRY_COMPARE_WITH_TIMEOUT(m_server->updateConfigRequests().size(), count, 10000); }();
    return m_server->updateConfigRequests().value(count - 1);
}

void TestSettingsTab::accountFormFollowsTheUserStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("formEnabled");
    QTest::addColumn<QString>("fieldText");
    QTest::addColumn<bool>("fieldReadOnly");
    QTest::addColumn<QString>("buttonText");

    const QString hidden = QStringLiteral("****************");
    QTest::newRow("signed out") << int(User::NoLogin) << true << false << true << QString() << false
                                << "登录";
    QTest::newRow("unknown, not connected")
        << int(User::Unknown) << false << false << false << hidden << true << "登录";
    QTest::newRow("pending") << int(User::Pending) << true << false << false << hidden << true << "登录中...";
    QTest::newRow("signed in") << int(User::LoggedIn) << true << true << true << QString() << false
                               << QString();
    // Without a connection the account stays on view but its form is disabled. The last three
    // columns are not read for signed-in rows.
    QTest::newRow("signed in, not connected")
        << int(User::LoggedIn) << false << true << false << QString() << false << QString();
}

void TestSettingsTab::accountFormFollowsTheUserStatus()
{
    QFETCH(int, status);
    QFETCH(bool, connected);
    QFETCH(bool, signedIn);
    QFETCH(bool, formEnabled);
    QFETCH(QString, fieldText);
    QFETCH(bool, fieldReadOnly);
    QFETCH(QString, buttonText);

    setStatus(User::Status(status), connected);
    show();
    QQuickItem *signedInForm = item(QStringLiteral("signedInForm"));
    QQuickItem *signInForm = item(QStringLiteral("signInForm"));
    // isVisible takes the parents into account, so the two forms must swap completely: one is
    // shown, the other not.
    QCOMPARE(signedInForm->isVisible(), signedIn);
    QCOMPARE(signInForm->isVisible(), !signedIn);
    if (signedIn) {
        QCOMPARE(signedInForm->isEnabled(), formEnabled);
        QCOMPARE(text(QStringLiteral("userTitle")), QStringLiteral("#42 alice"));
        QCOMPARE(text(QStringLiteral("userSubtitle")), QStringLiteral("VIP 10Mbps"));
        QCOMPARE(item(QStringLiteral("avatar"))->size(), QSizeF(48, 48));
        return;
    }
    QCOMPARE(signInForm->isEnabled(), formEnabled);
    QCOMPARE(text(QStringLiteral("tokenField")), fieldText);
    QCOMPARE(item(QStringLiteral("tokenField"))->property("readOnly").toBool(), fieldReadOnly);
    QCOMPARE(item(QStringLiteral("tokenField"))->width(), 200.0);
    QCOMPARE(text(QStringLiteral("loginButton")), buttonText);
    QCOMPARE(ViewFixture::accessible(item(QStringLiteral("tokenField")))->text(QAccessible::Name),
        QStringLiteral("访问密钥"));
}

void TestSettingsTab::loginSendsTheTypedKeyAndKeepsIt()
{
    connectService();
    setStatus(User::NoLogin, true);
    show();
    typeInto(QStringLiteral("tokenField"), QStringLiteral("key-1"));
    QQuickItem *login = item(QStringLiteral("loginButton"));
    // The click only starts the call. The check after it must not wait, because the event loop
    // would run and the answer could free the button first.
    m_view->click(login);
    // Busy until the service answered.
    QVERIFY(!login->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(m_server->loginRequests().size(), 1, 10000);
    QCOMPARE(m_server->loginRequests().first().token(), "key-1");
    QTRY_VERIFY(login->isEnabled());
    QCOMPARE(text(QStringLiteral("tokenField")), QStringLiteral("key-1"));
    // Typed, the key shows only as dots.
    QCOMPARE(item(QStringLiteral("tokenField"))->property("displayText").toString().size(), 5);
    QVERIFY(!item(QStringLiteral("tokenField"))
                 ->property("displayText")
                 .toString()
                 .contains(QLatin1String("key")));
    QCOMPARE(m_launcher->platform().alerts.shown.size(), 0);
}

void TestSettingsTab::failedCallShowsTheAlertAndFreesItsButton_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("other");

    QTest::newRow("refresh nodes") << int(User::LoggedIn) << "refreshNodesButton"
                                   << "logoutButton";
    QTest::newRow("log out") << int(User::LoggedIn) << "logoutButton"
                             << "refreshNodesButton";
    QTest::newRow("log in") << int(User::NoLogin) << "loginButton"
                            << "checkUpdateButton";
    QTest::newRow("check for update") << int(User::NoLogin) << "checkUpdateButton"
                                      << "loginButton";
}

// The mirror says connected but the commands have no client, so each call
// fails with the runner's alert, and its button works again afterwards.
// (A button is busy while its call runs: see the login test.)
void TestSettingsTab::failedCallShowsTheAlertAndFreesItsButton()
{
    QFETCH(int, status);
    QFETCH(QString, button);
    QFETCH(QString, other);

    // The update check button is enabled only with a positive interval, and two of the rows press
    // or look at it.
    setConfig([](ServiceConfig &config) { config.set_update_interval(86400); });
    setStatus(User::Status(status), true);
    show();
    QQuickItem *pressed = item(button);
    QVERIFY(pressed->isEnabled());
    m_view->click(pressed);
    // Waits for the button's release, which follows the failed call; the alert has to be there by
    // then.
    QTRY_VERIFY(pressed->isEnabled());
    QVERIFY(item(other)->isEnabled());
    QCOMPARE(m_launcher->platform().alerts.shown.size(), 1);
    QCOMPARE(
        m_launcher->platform().alerts.shown.first().title, QStringLiteral("未连接到守护进程, 请稍后重试"));
}

void TestSettingsTab::preferenceSwitchesWriteTheirPreference_data()
{
    QTest::addColumn<QString>("switchName");
    QTest::addColumn<QByteArray>("preference");

    QTest::newRow("login item") << "launchAtLoginSwitch" << QByteArray("launchAtLogin");
    QTest::newRow("width snapping") << "alignWindowWidthSwitch" << QByteArray("alignWindowWidth");
    QTest::newRow("line wrap") << "logWrapSwitch" << QByteArray("logTextWrapping");
    QTest::newRow("professional mode") << "advancedModeSwitch" << QByteArray("advancedMode");
}

void TestSettingsTab::preferenceSwitchesWriteTheirPreference()
{
    QFETCH(QString, switchName);
    QFETCH(QByteArray, preference);

    // The professional mode switch is disabled without a connection; the other three would work
    // without this.
    m_launcher->setConnected(true);
    show();
    Preferences &preferences = m_launcher->model()->preferences();
    QQuickItem *control = item(switchName);
    // The starting value is read rather than assumed, so each step is checked as a flip: before,
    // not before, before, not before.
    const bool before = preferences.property(preference).toBool();
    QCOMPARE(control->property("checked").toBool(), before);

    m_view->click(control);
    QCOMPARE(preferences.property(preference).toBool(), !before);
    QCOMPARE(control->property("checked").toBool(), !before);
    // The switch follows the model afterwards, not its own click.
    preferences.setProperty(preference, before);
    // Had the click assigned checked itself, the QML binding would be gone and the switch would
    // stay at the clicked value here.
    QCOMPARE(control->property("checked").toBool(), before);
    // A screen reader's press does what a click does.
    ViewFixture::accessiblePress(control);
    QCOMPARE(preferences.property(preference).toBool(), !before);
    QCOMPARE(control->property("checked").toBool(), !before);
}

void TestSettingsTab::refusedLoginItemKeepsItsSwitchOffOnEveryRoute_data()
{
    ViewFixture::addRouteRows();
}

// Every way to flip a switch asks the model as a click does, and the switch
// shows what the model then holds.
void TestSettingsTab::refusedLoginItemKeepsItsSwitchOffOnEveryRoute()
{
    QFETCH(ViewFixture::Route, route);
    show();
    FakeLoginItem &loginItem = m_launcher->platform().loginItem;
    QQuickItem *control = item(QStringLiteral("launchAtLoginSwitch"));
    const auto flip = [&] { m_view->operate(control, route); };

    // Refused: the model asked for it, took it back, and the switch shows that.
    loginItem.scriptedErrors = { QStringLiteral("refused") };
    flip();
    // The one scripted error meets the request for true, and the model then asks for false to undo
    // it. Loading the page must not ask for anything, or the list would be longer.
    QCOMPARE(loginItem.requests, (QList<bool> { true, false }));
    QVERIFY(!control->property("checked").toBool());

    flip();
    // The error is used up, so the second flip adds a single true and nothing has to be undone.
    QCOMPARE(loginItem.requests, (QList<bool> { true, false, true }));
    QVERIFY(control->property("checked").toBool());
}

void TestSettingsTab::serviceSwitchesEditAndSendTheConfiguration_data()
{
    QTest::addColumn<QString>("switchName");
    QTest::addColumn<QByteArray>("setting");

    QTest::newRow("proxy bypass") << "bypassProxySwitch" << QByteArray("bypassProxy");
    QTest::newRow("forced TLS") << "forceTlsSwitch" << QByteArray("frpcForceTls");
    QTest::newRow("remote management") << "remoteManagementSwitch" << QByteArray("remoteManagement");
}

void TestSettingsTab::serviceSwitchesEditAndSendTheConfiguration()
{
    QFETCH(QString, switchName);
    QFETCH(QByteArray, setting);

    connectService();
    // The remote management switch is disabled without the marker, so its row needs this.
    setConfig([](ServiceConfig &config) { config.set_remote_management_key("SET"); });
    show();
    ServiceSettings &settings = m_launcher->model()->settings();
    QQuickItem *control = item(switchName);
    QVERIFY(!control->property("checked").toBool());

    m_view->click(control);
    QVERIFY(settings.property(setting).toBool());
    QVERIFY(control->property("checked").toBool());
    const ServiceConfig sent = lastSentConfig(1);
    // The three fields are tested together, since the property check above has already named the
    // one that was flipped.
    QCOMPARE(sent.bypass_proxy() || sent.frpc_force_tls() || sent.remote_management(), true);
    // Compared as bytes, because protobuf messages have no equality operator. The whole
    // configuration goes out, SET marker included, which the service takes as keeping its
    // password.
    QCOMPARE(sent.SerializeAsString(), m_launcher->model()->service().config().SerializeAsString());

    m_view->click(control);
    QVERIFY(!settings.property(setting).toBool());
    QVERIFY(!lastSentConfig(2).bypass_proxy() && !lastSentConfig(2).frpc_force_tls()
        && !lastSentConfig(2).remote_management());
}

void TestSettingsTab::automaticUpdateCheckSendsTheInterval()
{
    connectService();
    setConfig([](ServiceConfig &config) { config.set_update_interval(0); });
    show();
    QQuickItem *control = item(QStringLiteral("autoUpdateCheckSwitch"));
    QQuickItem *checkNow = item(QStringLiteral("checkUpdateButton"));
    // Zero is off too.
    QVERIFY(!control->property("checked").toBool());
    QVERIFY(!checkNow->isEnabled());

    m_view->click(control);
    // The interval doubles as the switch: from 0, turning it on sends 86400 and turning it off
    // sends -1, not the 0 it began with.
    QCOMPARE(lastSentConfig(1).update_interval(), 86400);
    // The manual check follows the automatic one: enabled at 86400, disabled at 0 and -1.
    QVERIFY(checkNow->isEnabled());
    m_view->click(control);
    QCOMPARE(lastSentConfig(2).update_interval(), -1);
    QVERIFY(!control->property("checked").toBool());
    QVERIFY(!checkNow->isEnabled());
}

// The service's settings cannot change while it is away; the menus and
// the password button can, and only touch the local copy.
void TestSettingsTab::serviceSwitchesNeedAConnection()
{
    // Marker and interval are given, so the missing connection is the only thing left that can
    // disable the remote management switch and the update button.
    setConfig([](ServiceConfig &config) {
        config.set_remote_management_key("SET");
        config.set_update_interval(86400);
    });
    show();
    for (const char *name : { "bypassProxySwitch", "autoUpdateCheckSwitch", "checkUpdateButton",
             "forceTlsSwitch", "remoteManagementSwitch", "advancedModeSwitch" })
        QVERIFY2(!item(QString::fromLatin1(name))->isEnabled(), name);
    for (const char *name : { "logLevelMenu", "trafficMenu", "setPasswordButton",
             "openWorkingDirectoryButton", "notificationMenu", "launchAtLoginSwitch",
             "alignWindowWidthSwitch", "logWrapSwitch", "logFontSizeSlider" })
        QVERIFY2(item(QString::fromLatin1(name))->isEnabled(), name);

    // Without a service the working directory has nobody to open it, and
    // the user is not told so.
    m_view->click(item(QStringLiteral("openWorkingDirectoryButton")));
    // There is no event to wait for when nothing should happen, so an alert gets 50 ms to turn up.
    QTest::qWait(50);
    QCOMPARE(m_launcher->platform().alerts.shown.size(), 0);
}

void TestSettingsTab::logLevelMenuTitle_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("title");

    QTest::newRow("trace") << "trace"
                           << "跟踪 [Trace]";
    QTest::newRow("debug") << "debug"
                           << "调试 [Debug]";
    QTest::newRow("info") << "info"
                          << "信息 [Info]";
    QTest::newRow("warn") << "warn"
                          << "警告 [Warn]";
    QTest::newRow("error") << "error"
                           << "错误 [Error]";
    // A level without a menu item leaves the title empty instead of showing the raw text.
    QTest::newRow("fatal") << "fatal"
                           << "";
    QTest::newRow("empty") << ""
                           << "";
    // Levels are matched with case: INFO is not info.
    QTest::newRow("upper case") << "INFO"
                                << "";
}

void TestSettingsTab::logLevelMenuTitle()
{
    QFETCH(QString, level);
    QFETCH(QString, title);

    setConfig([&](ServiceConfig &config) { config.set_frpc_log_level(level.toStdString()); });
    show();
    QCOMPARE(text(QStringLiteral("logLevelMenu")), title);
    QCOMPARE(item(QStringLiteral("logLevelMenu"))->width(), 150.0);
}

void TestSettingsTab::logLevelItemsWriteTheirText()
{
    connectService();
    // fatal has no item, so the first press is a change like the four after it, and the five
    // presses make five requests.
    setConfig([](ServiceConfig &config) { config.set_frpc_log_level("fatal"); });
    show();
    openMenu(QStringLiteral("logLevelMenu"));
    const QStringList levels { "trace", "debug", "info", "warn", "error" };
    const QStringList texts { "跟踪 [Trace]", "调试 [Debug]", "信息 [Info]", "警告 [Warn]", "错误 [Error]" };
    for (int i = 0; i < levels.size(); ++i) {
        QQuickItem *menuItem = item(QStringLiteral("logLevel ") + levels[i]);
        QCOMPARE(menuItem->property("text").toString(), texts[i]);
        ViewFixture::accessiblePress(menuItem);
        QCOMPARE(lastSentConfig(i + 1).frpc_log_level(), levels[i].toStdString());
        QCOMPARE(text(QStringLiteral("logLevelMenu")), texts[i]);
    }
    // Items are listed in that order.
    QList<qreal> ys;
    // Lookup by name says nothing about the order on screen, so the vertical positions are
    // compared.
    for (const QString &level : levels)
        ys.append(item(QStringLiteral("logLevel ") + level)->y());
    QVERIFY(std::is_sorted(ys.begin(), ys.end()));
}

// The closed menu puts the number straight after the word, as in 模式7, while its items have a space
// between, as in 模式 7.
void TestSettingsTab::trafficMenuTitleRunsTheNumberOn_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("title");

    QTest::newRow("automatic") << 0 << "自动";
    QTest::newRow("1") << 1 << "模式1";
    QTest::newRow("7") << 7 << "模式7";
    QTest::newRow("10") << 10 << "模式10";
}

void TestSettingsTab::trafficMenuTitleRunsTheNumberOn()
{
    QFETCH(int, value);
    QFETCH(QString, title);

    setConfig([&](ServiceConfig &config) { config.set_frpc_traffic_opt(value); });
    show();
    QCOMPARE(text(QStringLiteral("trafficMenu")), title);
    // A screen reader gets the label and the title as one name: for 7 it is 流量优化策略 模式7.
    QCOMPARE(ViewFixture::accessible(item(QStringLiteral("trafficMenu")))->text(QAccessible::Name),
        QStringLiteral("流量优化策略 ") + title);
}

void TestSettingsTab::trafficItemsWriteTheirValue()
{
    connectService();
    show();
    openMenu(QStringLiteral("trafficMenu"));
    // Index 0 is the automatic choice, and 1 to 10 follow, which makes the 11 items read below.
    QStringList expected { QStringLiteral("自动") };
    for (int i = 1; i <= 10; ++i)
        expected.append(QStringLiteral("模式 %1").arg(i));
    QCOMPARE(menuItems(QStringLiteral("traffic "), 11), expected);

    int sent = 0;
    // 0 comes after 10, so that going back to automatic is a real change with a request of its
    // own.
    for (int value : { 7, 10, 0 }) {
        ViewFixture::accessiblePress(item(QStringLiteral("traffic %1").arg(value)));
        QCOMPARE(m_launcher->model()->settings().frpcTrafficOpt(), value);
        QCOMPARE(lastSentConfig(++sent).frpc_traffic_opt(), value);
    }
}

void TestSettingsTab::notificationMenuAsksForPermissionUnlessHidingAll()
{
    show();
    openMenu(QStringLiteral("notificationMenu"));
    QStringList items;
    for (const char *name : { "显示所有", "隐藏所有", "隐藏启动成功" })
        items.append(
            item(QStringLiteral("notification ") + QString::fromUtf8(name))->property("text").toString());
    QCOMPARE(items, (QStringList { "显示所有", "隐藏所有", "隐藏启动成功" }));

    Preferences &preferences = m_launcher->model()->preferences();
    // Taken as a baseline, so requests made before the menu was used do not matter.
    const int asked = m_launcher->platform().notifications.permissionRequests;
    ViewFixture::accessiblePress(item(QStringLiteral("notification 隐藏所有")));
    QCOMPARE(preferences.notificationMode(), 1);
    QCOMPARE(text(QStringLiteral("notificationMenu")), QStringLiteral("隐藏所有"));
    // Hiding all must not ask. Again nothing marks the end, so a late request gets 50 ms to show
    // up.
    QTest::qWait(50);
    QCOMPARE(m_launcher->platform().notifications.permissionRequests, asked);

    ViewFixture::accessiblePress(item(QStringLiteral("notification 隐藏启动成功")));
    QCOMPARE(preferences.notificationMode(), 2);
    QCOMPARE(text(QStringLiteral("notificationMenu")), QStringLiteral("隐藏启动成功"));
    // The request may follow the change later, hence the wait; exactly one more also rules out a
    // late one from the first choice.
    QTRY_COMPARE(m_launcher->platform().notifications.permissionRequests, asked + 1);
}

void TestSettingsTab::remoteManagementSwitchNeedsThePasswordMarker_data()
{
    QTest::addColumn<bool>("remoteManagement");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");

    // The configuration says on, but without a password the switch shows off and cannot be used.
    QTest::newRow("no password, on") << true << "" << false << false;
    // A key other than SET is text the service has not confirmed, so it counts as no password.
    QTest::newRow("typed password not yet taken") << true << "secret" << false << false;
    QTest::newRow("password set, off") << false << "SET" << true << false;
    QTest::newRow("password set, on") << true << "SET" << true << true;
}

void TestSettingsTab::remoteManagementSwitchNeedsThePasswordMarker()
{
    QFETCH(bool, remoteManagement);
    QFETCH(QString, key);
    QFETCH(bool, enabled);
    QFETCH(bool, checked);

    // Connected, so that the key alone decides whether the switch is enabled.
    m_launcher->setConnected(true);
    setConfig([&](ServiceConfig &config) {
        config.set_remote_management(remoteManagement);
        config.set_remote_management_key(key.toStdString());
    });
    show();
    QQuickItem *control = item(QStringLiteral("remoteManagementSwitch"));
    QCOMPARE(control->isEnabled(), enabled);
    QCOMPARE(control->property("checked").toBool(), checked);
}

void TestSettingsTab::fontSizeSliderStaysWithinItsBounds()
{
    Preferences &preferences = m_launcher->model()->preferences();
    preferences.setLogFontSize(14.0);
    show();
    QQuickItem *slider = item(QStringLiteral("logFontSizeSlider"));
    QCOMPARE(text(QStringLiteral("logFontSizeLabel")), QStringLiteral("14 pt"));
    QCOMPARE(slider->width(), 180.0);

    slider->forceActiveFocus();
    // Were each press one point, 6 would lead from 14 to 20 and 10 from 20 to 10, so 15 presses
    // each way push against the bound.
    for (int i = 0; i < 15; ++i)
        QTest::keyClick(&m_view->window(), Qt::Key_Right);
    QCOMPARE(preferences.logFontSize(), 20.0);
    QCOMPARE(text(QStringLiteral("logFontSizeLabel")), QStringLiteral("20 pt"));
    for (int i = 0; i < 15; ++i)
        QTest::keyClick(&m_view->window(), Qt::Key_Left);
    QCOMPARE(preferences.logFontSize(), 10.0);
    QCOMPARE(text(QStringLiteral("logFontSizeLabel")), QStringLiteral("10 pt"));
}

void TestSettingsTab::remoteConfigPopup_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closes");
    // Empty means that no request may be sent, not that an empty password is sent.
    QTest::addColumn<QString>("sent");

    // An empty password is not taken: the popup stays open and nothing goes out.
    QTest::newRow("empty, Return") << ""
                                   << "Return" << false << QString();
    QTest::newRow("empty, 更新") << ""
                                 << "更新" << false << QString();
    QTest::newRow("one character, Return") << "x"
                                           << "Return" << true << "x";
    // Spaces are part of the password, so the text is not trimmed at either end.
    QTest::newRow("spaces kept, 更新") << " a b "
                                       << "更新" << true << " a b ";
    // Both ways of giving up close the popup and drop the typed text.
    QTest::newRow("Escape") << "secret"
                            << "Escape" << true << QString();
    QTest::newRow("取消") << "secret"
                          << "取消" << true << QString();
    // 更新 is the default button: Return answers it from anywhere in the popup.
    QTest::newRow("Return, focus on 取消") << "secret"
                                           << "Return on 取消" << true << "secret";
    QTest::newRow("Return, focus on 更新") << "secret"
                                           << "Return on 更新" << true << "secret";
}

void TestSettingsTab::remoteConfigPopup()
{
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    QFETCH(QString, sent);

    connectService();
    show();
    m_view->click(item(QStringLiteral("setPasswordButton")));
    QVERIFY(item(QStringLiteral("remoteConfigPopup")));
    QQuickItem *field = item(QStringLiteral("passwordField"));
    QCOMPARE(field->property("echoMode").toInt(), 2); // TextInput.Password
    QCOMPARE(field->property("placeholderText").toString(), QStringLiteral("管理密码"));
    QCOMPARE(text(QStringLiteral("passwordField")), QString());
    typeInto(QStringLiteral("passwordField"), typed);

    QVERIFY(ViewFixture::accessible(item(QStringLiteral("updateButton")))->state().defaultButton);
    // Focus goes to the button named at the end of the answer. With 取消 focused, Return must still
    // send the password, since it goes to the default button and not to the focused one.
    if (answer.startsWith(u"Return on ")) {
        item(answer.endsWith(u"更新") ? QStringLiteral("updateButton") : QStringLiteral("cancelButton"))
            ->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&m_view->window(), Qt::Key_Return);
    } else if (answer == u"Return")
        QTest::keyClick(&m_view->window(), Qt::Key_Return);
    else if (answer == u"Escape")
        QTest::keyClick(&m_view->window(), Qt::Key_Escape);
    else
        m_view->click(
            item(answer == u"更新" ? QStringLiteral("updateButton") : QStringLiteral("cancelButton")));

    // The popup closes in step with the answer, so there is no wait here; null content means
    // closed.
    QCOMPARE(m_launcher->model()->view().popupContent() == nullptr, closes);
    if (sent.isEmpty()) {
        QTest::qWait(100);
        QCOMPARE(m_server->updateConfigRequests().size(), 0);
    } else {
        QCOMPARE(lastSentConfig(1).remote_management_key(), sent.toStdString());
        // Choosing the password does not switch remote management on.
        QVERIFY(!lastSentConfig(1).remote_management());
    }
    // Rows that leave the popup open end here; the rest open it a second time, where a secret left
    // behind by Escape or 取消 would show.
    if (!closes)
        return;

    // A popup opened again starts empty.
    m_view->click(item(QStringLiteral("setPasswordButton")));
    QCOMPARE(text(QStringLiteral("passwordField")), QString());
}

void TestSettingsTab::markerIsNoPassword_data()
{
    QTest::addColumn<bool>("byReturn");
    QTest::newRow("更新") << false;
    QTest::newRow("Return") << true;
}

// The service reads the text "SET" as "keep the current password": typed as
// a password it is refused where it was typed, and nothing is sent.
void TestSettingsTab::markerIsNoPassword()
{
    QFETCH(bool, byReturn);
    connectService();
    show();
    m_view->click(item(QStringLiteral("setPasswordButton")));
    typeInto(QStringLiteral("passwordField"), QStringLiteral("SET"));
    if (byReturn)
        QTest::keyClick(&m_view->window(), Qt::Key_Return);
    else
        m_view->click(item(QStringLiteral("updateButton")));

    // Refused, the popup stays open so that another password can be typed.
    QVERIFY(m_launcher->model()->view().popupContent());
    QQuickItem *refusal = item(QStringLiteral("passwordRefusal"));
    QVERIFY(refusal->isVisible());
    QCOMPARE(refusal->property("text").toString(), QStringLiteral("不能使用 SET 作为密码, 请换一个密码"));
    QTest::qWait(100);
    QCOMPARE(m_server->updateConfigRequests().size(), 0);

    // Another password goes, and the refusal with it.
    typeInto(QStringLiteral("passwordField"), QStringLiteral("S")); // now "SETS"
    // The refusal goes as soon as the text changes, before it is submitted again.
    QVERIFY(!refusal->isVisible());
    m_view->click(item(QStringLiteral("updateButton")));
    // It is the first request the server records, so SET never went out. A password that only
    // begins with the marker is allowed.
    QCOMPARE(lastSentConfig(1).remote_management_key(), "SETS");
}

QTEST_MAIN(TestSettingsTab)
#include "tst_settingstab.moc"
