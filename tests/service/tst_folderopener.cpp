#include "FolderOpener.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// Opening the service's working directory: the file manager on the bus
// first, xdg-open only when that fails, and words for the user when both do.
class TestFolderOpener : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void fallsBackOnlyWhenTheFileManagerFails_data();
    void fallsBackOnlyWhenTheFileManagerFails();
    void xdgOpenReportsHowItEnded_data();
    void xdgOpenReportsHowItEnded();
    void noSessionBusIsReported();

private:
    QTemporaryDir m_dir;
    QByteArray m_path = qgetenv("PATH");
};

void TestFolderOpener::initTestCase()
{
    // No file manager of this machine may answer.
    qputenv(
        "DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_dir.filePath(QStringLiteral("no-bus")).toLocal8Bit());
}

void TestFolderOpener::cleanup()
{
    qputenv("PATH", m_path);
}

void TestFolderOpener::fallsBackOnlyWhenTheFileManagerFails_data()
{
    QTest::addColumn<QString>("busError");
    QTest::addColumn<QString>("xdgOpenError");
    QTest::addColumn<bool>("xdgOpenTried");
    QTest::addColumn<QString>("error");

    QTest::newRow("file manager shows it") << QString() << "never asked" << false << QString();
    QTest::newRow("no file manager, xdg-open shows it") << "ServiceUnknown" << QString() << true << QString();
    QTest::newRow("both fail") << "ServiceUnknown"
                               << "exit code 3" << true
                               << "无法打开工作目录\n文件管理器: ServiceUnknown\nxdg-open: exit code 3";
}

void TestFolderOpener::fallsBackOnlyWhenTheFileManagerFails()
{
    QFETCH(QString, busError);
    QFETCH(QString, xdgOpenError);
    QFETCH(bool, xdgOpenTried);
    QFETCH(QString, error);

    QStringList asked;
    const auto step = [&asked](const QString &name, const QString &answer) {
        return [&asked, name, answer](const QString &dir, const FolderOpener::Done &done) {
            asked << name + QLatin1Char(' ') + dir;
            done(answer);
        };
    };
    const FolderOpener opener(
        step(QStringLiteral("bus"), busError), step(QStringLiteral("xdg-open"), xdgOpenError));
    std::optional<QString> result;
    opener.open(QStringLiteral("/state"), [&result](const QString &answer) { result = answer; });
    QCOMPARE(result, error);
    QStringList expected { QStringLiteral("bus /state") };
    if (xdgOpenTried)
        expected << QStringLiteral("xdg-open /state");
    QCOMPARE(asked, expected);
}

void TestFolderOpener::xdgOpenReportsHowItEnded_data()
{
    QTest::addColumn<QByteArray>("script"); // empty: there is no xdg-open
    QTest::addColumn<QString>("error"); // a regular expression

    QTest::newRow("opened") << QByteArray("printf %s \"$1\" > \"$0.arg\"\nexit 0\n") << "^$";
    QTest::newRow("no application") << QByteArray("echo 'no method available for opening it' >&2\nexit 3\n")
                                    << "^exit code 3: no method available for opening it$";
    QTest::newRow("missing") << QByteArray() << ".+";
}

void TestFolderOpener::xdgOpenReportsHowItEnded()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, error);

    QTemporaryDir bin;
    if (!script.isEmpty()) {
        QFile program(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n" + script);
        program.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    qputenv("PATH", bin.path().toLocal8Bit());

    std::optional<QString> result;
    FolderOpener::startXdgOpen(QStringLiteral("/a folder/with space"), [&result](const QString &answer) {
        QVERIFY(!result);
        result = answer;
    });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
    QVERIFY2(QRegularExpression(error).match(*result).hasMatch(), qPrintable(*result));
    // The folder arrives as one argument.
    if (script.contains(".arg")) {
        QFile argument(bin.filePath(QStringLiteral("xdg-open.arg")));
        QVERIFY(argument.open(QIODevice::ReadOnly));
        QCOMPARE(argument.readAll(), QByteArray("/a folder/with space"));
    }
}

void TestFolderOpener::noSessionBusIsReported()
{
    std::optional<QString> result;
    FolderOpener::askFileManager(m_dir.path(), [&result](const QString &answer) { result = answer; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
    QVERIFY(!result->isEmpty());
}

QTEST_GUILESS_MAIN(TestFolderOpener)
#include "tst_folderopener.moc"
