/*
 * Tests the application's main QML view by loading it into a ViewFixture window with the model of
 * a LauncherForViews as its launcher property. A test changes state through the launcher or the
 * theme, sends mouse, key or accessibility input, and reads the result back from QML items found
 * by object name. QTest runs init() before and cleanup() after each test function and each data
 * row, so no state passes from one to the next. Tests of animation wait with the QTRY macros; the
 * others turn on reduced motion before they act, so that a result can be compared straight after
 * the input.
 */
#include "LauncherForViews.h"
#include "LogLines.h"
#include "NumberFormat.h"
#include "Theme.h"
#include "TunnelModel.h"
#include "ViewFixture.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

const QUrl contentView(QStringLiteral("qrc:/qt/qml/Orvane/App/ContentView.qml"));

// The object names of the tabs' views, in the order of ViewState::Tabs.
const char *const tabObjectNames[] = { "tunnelPage", "logPage", "settingsPage", "aboutPage" };

// Every tab once, each a change from the one before (the view starts on
// the settings tab).
const ViewState::Tabs everyTab[]
    = { ViewState::Tunnel, ViewState::Log, ViewState::About, ViewState::Settings };

// The data rows carry the route as an int, and switchesEveryTabThroughKeys() compares it with
// these values.
enum KeyRoute { CtrlDigit, ArrowsAndReturn, ArrowsAndSpace };

// Names from the service, the provider and the user that look like markup:
// each must show exactly as written.
const char *const markupTunnel = "<b>blog</b>";
const char *const markupNote = "<img src=http://127.0.0.1/n>";
// Not plain ASCII, so the constant has to be read with QString::fromUtf8() before it can be
// compared with what an item shows.
const char *const markupNode = "‹测试> <i>东京</i>";
const char *const markupUser = "<u>alice</u>";
const char *const markupGroup = "<s>VIP</s>";
const char *const markupSource = "<a href=x>frpc</a>";

// Searches depth first along the visual tree, the item itself included, and returns the first
// match in child order, or nullptr. The item passed in must not be null. Going by childItems()
// rather than QObject children means that an item is found where it is drawn, whoever owns it.
QQuickItem *itemUnder(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = itemUnder(child, name))
            return found;
    }
    return nullptr;
}

// Every text item on screen, popups included.
void collectTexts(QQuickItem *item, QList<QQuickItem *> &texts)
{
    // isVisible() is already false when a parent is hidden, so a hidden item ends the walk for its
    // whole subtree.
    if (!item->isVisible())
        return;
    // inherits() follows the class chain by name, so types derived from Text and TextEdit count as
    // well.
    if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit"))
        texts.append(item);
    for (QQuickItem *child : item->childItems())
        collectTexts(child, texts);
}

// Counts the visible text items whose whole text equals the given one. A label with its tooltip
// open therefore gives 2, which is how outsideTextsShowAsWrittenOnEveryTab() knows that the
// tooltip has appeared.
int shownTexts(QQuickItem *root, const QString &text)
{
    QList<QQuickItem *> texts;
    collectTexts(root, texts);
    return int(std::count_if(texts.cbegin(), texts.cend(),
        [&text](const QQuickItem *item) { return item->property("text").toString() == text; }));
}

} // namespace

// QTest runs the private slots as tests, and a slot whose name ends in _data supplies the rows for
// the slot named before the suffix. The private helpers are not slots, so they are not run as
// tests.
class TestContentView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void layout();
    void banner_data();
    void banner();
    void readyBannerAction_data();
    void readyBannerAction();
    void tunnelTabNeedsLoggedInService_data();
    void tunnelTabNeedsLoggedInService();
    void tabBackgrounds();
    void appearanceReachesEveryViewInside();
    void startsOnSettingsAndSwitchesTabs();
    void twoQuickClicksShowOnlyTheSecondTab();
    void reduceMotionSwitchesAtOnce();
    void noticeToastFollowsMessage();
    void noticeToastAppearsAtOnceWithReduceMotion();
    void longNoticeIsCutInTheMiddle();
    void popupLayerShowsModelContent();
    void popupLayerFadesInAndOut();
    void switchesEveryTabThroughThePressAction();
    void outsideTextsShowAsWrittenOnEveryTab();
    void switchesEveryTabThroughKeys_data();
    void switchesEveryTabThroughKeys();
    void disabledTabRefusesPressActionAndKeys();
    void currentTabIsSelectedAndCheckedForScreenReaders();
    void downloadBannerWritesMebibytesAsPrintf_data();
    void downloadBannerWritesMebibytesAsPrintf();
    void numberFormatWritesAsPrintf_data();
    void numberFormatWritesAsPrintf();
    void logoOffersTheQuitsOnlyWithoutTray_data();
    void logoOffersTheQuitsOnlyWithoutTray();

private:
    void show();
    void logIn();
    // A sidebar button's object name is "tab" and the number of its tab: Log is 1, so its button
    // is "tab1".
    QQuickItem *tab(ViewState::Tabs tab) const { return m_view->item(QStringLiteral("tab%1").arg(tab)); }
    QQuickItem *focusedTab() const;
    QString shownTabName() const;
    QString bannerText() const;

    // Declared before m_view so that it is destroyed after it: the loaded view holds a pointer to
    // this launcher's model.
    std::unique_ptr<LauncherForViews> m_launcher;
    std::unique_ptr<ViewFixture> m_view;
};

