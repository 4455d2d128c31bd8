// The support bundle: what its sections say, that no secret planted anywhere
// in the model reaches its text or its file, and how the file is written.
#include "FakePlatform.h"
#include "LauncherModel.h"
#include "LogLines.h"
#include "SecretRedactor.h"
#include "SupportBundle.h"
#include "TunnelModel.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

Tunnel tunnel(int id, const QString &name, const QString &remote = QStringLiteral("30001"))
{
    Tunnel proto;
    proto.set_id(id);
    proto.set_name(name.toStdString());
    proto.set_type("tcp");
    proto.set_local_ip("127.0.0.1");
    proto.set_local_port(22);
    proto.set_remote(remote.toStdString());
    proto.set_enabled(true);
    proto.set_state(Tunnel::RUNNING);
    return proto;
}

struct Fixture {
    FakePlatform platform;
    std::unique_ptr<LauncherModel> model;
    SupportBundle::Facts facts { QStringLiteral("6.4.2"), QStringLiteral("Debian GNU/Linux 12 (bookworm)"),
        QDateTime(QDate(2026, 3, 1), QTime(9, 30, 5)),
        { QStringLiteral("Connection to the service failed") } };

    Fixture() { model = std::make_unique<LauncherModel>(platform.platform()); }
    QString text() const { return SupportBundle::text(*model, facts); }
};

// One secret put where a section takes it from.
struct Plant {
    const char *where;
    QString secret;
    std::function<void(Fixture &)> plant;
};

QList<Plant> plants()
{
    const auto log = [](const QString &line) {
        return [line](Fixture &f) { f.model->logs().appendLog(serviceLog(line)); };
    };
    return {
        { "service version", QStringLiteral("SVCTOKEN1"),
            [](Fixture &f) {
                SoftwareUpdate update;
                update.set_service_version("1.4.2 token=SVCTOKEN1");
                f.model->service().setUpdate(update);
            } },
        { "diagnostics", QStringLiteral("DIAGKEY2"),
            [](Fixture &f) { f.facts.diagnostics.append(QStringLiteral("login failed: key=DIAGKEY2")); } },
        { "bundle information", QStringLiteral("HOSTKEY3"),
            [](Fixture &f) {
                f.platform.bundleInfo.providerHost = QStringLiteral("www.example/?key=HOSTKEY3");
            } },
        { "avatar address query", QStringLiteral("AVATARSIG4"),
            [](Fixture &f) {
                User user;
                user.set_status(User::LoggedIn);
                user.set_avatar("https://cdn.example/u/1.png?sig=AVATARSIG4&e=1");
                f.model->service().setUser(user);
            } },
        { "remote management password", QStringLiteral("hunter2-plain"),
            [](Fixture &f) {
                ServiceConfig config = f.model->service().config();
                config.set_remote_management_key("hunter2-plain");
                f.model->service().setConfig(config);
                f.model->logs().appendLog(serviceLog(QStringLiteral("echo hunter2-plain")));
            } },
        { "configuration text", QStringLiteral("LEVELPW5"),
            [](Fixture &f) {
                ServiceConfig config = f.model->service().config();
                config.set_frpc_log_level("info password=LEVELPW5");
                f.model->service().setConfig(config);
            } },
        { "tunnel name", QStringLiteral("TUNNELPW6"),
            [](Fixture &f) {
                f.model->tunnelStore().appendTunnel(tunnel(1, QStringLiteral("db password=TUNNELPW6")));
            } },
        { "tunnel remote", QStringLiteral("REMOTETOKEN7"),
            [](Fixture &f) {
                f.model->tunnelStore().appendTunnel(tunnel(
                    2, QStringLiteral("web"), QStringLiteral("https://w.example/?token=REMOTETOKEN7")));
            } },
        { "log: Authorization header", QStringLiteral("LOGBEARER8"),
            log(QStringLiteral("GET /api Authorization: Bearer LOGBEARER8")) },
        { "log: token parameter", QStringLiteral("LOGTOKEN9"),
            log(QStringLiteral("login with token=LOGTOKEN9 ok")) },
        { "log: password in an address", QStringLiteral("URLPASS10"),
            log(QStringLiteral("proxy http://user:URLPASS10@proxy.example:8080/")) },
        { "log: bare access key", QStringLiteral("a9f3k2m1n8b7v6c5x4z3q2w1"),
            log(QStringLiteral("access key a9f3k2m1n8b7v6c5x4z3q2w1 accepted")) },
        { "log: command-line option", QStringLiteral("CLIPW11"),
            log(QStringLiteral("frpc --password CLIPW11 started")) },
        { "log: JSON field", QStringLiteral("JSONSECRET12"),
            log(QStringLiteral(R"(config {"secret_key": "JSONSECRET12", "x": 1})")) },
        { "log: key with spaces around", QStringLiteral("SPACEDKEY13"),
            log(QStringLiteral("privilege_key = SPACEDKEY13")) },
        { "log: upper-case name", QStringLiteral("UPPERPW14"), log(QStringLiteral("PASSWORD=UPPERPW14")) },
    };
}

} // namespace

