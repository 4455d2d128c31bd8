/*
 * Loads the about tab against a fake launcher and checks what it shows and opens. Each test, and
 * each data row, starts with a fresh fixture from init(), sets the bundle information, and only
 * then calls show() to load the tab. Items are found by name in the loaded view, so lookups must
 * come after show().
 */
#include "LauncherForViews.h"
#include "ViewFixture.h"

#include <QQuickItem>
#include <QTest>

class TestAboutTab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void versionLine_data();
    void versionLine();
    void linksOpenProviderSites_data();
    void linksOpenProviderSites();
    void linkWithoutHostIsHidden();

private:
    void show();
    QQuickItem *button(const QString &title) const;

    std::unique_ptr<LauncherForViews> m_launcher;
    std::unique_ptr<ViewFixture> m_view;
};

void TestAboutTab::init()
{
    // Any warning fails the test, including those QML prints for broken bindings.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // The old view is replaced before the old launcher, so a tab from the previous row is gone
    // before the model it was given.
    m_view = std::make_unique<ViewFixture>();
    m_launcher = std::make_unique<LauncherForViews>();
}

void TestAboutTab::show()
{
    QVERIFY(m_view->load(QUrl(QStringLiteral("qrc:/qt/qml/Orvane/App/AboutTab.qml")),
        { { QStringLiteral("launcher"), QVariant::fromValue(m_launcher->model()) } }, QSize(560, 400)));
}

// The lookup name is the prefix "link " plus the visible title, such as "link 官网".
QQuickItem *TestAboutTab::button(const QString &title) const
{
    return m_view->item(QStringLiteral("link ") + title);
}

void TestAboutTab::versionLine_data()
{
    QTest::addColumn<QString>("launcher");
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("frpc");
    QTest::addColumn<QString>("line");
    QTest::newRow("all known") << "0.1.0"
                               << "1.4.2"
                               << "0.51.3"
                               << "版本: 0.1.0 / 1.4.2 / 0.51.3";
    // Empty service versions keep their separators, so the line ends in two slashes with nothing
    // between them.
    QTest::newRow("no service yet") << "0.1.0"
                                    << ""
                                    << ""
                                    << "版本: 0.1.0 /  / ";
    // Only the launcher's own version has a placeholder, 未知, when it is empty.
    QTest::newRow("launcher version unknown") << ""
                                              << "1.4.2"
                                              << "0.51.3"
                                              << "版本: 未知 / 1.4.2 / 0.51.3";
}

void TestAboutTab::versionLine()
{
    QFETCH(QString, launcher);
    QFETCH(QString, service);
    QFETCH(QString, frpc);
    QFETCH(QString, line);
    // Set before the tab loads, whereas the service versions are set after it, so the row also
    // checks that the line updates on a change.
    m_launcher->platform().bundleInfo.launcherVersion = launcher;
    show();
    // The service versions arrive later, with the first state message.
    m_launcher->setServiceVersion(service);
    m_launcher->setFrpcVersion(frpc);

    // Compared without waiting, so the text must have followed the setters at once.
    QCOMPARE(m_view->item(QStringLiteral("versionLine"))->property("text").toString(), line);
}

void TestAboutTab::linksOpenProviderSites_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("address");
    QTest::newRow("site") << "官网"
                          << "https://www.orvane.test/";
    // Shares the provider host with the site link and differs only by its path; the docs link has
    // a host of its own.
    QTest::newRow("user panel") << "管理面板"
                                << "https://www.orvane.test/user/";
    QTest::newRow("docs") << "帮助文档"
                          << "https://docs.orvane.test/";
}

void TestAboutTab::linksOpenProviderSites()
{
    QFETCH(QString, title);
    QFETCH(QString, address);
    m_launcher->platform().bundleInfo.providerHost = QStringLiteral("www.orvane.test");
    m_launcher->platform().bundleInfo.providerDocsHost = QStringLiteral("docs.orvane.test");
    show();

    QQuickItem *link = button(title);
    QVERIFY(link);
    m_view->click(link);
    // Comparing the whole list also proves that one click opens exactly one address.
    QCOMPARE(m_launcher->openedUrls(), QStringList { address });
}

// With only the docs host empty, the two links built on the provider host must stay visible.
void TestAboutTab::linkWithoutHostIsHidden()
{
    m_launcher->platform().bundleInfo.providerHost = QStringLiteral("www.orvane.test");
    m_launcher->platform().bundleInfo.providerDocsHost = QString();
    show();
    QVERIFY(button(QStringLiteral("官网"))->isVisible());
    QVERIFY(button(QStringLiteral("管理面板"))->isVisible());
    // The hidden link is still looked up and dereferenced, so it must exist in the view and merely
    // be invisible.
    QVERIFY(!button(QStringLiteral("帮助文档"))->isVisible());
}

QTEST_MAIN(TestAboutTab)
#include "tst_abouttab.moc"