void TestContentView::init()
{
    // The pattern matches any text, so a single warning, such as one from a QML binding, fails the
    // running test. The setting lasts for one test only, which is why it is made here and not once
    // at the start. A test that expects a warning has to announce it with QTest::ignoreMessage().
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    m_launcher = std::make_unique<LauncherForViews>();
    m_view = std::make_unique<ViewFixture>();
}

void TestContentView::cleanup()
{
    // The view goes first, while the model its QML refers to still exists.
    m_view.reset();
    m_launcher.reset();
}

void TestContentView::show()
{
    // The model is passed as a pointer, so what a test changes in m_launcher after this call still
    // reaches the loaded view through its bindings.
    QVERIFY(m_view->load(
        contentView, { { QStringLiteral("launcher"), QVariant::fromValue(m_launcher->model()) } }));
}

void TestContentView::logIn()
{
    // The tunnel tab needs both: a logged-in user without a connection leaves it disabled, as
    // tunnelTabNeedsLoggedInService() checks.
    m_launcher->setConnected(true);
    m_launcher->setUserStatus(User::LoggedIn);
}

QQuickItem *TestContentView::focusedTab() const
{
    // Gives nullptr when the focus is on none of the four buttons, so a caller that uses the
    // result directly must first have moved the focus to the sidebar.
    for (ViewState::Tabs candidate :
        { ViewState::Tunnel, ViewState::Log, ViewState::Settings, ViewState::About }) {
        if (tab(candidate)->hasActiveFocus())
            return tab(candidate);
    }
    return nullptr;
}

QString TestContentView::shownTabName() const
{
    // Reads the view that the page item holds at this moment. During an animated switch that is
    // still the old view, so a test must either wait for the new name or reduce motion. With
    // nothing loaded the name is empty.
    auto *tab = m_view->item(QStringLiteral("page"))->property("item").value<QQuickItem *>();
    return tab ? tab->objectName() : QString();
}

QString TestContentView::bannerText() const
{
    // A hidden banner counts as an empty text, whatever its text item holds; the rows of
    // banner_data() with "" therefore expect no banner at all.
    QQuickItem *banner = m_view->item(QStringLiteral("banner"));
    return banner->isVisible() ? m_view->item(QStringLiteral("bannerText"))->property("text").toString()
                               : QString();
}

void TestContentView::layout()
{
    show();
    QQuickItem *sidebar = m_view->item(QStringLiteral("sidebar"));
    QCOMPARE(sidebar->width(), 180.0);
    QCOMPARE(sidebar->height(), m_view->root()->height());

    QQuickItem *logo = m_view->item(QStringLiteral("logo"));
    QCOMPARE(logo->size(), QSizeF(116, 116));
    // 58 is half the logo's 116 and 90 half the sidebar's 180: the logo is centred in the sidebar.
    QCOMPARE(logo->mapToScene({}).x() + 58, 90.0);

    // Both rectangles are taken in scene coordinates, so that they can be compared with each other
    // and with the logo.
    const QRectF first = tab(ViewState::Tunnel)->mapRectToScene(tab(ViewState::Tunnel)->boundingRect());
    const QRectF second = tab(ViewState::Log)->mapRectToScene(tab(ViewState::Log)->boundingRect());
    QCOMPARE(first.height(), 44.0);
    QCOMPARE(first.left(), 20.0);
    // With 20 on the left, 140 leaves the same 20 on the right of the 180 wide sidebar.
    QCOMPARE(first.width(), 140.0);
    QCOMPARE(second.top() - first.bottom(), 4.0);
    QCOMPARE(first.top() - logo->mapRectToScene(logo->boundingRect()).bottom(), 24.0);

    QQuickItem *page = m_view->item(QStringLiteral("page"));
    // The page starts where the sidebar ends, 20 below the top of the scene.
    QCOMPARE(page->mapToScene({}), QPointF(180, 20));
}

void TestContentView::banner_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("connectionError");
    // The status is passed as a plain number and cast to SoftwareUpdate::Status in banner(); the
    // row names tell which state a number stands for.
    QTest::addColumn<int>("updateStatus");
    QTest::addColumn<QString>("updateUrl");
    QTest::addColumn<double>("completed");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("clickable");

    QTest::newRow("starting") << false << false << 0 << "" << 0.0 << 0.0 << "正在启动守护进程, 请稍等..."
                              << false;
    QTest::newRow("unreachable") << false << true << 0 << "" << 0.0 << 0.0
                                 << "未连接到守护进程, 大部分功能将不可用, 请尝试重启启动器" << false;
    // An update is ready here too, yet the text is about the connection and the banner must not
    // take clicks.
    QTest::newRow("connection state wins over update")
        << false << true << 2 << "" << 0.0 << 0.0 << "未连接到守护进程, 大部分功能将不可用, 请尝试重启启动器"
        << false;
    QTest::newRow("connected, nothing to say") << true << false << 0 << "" << 0.0 << 0.0 << "" << false;
    QTest::newRow("ready, applied by the service")
        << true << false << 2 << "" << 0.0 << 0.0 << "更新准备完成, 点此进行更新" << true;
    QTest::newRow("ready, download page") << true << false << 2 << "https://www.example.test/download" << 0.0
                                          << 0.0 << "有更新可用, 点击此处打开下载页面" << true;
    // One MiB is 1048576 bytes: 3145728 / 1048576 gives 3.00 and 10485760 / 1048576 gives 10.00.
    QTest::newRow("downloading") << true << false << 1 << "" << 3145728.0 << 10485760.0
                                 << "下载更新中... 3.00MiB/10.00MiB" << false;
    // Without a total there is nothing to measure the progress against, so no banner is expected,
    // although a download is running.
    QTest::newRow("downloading, size unknown") << true << false << 1 << "" << 3145728.0 << 0.0 << "" << false;
}

