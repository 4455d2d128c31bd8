/*
 * Drives the settings page against a connected service: key presses and clicks go through the
 * model to the service, and its answers are read back from the controls. init builds the model
 * fixture first and then the view on its model; cleanup goes the other way. The step helpers share
 * that pair and depend on their order: a refused key, a login, a password, a logout. The second
 * test repeats these steps while stdout, stderr and the Qt messages are captured, then searches
 * the output and the files below the test's own config and cache directories for each typed
 * secret.
 */
#include "ModelServiceFixture.h"
#include "Theme.h"
#include "ViewFixture.h"
#include "ViewState.h"

#include <QDirIterator>
#include <QQuickItem>
#include <QTemporaryFile>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int settingsTab = ViewState::Settings;
const QString wrongKey = QStringLiteral("wrong-key-7d1e");
const QString password = QStringLiteral("pw-Secret-93f0");

// Everything the process writes while it lives: the Qt messages (passed on
// to the handler before) and whatever reaches stdout and stderr, which go
// to a file meanwhile.
class OutputCapture {
public:
    OutputCapture()
    {
        m_file.open();
        // Text still buffered from before must leave for the old targets now, or a later flush
        // would put it into the file.
        std::fflush(stdout);
        std::fflush(stderr);
        // dup2 closes what 1 and 2 referred to, so copies made first are the only way back for
        // restore.
        m_stdout = ::dup(STDOUT_FILENO);
        m_stderr = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDOUT_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
        s_messages.clear();
        s_previous = qInstallMessageHandler(&OutputCapture::record);
    }
    ~OutputCapture() { restore(); }
    OutputCapture(const OutputCapture &) = delete;
    OutputCapture &operator=(const OutputCapture &) = delete;

    // Puts stdout and stderr back and returns all that was written.
    QByteArray finish()
    {
        restore();
        // The duplicated descriptors share the file's offset, which stands at the end after
        // writing.
        m_file.seek(0);
        return m_file.readAll() + s_messages.join(QLatin1Char('\n')).toUtf8();
    }

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        s_messages.append(message);
        s_previous(type, context, message);
    }

    void restore()
    {
        // -1 means nothing is redirected, so the destructor may follow finish, or run alone when a
        // failed check leaves the test early.
        if (m_stdout < 0)
            return;
        qInstallMessageHandler(s_previous);
        // Flushed while 1 and 2 still lead to the file, so buffered output counts as captured.
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(m_stdout, STDOUT_FILENO);
        ::dup2(m_stderr, STDERR_FILENO);
        ::close(m_stdout);
        ::close(m_stderr);
        m_stdout = m_stderr = -1;
    }

    QTemporaryFile m_file;
    int m_stdout = -1;
    int m_stderr = -1;
    // Static because Qt calls record through a plain function pointer, without an object; so one
    // capture at a time.
    static inline QStringList s_messages;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

// The settings tab against a real service core: signing in with the demo
// account's key and with a wrong one, setting the remote management
// password, signing out; and that the typed secrets are kept nowhere.
class TestSettingsService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void signInSetPasswordSignOut();
    void typedSecretsAreNeitherStoredNorPrinted();

private:
    QQuickItem *item(const QString &name) const { return m_view->item(name); }
    bool visible(const char *name) const { return item(QString::fromLatin1(name))->isVisible(); }
    void typeInto(const QString &field, const QString &text);
    void logIn(const QString &key);
    void failToLogIn();
    void setPassword();
    void logOut();

    QTemporaryDir m_home;
    std::unique_ptr<ModelServiceFixture> m_fixture;
    std::unique_ptr<ViewFixture> m_view;
};

void TestSettingsService::initTestCase()
{
    // The launcher's own directories, where its settings and downloads go.
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", m_home.filePath(QStringLiteral("cache")).toLocal8Bit());
}

void TestSettingsService::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError")));
    m_fixture = std::make_unique<ModelServiceFixture>();
    // Set before connecting, so that stored preferences land in a file below m_home, which the
    // secrets test can open.
    m_fixture->platform.defaults = std::make_unique<UserDefaults>(UserDefaults::standardPath());
    QVERIFY(m_fixture->connect());
    QTRY_COMPARE(m_fixture->model->service().userStatus(), int(User::NoLogin));
    m_view = std::make_unique<ViewFixture>();
    m_view->theme().setReduceMotion(true);
    QVERIFY(m_view->load(QUrl(QStringLiteral("qrc:/qt/qml/Orvane/App/ContentView.qml")),
        { { QStringLiteral("launcher"), QVariant::fromValue(m_fixture->model.get()) } }, QSize(900, 1400)));
    m_view->root()->setProperty("currentTab", settingsTab);
}

void TestSettingsService::cleanup()
{
    m_view.reset();
    m_fixture.reset();
}