class TestSupportBundle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void redactor_data()
    {
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString m = SecretRedactor::mask;
        QTest::newRow("nothing secret") << QStringList {} << "tunnel ssh 127.0.0.1:22 started"
                                        << "tunnel ssh 127.0.0.1:22 started";
        QTest::newRow("known value anywhere") << QStringList { "s3cr" } << "a s3cr b xs3cry"
                                              << "a " + m + " b x" + m + "y";
        QTest::newRow("longer known value whole") << QStringList { "ab", "abcd" } << "abcd" << m;
        QTest::newRow("token=") << QStringList {} << "token=abc&x=1"
                                << "token=" + m + "&x=1";
        QTest::newRow("key: inside a longer name") << QStringList {} << "access_key: abc def"
                                                   << "access_key: " + m + " def";
        QTest::newRow("quoted") << QStringList {} << R"("password": "a b c")"
                                << R"("password": )" + m;
        QTest::newRow("Authorization to the end of the line")
            << QStringList {} << "Authorization: Basic dXNlcjpwYXNz\nnext"
            << "Authorization: " + m + "\nnext";
        QTest::newRow("bearer alone") << QStringList {} << "sent Bearer abc.def"
                                      << "sent Bearer " + m;
        QTest::newRow("address query") << QStringList {} << "see https://h.example/p?a=1&b=2 now"
                                       << "see https://h.example/p?" + m + " now";
        QTest::newRow("address user password") << QStringList {} << "ftp://u:pw@h/"
                                               << "ftp://u:" + m + "@h/";
        QTest::newRow("short hex stays") << QStringList {} << "id 3f2a9c"
                                         << "id 3f2a9c";
        QTest::newRow("long key-like run") << QStringList {} << "k ABCDEFGH12345678abcdefgh9 end"
                                           << "k " + m + " end";
        QTest::newRow("long word without digits stays")
            << QStringList {} << "Supercalifragilisticexpialidocious"
            << "Supercalifragilisticexpialidocious";
    }

    void redactor()
    {
        QFETCH(QStringList, known);
        QFETCH(QString, text);
        QTEST(SecretRedactor(known).redact(text), "expected");
    }

    void noPlantedSecretSurvives_data()
    {
        QTest::addColumn<int>("index");
        const QList<Plant> all = plants();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(all[i].where) << i;
    }

    void noPlantedSecretSurvives()
    {
        QFETCH(int, index);
        const Plant plant = plants().at(index);
        Fixture f;
        plant.plant(f);
        const QString text = f.text();
        QVERIFY2(!text.contains(plant.secret, Qt::CaseInsensitive), qPrintable(text));
        QVERIFY(text.contains(SecretRedactor::mask));
    }

    void writtenFileHoldsNoPlantedSecret()
    {
        Fixture f;
        const QList<Plant> all = plants();
        for (const Plant &plant : all)
            plant.plant(f);
        const QString text = f.text();
        QTemporaryDir dir;
        const QString path = dir.filePath(SupportBundle::fileName(f.facts.createdAt));
        QCOMPARE(SupportBundle::write(path, text), QString());

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QCOMPARE(written, text.toUtf8());
        for (const Plant &plant : all)
            QVERIFY2(!written.toLower().contains(plant.secret.toUtf8().toLower()), plant.where);
        // What is not secret is still there.
        QVERIFY(written.contains("web"));
        QVERIFY(written.contains("Connection to the service failed"));
    }

    void sectionsSayWhatTheModelHolds()
    {
        Fixture f;
        SoftwareUpdate update;
        update.set_service_version("1.4.2");
        update.set_frpc_version("0.51.3");
        f.model->service().setUpdate(update);
        f.model->service().setConnected(true);
        f.model->tunnelStore().appendTunnel(tunnel(7, QStringLiteral("家里的 NAS")));
        f.model->tunnels().setStarredTunnelIDs({ 7, 3 });
        for (int i = 0; i < SupportBundle::logLines + 5; ++i)
            f.model->logs().appendLog(serviceLog(QStringLiteral("line %1").arg(i)));
        const QString text = f.text();
        const QStringList expected = {
            "生成时间: 2026-03-01T09:30:05",
            // One section over two lines, not a missing comma.
            // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
            "== 版本 ==\n启动器: 0.1.0\n守护进程: 1.4.2\nfrpc: 0.51.3\nQt: 6.4.2\n"
            "系统: Debian GNU/Linux 12 (bookworm)\n",
            "== 连接 ==\n已连接: 是\n",
            "  Connection to the service failed\n",
            "== 安装信息 ==\nCFBundleShortVersionString: 0.1.0\n",
            "providerHost: www.orvanefrp.example\n",
            "tunnelSortField: name\n",
            "starredTunnelIDs: [3, 7]\n",
            "远程管理密码: 未设置\n",
            "== 隧道 (1 条) ==\n",
            "7\t家里的 NAS\ttcp\t22\t30001\t是\trunning\t\n",
            "== 日志 (最近 1000 行, 共 1005 行) ==\n",
        };
        for (const QString &part : expected)
            QVERIFY2(text.contains(part), qPrintable(part));
        QVERIFY(!text.contains(QStringLiteral("line 4\n")));
        QVERIFY(text.contains(QStringLiteral("line 5\n")));
        QVERIFY(text.endsWith(QStringLiteral("line 1004\n")));
        // Sections in order.
        qsizetype at = 0;
        for (const char *title : { "== 版本", "== 连接", "== 安装信息", "== 启动器设置", "== 守护进程配置",
                 "== 隧道", "== 日志" }) {
            const qsizetype found = text.indexOf(QString::fromUtf8(title), at);
            QVERIFY2(found > at, title);
            at = found;
        }
    }

    void setPasswordIsNamedNotShown()
    {
        Fixture f;
        ServiceConfig config;
        config.set_remote_management_key("SET");
        f.model->service().setConfig(config);
        QVERIFY(f.text().contains(QStringLiteral("远程管理密码: 已设置\n")));
    }

    void fileName()
    {
        QCOMPARE(SupportBundle::fileName(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))),
            QStringLiteral("OrvaneLauncher_诊断_20260102_030405.txt"));
    }

    void fileReplacesTheOldOneAndIsTheUsersAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bundle.txt"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old and longer content");
        old.close();
        QVERIFY(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
            | QFileDevice::ReadGroup));

        QCOMPARE(SupportBundle::write(path, QStringLiteral("新")), QString());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QStringLiteral("新").toUtf8());
        QCOMPARE(QFileInfo(path).permissions()
                & QFileDevice::Permissions::fromInt(0x0777) /* user, group, other */,
            QFileDevice::ReadUser | QFileDevice::WriteUser);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { "bundle.txt" }); // no leftovers

        const QString error = SupportBundle::write(dir.filePath(QStringLiteral("missing/bundle.txt")), {});
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSupportBundle)
#include "tst_supportbundle.moc"