void TestContentView::banner()
{
    QFETCH(bool, connected);
    QFETCH(bool, connectionError);
    QFETCH(int, updateStatus);
    QFETCH(QString, updateUrl);
    QFETCH(double, completed);
    QFETCH(double, total);
    QFETCH(QString, text);
    QFETCH(bool, clickable);

    // The view is loaded before the state is set, so this covers the banner's reaction to changes;
    // readyBannerAction() sets the state first and covers what a new view picks up.
    show();
    m_launcher->setConnected(connected);
    m_launcher->setConnectionError(connectionError);
    m_launcher->setUpdateStatus(SoftwareUpdate::Status(updateStatus));
    m_launcher->setUpdateUrl(updateUrl);
    m_launcher->setDownloadCompleted(quint32(completed));
    m_launcher->setDownloadTotal(quint32(total));

    QCOMPARE(bannerText(), text);
    QQuickItem *banner = m_view->item(QStringLiteral("banner"));
    // Checked for hidden banners as well: their rows all have clickable false.
    QCOMPARE(banner->isEnabled(), clickable);
    if (!text.isEmpty()) {
        // Full width of the page column, 10 from the right and bottom edges.
        const QRectF area = banner->mapRectToScene(banner->boundingRect());
        QCOMPARE(area.left(), 180.0);
        QCOMPARE(area.right(), m_view->root()->width() - 10);
        QCOMPARE(area.bottom(), m_view->root()->height() - 10);
        QVERIFY(area.height() >= 32);

        m_view->click(banner);
        // A click on a clickable banner must lead to exactly one action, either a confirmation or
        // an opened page, and on any other banner to none. Which of the two it is depends on the
        // address and is checked in readyBannerAction().
        QCOMPARE(m_launcher->confirmUpdateCalls() + m_launcher->openedUrls().size(), clickable ? 1 : 0);
    }
}

void TestContentView::readyBannerAction_data()
{
    QTest::addColumn<QString>("updateUrl");
    // The two columns exclude each other: a row expects either one confirmation and no page, or
    // one page and no confirmation.
    QTest::addColumn<int>("confirmations");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("no address: the service applies it") << QString() << 1 << QStringList();
    QTest::newRow("address: open the download page")
        << "https://www.example.test/download" << 0 << QStringList { "https://www.example.test/download" };
}

void TestContentView::readyBannerAction()
{
    QFETCH(QString, updateUrl);
    QFETCH(int, confirmations);
    QFETCH(QStringList, opened);
    m_launcher->setConnected(true);
    m_launcher->setUpdateStatus(SoftwareUpdate::Ready);
    m_launcher->setUpdateUrl(updateUrl);
    show();

    m_view->click(m_view->item(QStringLiteral("banner")));
    QCOMPARE(m_launcher->confirmUpdateCalls(), confirmations);
    QCOMPARE(m_launcher->openedUrls(), opened);
}

void TestContentView::tunnelTabNeedsLoggedInService_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("userStatus");
    QTest::addColumn<bool>("enabled");
    // The user status is that of a logged-in user, so the missing connection alone must disable
    // the tab.
    QTest::newRow("disconnected") << false << 3 << false;
    QTest::newRow("connected, logged out") << true << 0 << false;
    QTest::newRow("connected, other status") << true << 2 << false;
    QTest::newRow("connected, logged in") << true << 3 << true;
}

void TestContentView::tunnelTabNeedsLoggedInService()
{
    QFETCH(bool, connected);
    QFETCH(int, userStatus);
    QFETCH(bool, enabled);
    // With motion the old view would still be there right after the click, and a tab that wrongly
    // switched would go unnoticed.
    m_view->theme().setReduceMotion(true);
    show();
    m_launcher->setConnected(connected);
    m_launcher->setUserStatus(User::Status(userStatus));

    QCOMPARE(tab(ViewState::Tunnel)->isEnabled(), enabled);
    m_view->click(tab(ViewState::Tunnel));
    // A click on the disabled button must leave the settings view, with which the window starts.
    QCOMPARE(shownTabName(), enabled ? QStringLiteral("tunnelPage") : QStringLiteral("settingsPage"));

    // The other tabs never depend on the service.
    for (ViewState::Tabs other : { ViewState::Log, ViewState::Settings, ViewState::About }) {
        QVERIFY(tab(other)->isEnabled());
    }
    m_view->click(tab(ViewState::Log));
    QCOMPARE(shownTabName(), QStringLiteral("logPage"));
}