void TestSettingsService::typeInto(const QString &field, const QString &text)
{
    item(field)->forceActiveFocus();
    // Select all first: after a refused login the field still holds the wrong key, and typing
    // alone would add the new one to it.
    QTest::keyClick(&m_view->window(), Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : text)
        QTest::keyClick(&m_view->window(), c.toLatin1());
    QCOMPARE(item(field)->property("text").toString(), text);
}

// A wrong key: the runner's alert with the service's words, and the form
// stays as it was, the key still in it.
void TestSettingsService::failToLogIn()
{
    typeInto(QStringLiteral("tokenField"), wrongKey);
    m_view->click(item(QStringLiteral("loginButton")));
    // Exactly one alert, so this step has to run before any other alert and only once per fixture.
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture->platform.alerts.shown.size(), 1, 10000);
    QCOMPARE(m_fixture->platform.alerts.shown.first().title, QStringLiteral("登录失败: 访问密钥无效"));
    QTRY_VERIFY(item(QStringLiteral("loginButton"))->isEnabled());
    QVERIFY(visible("signInForm"));
    QVERIFY(!visible("signedInForm"));
    QCOMPARE(item(QStringLiteral("tokenField"))->property("text").toString(), wrongKey);
}

void TestSettingsService::logIn(const QString &key)
{
    typeInto(QStringLiteral("tokenField"), key);
    m_view->click(item(QStringLiteral("loginButton")));
    QTRY_VERIFY_WITH_TIMEOUT(visible("signedInForm"), 10000);
    QVERIFY(!visible("signInForm"));
    QCOMPARE(item(QStringLiteral("userTitle"))->property("text").toString(), QStringLiteral("#10086 demo"));
    QCOMPARE(item(QStringLiteral("userSubtitle"))->property("text").toString(),
        QStringLiteral("普通用户 10 Mbps"));
}

// The service takes the password and reports "SET": the switch becomes
// usable but stays off.
void TestSettingsService::setPassword()
{
    QQuickItem *remote = item(QStringLiteral("remoteManagementSwitch"));
    // No password is set at the start, so this step too works once per fixture.
    QVERIFY(!remote->isEnabled());
    m_view->click(item(QStringLiteral("setPasswordButton")));
    typeInto(QStringLiteral("passwordField"), password);
    QTest::keyClick(&m_view->window(), Qt::Key_Return);
    // The popup closes at once, without waiting for the service's answer.
    QCOMPARE(m_fixture->model->view().popupContent(), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(m_fixture->model->settings().remoteManagementPasswordSet(), 20000);
    QCOMPARE(m_fixture->model->service().config().remote_management_key(), "SET");
    QVERIFY(remote->isEnabled());
    QVERIFY(!remote->property("checked").toBool());
}

void TestSettingsService::logOut()
{
    m_view->click(item(QStringLiteral("logoutButton")));
    QTRY_VERIFY_WITH_TIMEOUT(visible("signInForm"), 10000);
    QVERIFY(!visible("signedInForm"));
    // The field is read-only while the status is unknown or pending, so this shows the logout has
    // fully arrived.
    QCOMPARE(item(QStringLiteral("tokenField"))->property("readOnly").toBool(), false);
}

void TestSettingsService::signInSetPasswordSignOut()
{
    failToLogIn();
    logIn(QString::fromLatin1(ServiceHarness::accessKey));
    setPassword();
    logOut();
    QCOMPARE(m_fixture->platform.alerts.shown.size(), 1);
}

void TestSettingsService::typedSecretsAreNeitherStoredNorPrinted()
{
    OutputCapture output;
    failToLogIn();
    logIn(QString::fromLatin1(ServiceHarness::accessKey));
    // A stored preference, so the settings file is there to look into.
    m_view->click(item(QStringLiteral("logWrapSwitch")));
    setPassword();
    logOut();
    // Torn down inside the capture, so what the model and the view write on their way out is
    // searched too; cleanup then resets empty pointers.
    m_view.reset();
    m_fixture.reset();
    // Ends the capture before the checks, whose failure messages belong on the real stdout.
    const QByteArray written = output.finish();

    const QList<QByteArray> secrets { wrongKey.toUtf8(), QByteArray(ServiceHarness::accessKey),
        password.toUtf8() };
    QStringList files;
    for (const char *dir : { "config", "cache" }) {
        // Hidden files are asked for explicitly, for the iterator leaves them out otherwise.
        QDirIterator it(m_home.filePath(QString::fromLatin1(dir)), QDir::Files | QDir::Hidden,
            QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    // Without this an empty list would pass the loop below unnoticed.
    QVERIFY(files.contains(UserDefaults::standardPath()));
    for (const QString &path : std::as_const(files)) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll();
        for (const QByteArray &secret : secrets)
            QVERIFY2(!contents.contains(secret), qPrintable(path));
    }
    for (const QByteArray &secret : secrets)
        QVERIFY2(!written.contains(secret), secret.constData());
}

QTEST_MAIN(TestSettingsService)
#include "tst_settingsservice.moc"