void TestContentView::tabBackgrounds()
{
    m_view->theme().setReduceMotion(true);
    show();
    // Gives the alpha of a button's background in thousandths, rounded, so that it can be compared
    // as a whole number.
    const auto tint = [this](ViewState::Tabs tab) {
        const auto *capsule = this->tab(tab)->findChild<QQuickItem *>(QStringLiteral("capsule"));
        return qRound(capsule->property("color").value<QColor>().alphaF() * 1000);
    };
    // The secondary colour is black at 50 % in light appearance.
    QCOMPARE(tint(ViewState::Settings), 75);
    QCOMPARE(tint(ViewState::Log), 0);
    // A radius of half the height makes the ends of the background full half circles.
    QCOMPARE(this->tab(ViewState::Settings)->height() / 2,
        this->tab(ViewState::Settings)
            ->findChild<QQuickItem *>(QStringLiteral("capsule"))
            ->property("radius")
            .toReal());

    // Without motion the hover tint lands on the next turn of the event
    // loop, not after a fade.
    m_view->hover(tab(ViewState::Log));
    QCoreApplication::processEvents();
    // 45 thousandths is 9 % of the 50 %, weaker than the tint of the current tab.
    QCOMPARE(tint(ViewState::Log), 45);
    m_view->hover(tab(ViewState::Tunnel));
    // Nobody is logged in here, so the tunnel button is disabled and must not react to the
    // pointer.
    QCOMPARE(tint(ViewState::Tunnel), 0);
}

void TestContentView::appearanceReachesEveryViewInside()
{
    m_view->theme().setReduceMotion(true);
    show();
    const auto windowColour = [this] {
        // The colour is read anew on each call, so the same lambda serves before and after the
        // change of theme.
        return m_view->root()->property("palette").value<QObject *>()->property("window").value<QColor>();
    };
    const auto currentTint = [this] {
        const auto *capsule = tab(ViewState::Settings)->findChild<QQuickItem *>(QStringLiteral("capsule"));
        return capsule->property("color").value<QColor>();
    };
    QCOMPARE(windowColour(), QColor(0xec, 0xec, 0xee));
    // black() is the black part of the colour in CMYK and leaves the alpha out: 255 means pure
    // black however faint the tint is.
    QCOMPARE(currentTint().black(), 255);

    // The tab button's tint comes from the inherited secondary colour:
    // white at 55 % in dark appearance.
    m_view->theme().setDark(true);
    QCOMPARE(windowColour(), QColor(0x1e, 0x1e, 0x21));
    // rgb() leaves the tint's alpha out too; the alpha has its own check on the next line.
    QCOMPARE(currentTint().rgb(), qRgb(255, 255, 255));
    // 0x8c is 140, and 140 / 255 is about 0.549; 15 % of that is 0.0824, so both sides come to 82.
    QCOMPARE(qRound(currentTint().alphaF() * 1000), qRound(0x8c / 255.0 * 0.15 * 1000));
}

void TestContentView::startsOnSettingsAndSwitchesTabs()
{
    show();
    QCOMPARE(shownTabName(), QStringLiteral("settingsPage"));
    // The button's "current" property holds the number of the tab that is open, not a yes or no.
    QCOMPARE(tab(ViewState::Settings)->property("current").toInt(), int(ViewState::Settings));

    m_view->click(tab(ViewState::About));
    // The old view stays for a moment after the click, since the switch is animated; the new one
    // is only there once the waits below succeed.
    QCOMPARE(shownTabName(), QStringLiteral("settingsPage"));
    QTRY_COMPARE(shownTabName(), QStringLiteral("aboutPage"));
    QQuickItem *page = m_view->item(QStringLiteral("page"));
    QTRY_COMPARE(page->opacity(), 1.0);
}

void TestContentView::twoQuickClicksShowOnlyTheSecondTab()
{
    show();
    QQuickItem *page = m_view->item(QStringLiteral("page"));
    // Created after show(), so loading the settings view at the start is not counted. The signal
    // is named as a string because page is only known as a QQuickItem here, which does not declare
    // it.
    QSignalSpy loaded(page, SIGNAL(loaded()));

    m_view->click(tab(ViewState::Log));
    m_view->click(tab(ViewState::About));
    QTRY_COMPARE(shownTabName(), QStringLiteral("aboutPage"));
    // Waiting for the switch to finish gives a second load the time to happen and be counted.
    QTRY_COMPARE(page->opacity(), 1.0);
    // The log tab was never loaded on the way.
    QCOMPARE(loaded.count(), 1);
}

void TestContentView::reduceMotionSwitchesAtOnce()
{
    m_view->theme().setReduceMotion(true);
    show();
    m_view->click(tab(ViewState::Log));
    QCOMPARE(shownTabName(), QStringLiteral("logPage"));
    QCOMPARE(m_view->item(QStringLiteral("page"))->opacity(), 1.0);
}

void TestContentView::noticeToastFollowsMessage()
{
    show();
    QQuickItem *toast = m_view->item(QStringLiteral("noticeToast"));
    QVERIFY(!toast->isVisible());

    m_launcher->showNotice(QStringLiteral("已复制到剪贴板"));
    // The toast fades in, so its opacity is waited for before its place and size are measured.
    QTRY_COMPARE(toast->opacity(), 1.0);
    QVERIFY(toast->isVisible());
    QCOMPARE(m_view->item(QStringLiteral("noticeText"))->property("text").toString(),
        QStringLiteral("已复制到剪贴板"));
    const QRectF area = toast->mapRectToScene(toast->boundingRect());
    QCOMPARE(area.top(), 30.0);
    QCOMPARE(area.height(), 36.0);
    // Half a pixel is allowed because a centred item can end up between two pixels.
    QVERIFY(qAbs(area.center().x() - m_view->root()->width() / 2) <= 0.5);

    // The notice ends after its time; the toast fades out with its text
    // still readable.
    QTRY_VERIFY_WITH_TIMEOUT(m_launcher->model()->view().noticeMessage().isEmpty(), 4000);
    // The model's message is empty by now, so this text can only be one that the toast has kept
    // for the fade.
    QCOMPARE(m_view->item(QStringLiteral("noticeText"))->property("text").toString(),
        QStringLiteral("已复制到剪贴板"));
    QTRY_VERIFY(!toast->isVisible());
}

void TestContentView::noticeToastAppearsAtOnceWithReduceMotion()
{
    m_view->theme().setReduceMotion(true);
    show();
    QQuickItem *toast = m_view->item(QStringLiteral("noticeToast"));
    m_launcher->showNotice(QStringLiteral("已复制到剪贴板"));
    QVERIFY(toast->isVisible());
    QCOMPARE(toast->opacity(), 1.0);
    QTRY_VERIFY_WITH_TIMEOUT(m_launcher->model()->view().noticeMessage().isEmpty(), 4000);
    QVERIFY(!toast->isVisible());
}

void TestContentView::longNoticeIsCutInTheMiddle()
{
    m_view->theme().setReduceMotion(true);
    show();
    // 204 characters, meant to be far wider than one line of the window can hold.
    const QString message = QStringLiteral("开头") + QString(200, QChar(u'长')) + QStringLiteral("结尾");
    m_launcher->showNotice(message);

    QQuickItem *text = m_view->item(QStringLiteral("noticeText"));
    QVERIFY(text->property("truncated").toBool());
    QCOMPARE(text->property("lineCount").toInt(), 1);
    QVERIFY(m_view->item(QStringLiteral("noticeToast"))->width() <= m_view->root()->width());
}

void TestContentView::popupLayerShowsModelContent()
{
    show();
    QQuickItem *layer = m_view->item(QStringLiteral("popupLayer"));
    QVERIFY(!layer->isVisible());

    // This component lives on the stack, while the launcher and the view last until cleanup(). The
    // content is therefore set back to null before the function ends, or they would keep a pointer
    // to a dead object.
    QQmlComponent content(&m_view->engine());
    content.setData(
        "import QtQuick\nRectangle { objectName: \"popupContent\"; implicitWidth: 300; implicitHeight: 200 }",
        QUrl());
    m_launcher->setPopupContent(&content);
    QVERIFY(layer->isVisible());
    QQuickItem *panel = m_view->item(QStringLiteral("popupPanel"));
    // The panel takes its size from the implicit size of the content.
    QCOMPARE(panel->size(), QSizeF(300, 200));
    QCOMPARE(panel->mapRectToScene(panel->boundingRect()).center(),
        QPointF(m_view->root()->width() / 2, m_view->root()->height() / 2));
    QVERIFY(m_view->item(QStringLiteral("popupContent")));

    // The page below cannot be clicked while the popup is up.
    m_view->theme().setReduceMotion(true);
    // Motion is reduced just before this click so that a click reaching the button would change
    // the view at once. With motion, the next line would still see the settings view and prove
    // nothing.
    m_view->click(tab(ViewState::About));
    QCOMPARE(shownTabName(), QStringLiteral("settingsPage"));

    m_launcher->setPopupContent(nullptr);
    // With motion reduced the layer is gone at once; popupLayerFadesInAndOut() covers the slow
    // way.
    QVERIFY(!layer->isVisible());
}

void TestContentView::popupLayerFadesInAndOut()
{
    show();
    QQuickItem *layer = m_view->item(QStringLiteral("popupLayer"));
    QQmlComponent content(&m_view->engine());
    content.setData("import QtQuick\nRectangle { implicitWidth: 300; implicitHeight: 200 }", QUrl());

    m_launcher->setPopupContent(&content);
    QVERIFY(layer->isVisible());
    // Read before the event loop has had time to finish the fade, so the layer must be visible but
    // not yet fully opaque.
    QVERIFY(layer->opacity() < 1);
    QTRY_COMPARE(layer->opacity(), 1.0);

    // The content stays on show until it has faded out.
    m_launcher->setPopupContent(nullptr);
    QVERIFY(layer->isVisible());
    QVERIFY(m_view->item(QStringLiteral("popupPanel")));
    QTRY_VERIFY(!layer->isVisible());
    QCOMPARE(layer->opacity(), 0.0);
}

void TestContentView::switchesEveryTabThroughThePressAction()
{
    m_view->theme().setReduceMotion(true);
    show();
    logIn();
    for (ViewState::Tabs target : everyTab) {
        // Goes through the button's accessibility interface, as a screen reader does, and not
        // through a mouse event.
        ViewFixture::accessiblePress(tab(target));
        // The target's number is the index into the names, so tabObjectNames must keep the order
        // of ViewState::Tabs.
        QCOMPARE(shownTabName(), QLatin1String(tabObjectNames[target]));
    }
}

// Each tab with markup-like names, its menus open and its tooltips shown:
// every text that shows one of them draws it as plain text.
void TestContentView::outsideTextsShowAsWrittenOnEveryTab()
{
    m_view->theme().setReduceMotion(true);
    LauncherModel &model = *m_launcher->model();
    NodeList nodes;
    (*nodes.mutable_nodes())[1].set_id(1);
    (*nodes.mutable_nodes())[1].set_name(markupNode);
    // The node is stored under id 1, the id that the tunnel below gives as its node; this link
    // lets the card show the node's name.
    model.service().nodes().merge(nodes);
    Tunnel tunnel;
    // The id is part of the card's object name, which the test looks up as "card 7".
    tunnel.set_id(7);
    tunnel.set_name(markupTunnel);
    tunnel.set_type("tcp");
    tunnel.set_node(1);
    tunnel.set_note(markupNote);
    tunnel.set_local_ip("127.0.0.1");
    tunnel.set_local_port(22);
    model.tunnelStore().appendTunnel(tunnel);
    User user;
    user.set_status(User::LoggedIn);
    user.set_id(42);
    user.set_name(markupUser);
    user.mutable_group()->set_name(markupGroup);
    // This brings the user's name and group into the model; logIn() later adds the connection that
    // the tunnel tab needs.
    model.service().setUser(user);
    model.logs().appendLog(serviceLog(QStringLiteral("started"), QString::fromUtf8(markupSource)));
    show();
    logIn();

    const QStringList outside = { QString::fromUtf8(markupTunnel), QString::fromUtf8(markupNote),
        QString::fromUtf8(markupNode), QString::fromUtf8(markupUser), QString::fromUtf8(markupGroup),
        QString::fromUtf8(markupSource) };
    // Collects the names that were really met. Without it the test would also pass if a page
    // showed none of them and check() had nothing to compare.
    QSet<QString> seen;
    const auto check = [&](const char *where) {
        QList<QQuickItem *> texts;
        // The walk starts at the window's content item and not at the view's root, so that open
        // menus and tooltips are included.
        collectTexts(m_view->window().contentItem(), texts);
        for (QQuickItem *text : std::as_const(texts)) {
            const QString shown = text->property("text").toString();
            for (const QString &name : outside) {
                // Part of the text is enough, since an item may show a name together with other
                // words.
                if (!shown.contains(name))
                    continue;
                seen.insert(name);
                // The default format of a Text item, AutoText, guesses from the content and would
                // render such names as markup, so each item has to ask for plain text itself.
                QVERIFY2(text->property("textFormat").toInt() == 0, // Text.PlainText
                    qPrintable(QStringLiteral("%1: %2 \"%3\"")
                                   .arg(QLatin1String(where), text->objectName(), shown)));
            }
        }
    };

    ViewFixture::accessiblePress(tab(ViewState::Tunnel));
    QQuickItem *content = m_view->window().contentItem();
    // The card is waited for, as it need not exist yet when the press returns.
    QTRY_VERIFY(itemUnder(content, QStringLiteral("card 7")));
    check("tunnel page");
    // The texts a pointer on the card shows, and their tooltips.
    for (const char *name : { "name", "idWithNote" }) {
        QQuickItem *card = itemUnder(content, QStringLiteral("card 7"));
        // The pointer goes to the card's name first, because the text with the note shows only
        // while the pointer is on the card.
        m_view->hover(itemUnder(card, QStringLiteral("name")));
        QQuickItem *item = nullptr;
        // The lookup is part of the condition, so each try searches again and an item created late
        // is still found.
        QTRY_VERIFY((item = itemUnder(card, QLatin1String(name))) && item->isVisible());
        const QString shown = item->property("text").toString();
        m_view->hover(item);
        // The text and its tooltip.
        QTRY_VERIFY(shownTexts(content, shown) >= 2);
        // Runs while the tooltip is open, so the tooltip's own text item is checked along with the
        // one it belongs to.
        check(name);
    }
    m_view->hoverAway();

    ViewFixture::accessiblePress(tab(ViewState::Log));
    QQuickItem *sourceMenu = m_view->item(QStringLiteral("sourceMenu"));
    m_view->click(sourceMenu);
    // collectTexts() leaves out what is not visible, so the menu must be open before its entries
    // can be checked.
    QTRY_VERIFY(sourceMenu->property("menu").value<QObject *>()->property("opened").toBool());
    check("log page");
    // Closes the menu, so that it is not in the way of the pages that follow.
    QTest::keyClick(&m_view->window(), Qt::Key_Escape);

    ViewFixture::accessiblePress(tab(ViewState::Settings));
    check("settings page");
    ViewFixture::accessiblePress(tab(ViewState::About));
    check("about page");

    for (const QString &name : outside)
        QVERIFY2(seen.contains(name), qPrintable(name));
}

void TestContentView::switchesEveryTabThroughKeys_data()
{
    QTest::addColumn<int>("route");
    QTest::newRow("Ctrl+1 … Ctrl+4") << int(CtrlDigit);
    QTest::newRow("Tab, arrows, Return") << int(ArrowsAndReturn);
    QTest::newRow("Tab, arrows, Space") << int(ArrowsAndSpace);
}

void TestContentView::switchesEveryTabThroughKeys()
{
    QFETCH(int, route);
    m_view->theme().setReduceMotion(true);
    show();
    logIn();
    QQuickWindow *window = &m_view->window();

    if (route != CtrlDigit) {
        // Tab reaches the sidebar first.
        QTest::keyClick(window, Qt::Key_Tab);
        // The tunnel button comes first only because logIn() has enabled it;
        // disabledTabRefusesPressActionAndKeys() shows the focus going to Log otherwise.
        QCOMPARE(focusedTab(), tab(ViewState::Tunnel));
        QVERIFY(tab(ViewState::Tunnel)->findChild<QQuickItem *>(QStringLiteral("focusRing"))->isVisible());
    }
    for (ViewState::Tabs target : everyTab) {
        if (route == CtrlDigit) {
            // The digit is the tab's number plus one: Tunnel is 0 and gives Ctrl+1, About is 3 and
            // gives Ctrl+4.
            QTest::keyClick(window, Qt::Key(int(Qt::Key_1) + int(target)), Qt::ControlModifier);
        } else {
            const QString before = shownTabName();
            // A button's "target" property is the number of the tab it opens, here used as the
            // place of the focus in the sidebar.
            int at = focusedTab()->property("target").toInt();
            // Walks one button at a time and checks the focus after each key. From Tunnel (0) the
            // order in everyTab takes no key, then one Down to Log (1), two Down to About (3) and
            // one Up to Settings (2).
            while (at != target) {
                QTest::keyClick(window, at < target ? Qt::Key_Down : Qt::Key_Up);
                at += at < target ? 1 : -1;
                QCOMPARE(focusedTab(), tab(ViewState::Tabs(at)));
            }
            // Moving the focus alone opens nothing.
            QCOMPARE(shownTabName(), before);
            QTest::keyClick(window, route == ArrowsAndReturn ? Qt::Key_Return : Qt::Key_Space);
        }
        QCOMPARE(shownTabName(), QLatin1String(tabObjectNames[target]));
        // The focus must end on the opened tab by either way, Ctrl with a digit included, since
        // the next round of the arrow routes starts from there.
        QCOMPARE(focusedTab(), tab(target));
    }
}

void TestContentView::disabledTabRefusesPressActionAndKeys()
{
    m_view->theme().setReduceMotion(true);
    show();
    // The launcher starts without a connected, logged-in service, so the tab is disabled without
    // further setup.
    QVERIFY(!tab(ViewState::Tunnel)->isEnabled());

    ViewFixture::accessiblePress(tab(ViewState::Tunnel));
    QCOMPARE(shownTabName(), QStringLiteral("settingsPage"));
    QTest::keyClick(&m_view->window(), Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(shownTabName(), QStringLiteral("settingsPage"));

    // Tab passes over it.
    QTest::keyClick(&m_view->window(), Qt::Key_Tab);
    QCOMPARE(focusedTab(), tab(ViewState::Log));

    // The arrows pass over it, round the ends.
    QTest::keyClick(&m_view->window(), Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(shownTabName(), QStringLiteral("logPage"));
    QCOMPARE(focusedTab(), tab(ViewState::Log));
    QTest::keyClick(&m_view->window(), Qt::Key_Up);
    // Up from Log would reach Tunnel, which is disabled, so the focus goes on past the top to
    // About, the last one. Down from there takes the same way back.
    QCOMPARE(focusedTab(), tab(ViewState::About));
    QTest::keyClick(&m_view->window(), Qt::Key_Down);
    QCOMPARE(focusedTab(), tab(ViewState::Log));
    QCOMPARE(shownTabName(), QStringLiteral("logPage"));
}

void TestContentView::currentTabIsSelectedAndCheckedForScreenReaders()
{
    m_view->theme().setReduceMotion(true);
    show();
    // Gives one pair per tab in the order Tunnel, Log, Settings, About: whether it is selected,
    // and whether it is checked. The second is true only if the button is also checkable.
    const auto states = [this] {
        QList<std::pair<bool, bool>> states;
        for (ViewState::Tabs candidate :
            { ViewState::Tunnel, ViewState::Log, ViewState::Settings, ViewState::About }) {
            const QAccessible::State state = ViewFixture::accessible(tab(candidate))->state();
            states.append({ state.selected, state.checked && state.checkable });
        }
        return states;
    };
    using States = QList<std::pair<bool, bool>>;
    QCOMPARE(states(), (States { { false, false }, { false, false }, { true, true }, { false, false } }));

    m_view->click(tab(ViewState::About));
    QCOMPARE(states(), (States { { false, false }, { false, false }, { false, false }, { true, true } }));

    // A screen reader turning accessibility on makes Qt copy each button's
    // own check state (none) to what it exposes; the page's state returns.
    QObject *exposed = ViewFixture::accessibleProperties(tab(ViewState::About));
    QVERIFY(exposed);
    // These two writes do by hand what Qt does when accessibility is turned on, so the test needs
    // no screen reader.
    exposed->setProperty("checked", false);
    exposed->setProperty("checkable", false);
    QCOMPARE(states(), (States { { false, false }, { false, false }, { false, false }, { true, true } }));
    // After those writes the exposed state must also go on following the current tab, not just
    // have been put right once.
    m_view->click(tab(ViewState::Log));
    QCOMPARE(states(), (States { { false, false }, { true, true }, { false, false }, { false, false } }));
}

void TestContentView::downloadBannerWritesMebibytesAsPrintf_data()
{
    QTest::addColumn<double>("mebibytes");
    QTest::addColumn<QString>("text");
    // An exact tie goes to the even digit, as printf has it; toFixed would
    // round 0.125 and 0.625 up.
    QTest::newRow("0.125") << 0.125 << "0.12";
    // Here the even digit is the upper one: 0.375 lies midway between 0.37 and 0.38, and 8 is
    // even.
    QTest::newRow("0.375") << 0.375 << "0.38";
    QTest::newRow("0.625") << 0.625 << "0.62";
    QTest::newRow("0") << 0.0 << "0.00";
    // The most the service's byte counts can carry.
    QTest::newRow("largest") << 4294967295.0 / 1048576 << "4096.00";
}

void TestContentView::downloadBannerWritesMebibytesAsPrintf()
{
    QFETCH(double, mebibytes);
    QFETCH(QString, text);
    show();
    m_launcher->setConnected(true);
    m_launcher->setUpdateStatus(SoftwareUpdate::Downloading);
    // The model takes whole bytes, and each value here comes out whole: 0.125 gives 131072. The
    // largest gives 4294967295, the top of quint32, which is just under 4096 MiB and rounds to
    // 4096.00.
    m_launcher->setDownloadCompleted(quint32(mebibytes * 1048576));
    // The total must not be zero, or the banner would stay hidden. The largest row has more
    // completed than this total, and the text is expected to show both numbers unchanged.
    m_launcher->setDownloadTotal(quint32(2000.0 * 1048576));
    QCOMPARE(bannerText(), QStringLiteral("下载更新中... %1MiB/2000.00MiB").arg(text));
}

void TestContentView::numberFormatWritesAsPrintf_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // 1.005 is a little less than that in binary.
    QTest::newRow("1.005") << 1.005 << "1.00";
    // The whole part is 2 to the power of 40, small enough for a double to hold the .125 exactly,
    // so this is a true tie and goes to the even 2.
    QTest::newRow("big, with a tie") << 1099511627776.125 << "1099511627776.12";
    // toFixed writes an exponent from 1e21 on.
    QTest::newRow("beyond 1e21") << 1e21 << "1000000000000000000000.00";
}

void TestContentView::numberFormatWritesAsPrintf()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    // The formatter is called directly, without loading the view: the two big values would not fit
    // the 32-bit byte counts that feed the banner.
    QCOMPARE(NumberFormat::fixed(value, 2), text);
}

void TestContentView::logoOffersTheQuitsOnlyWithoutTray_data()
{
    QTest::addColumn<bool>("trayAvailable");
    QTest::newRow("tray") << true;
    QTest::newRow("no tray") << false;
}

void TestContentView::logoOffersTheQuitsOnlyWithoutTray()
{
    QFETCH(bool, trayAvailable);
    // Loads the view itself instead of calling show(), as trayAvailable must be there as an
    // initial property too.
    QVERIFY(m_view->load(contentView,
        { { QStringLiteral("launcher"), QVariant::fromValue(m_launcher->model()) },
            { QStringLiteral("trayAvailable"), trayAvailable } }));
    // Both spies are set up before any input. The signals are named as strings because the loaded
    // view declares them and no C++ class known here does.
    QSignalSpy quit(m_view->root(), SIGNAL(quitRequested()));
    QSignalSpy fullQuit(m_view->root(), SIGNAL(fullQuitRequested()));
    if (trayAvailable)
        QTest::ignoreMessage(QtWarningMsg, "no item named quitMenuButton");
    // With a tray this lookup finds nothing and warns, which the rule set in init() would turn
    // into a failure. The message has to be announced before the lookup, and the test also fails
    // if it never comes.
    QQuickItem *button = m_view->item(QStringLiteral("quitMenuButton"));
    // With a tray the menu is not even built.
    QCOMPARE(button != nullptr, !trayAvailable);
    // Everything below uses the button, which is null in this row.
    if (trayAvailable)
        return;

    // Without a tray the logo comes first in the Tab chain.
    QTest::keyClick(&m_view->window(), Qt::Key_Tab);
    QVERIFY(button->hasActiveFocus());
    QVERIFY(button->isVisible());

    QCOMPARE(ViewFixture::accessible(button)->text(QAccessible::Name), QStringLiteral("菜单"));
    // The menu is built when it first opens.
    QCOMPARE(button->property("menu").value<QObject *>(), nullptr);

    // From the keyboard: Return opens the menu, the first item quits.
    QTest::keyClick(&m_view->window(), Qt::Key_Return);
    // Read only after the Return key, since the property is null until the menu has been opened
    // once.
    auto *menu = button->property("menu").value<QObject *>();
    QVERIFY(menu);
    QTRY_VERIFY(menu->property("opened").toBool());
    // The items belong to the menu and can be looked up only now that it has been built.
    QQuickItem *quitItem = m_view->item(QStringLiteral("quitItem"));
    QQuickItem *fullQuitItem = m_view->item(QStringLiteral("fullQuitItem"));
    QCOMPARE(menu->property("count").toInt(), 2);
    QCOMPARE(quitItem->property("text").toString(), QStringLiteral("退出"));
    QCOMPARE(fullQuitItem->property("text").toString(), QStringLiteral("彻底退出"));
    // The menu lays its items out in a polish pass of its own, which may
    // come a frame after it reports itself open.
    QTRY_VERIFY(quitItem->mapToScene({}).y() < fullQuitItem->mapToScene({}).y());
    // One Down is enough to reach the first item; the counts below prove that it was not the
    // second.
    QTest::keyClick(&m_view->window(), Qt::Key_Down);
    QTest::keyClick(&m_view->window(), Qt::Key_Return);
    QCOMPARE(quit.count(), 1);
    QCOMPARE(fullQuit.count(), 0);
    // The menu must be gone before it is opened again, or the next wait for "opened" could succeed
    // on this first opening.
    QTRY_VERIFY(!menu->property("visible").toBool());

    // From a screen reader: the second item quits fully.
    ViewFixture::accessiblePress(button);
    QTRY_VERIFY(menu->property("opened").toBool());
    ViewFixture::accessiblePress(fullQuitItem);
    // The spies keep counting through both rounds: the 1 for quit is still the one from the
    // keyboard, and only the full quit has been added.
    QCOMPARE(quit.count(), 1);
    QCOMPARE(fullQuit.count(), 1);
}

// Supplies main() with the application object the tests need. As the Q_OBJECT class is declared in
// a .cpp, the moc file has to be included after it for its meta-object to be built.
QTEST_MAIN(TestContentView)
#include "tst_contentview.moc"
