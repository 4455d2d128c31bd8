#include "ImageLoader.h"
#include "LauncherForViews.h"
#include "ProviderSiteEndpoint.h"
#include "ServiceHarness.h"
#include "ViewFixture.h"

#include <QBuffer>
#include <QDirIterator>
#include <QQuickItem>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray png(QColor colour, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Answers every request at once and closes: /picture.png (cacheable for an
// hour), /large.png (a picture larger than the loader keeps), /garbage,
// /huge (more than the loader takes), anything else 404. Counts requests.
class PictureServer : public QObject {
public:
    PictureServer()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    int requests = 0;

private:
    void answer(QTcpSocket *socket)
    {
        const QByteArray head = socket->readAll();
        if (!head.endsWith("\r\n\r\n"))
            return;
        ++requests;
        const QByteArray path = head.split(' ').value(1);
        QByteArray status = "200 OK";
        QByteArray body;
        if (path == "/picture.png")
            body = png(Qt::red, QSize(64, 64));
        else if (path == "/large.png")
            body = png(Qt::blue, QSize(1000, 500));
        else if (path == "/garbage")
            body = QByteArray(5000, '\x7f');
        else if (path == "/huge")
            body = QByteArray(ImageLoader::maximumDownload + 1, '\0');
        else
            status = "404 Not Found";
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: image/png\r\nCache-Control: max-age=3600\r\n"
            + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
};

QImage awaitImage(const QFuture<QImage> &future)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 10000))
        return {};
    return future.resultCount() > 0 ? future.result() : QImage();
}

} // namespace

// The avatar's loader against a local web server: what it fetches, what it
// refuses, and where a second look finds the picture.
class TestImageLoader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void secondLoadComesFromTheCaches();
    void largePictureIsKeptSmall();
    void noPicture_data();
    void noPicture();
    void avatarFillsACircleAndShowsThePlaceholderOtherwise();
    void providerSiteIsReachedAndPinned_data();
    void providerSiteIsReachedAndPinned();

private:
    QTemporaryDir m_cache;
};

void TestImageLoader::initTestCase()
{
    QFile picture(m_cache.filePath(QStringLiteral("picture.png")));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write(png(Qt::red, QSize(4, 4)));
}

void TestImageLoader::secondLoadComesFromTheCaches()
{
    PictureServer server;
    const QUrl url = server.url(QStringLiteral("/picture.png"));
    {
        ImageLoader loader(m_cache.path());
        const QImage first = awaitImage(loader.load(url));
        QCOMPARE(first.size(), QSize(64, 64));
        QCOMPARE(first.pixelColor(32, 32), QColor(Qt::red));
        QCOMPARE(server.requests, 1);
        // From memory: ready at once.
        const QFuture<QImage> again = loader.load(url);
        QVERIFY(again.isFinished());
        QCOMPARE(again.result(), first);
    }
    // A new launcher finds it on disk.
    QVERIFY(QDirIterator(m_cache.path(), QDir::Files, QDirIterator::Subdirectories).hasNext());
    ImageLoader restarted(m_cache.path());
    QCOMPARE(awaitImage(restarted.load(url)).size(), QSize(64, 64));
    QCOMPARE(server.requests, 1);
}

void TestImageLoader::largePictureIsKeptSmall()
{
    PictureServer server;
    ImageLoader loader(m_cache.path());
    const QImage image = awaitImage(loader.load(server.url(QStringLiteral("/large.png"))));
    QCOMPARE(image.size(), QSize(2 * ImageLoader::maximumSide, ImageLoader::maximumSide));
}

void TestImageLoader::noPicture_data()
{
    QTest::addColumn<QString>("address"); // "@" stands for the local server
    QTest::addColumn<int>("requests");

    // Pictures there are, asked for by other schemes: the loader reads no
    // file and fetches nothing.
    QTest::newRow("file") << QUrl::fromLocalFile(m_cache.filePath(QStringLiteral("picture.png"))).toString()
                          << 0;
    QTest::newRow("ftp") << "ftp://@/picture.png" << 0;
    QTest::newRow("qrc") << "qrc:/picture.png" << 0;
    QTest::newRow("data") << "data:image/png;base64," + QString::fromLatin1(png(Qt::red, { 4, 4 }).toBase64())
                          << 0;
    QTest::newRow("relative") << "picture.png" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("garbage") << "http://@/garbage" << 1;
    QTest::newRow("not found") << "http://@/missing.png" << 1;
    QTest::newRow("too large") << "http://@/huge" << 1;
    QTest::newRow("nobody listening") << "http://127.0.0.1:1/picture.png" << 0;
}

void TestImageLoader::noPicture()
{
    QFETCH(QString, address);
    QFETCH(int, requests);

    PictureServer server;
    const QUrl local = server.url(QString());
    address.replace(QLatin1Char('@'), QStringLiteral("127.0.0.1:%1").arg(local.port()));
    ImageLoader loader(m_cache.path());
    const QFuture<QImage> future = loader.load(QUrl(address));
    QVERIFY(QTest::qWaitFor([&] { return future.isFinished(); }, 10000));
    QVERIFY(future.result().isNull());
    QCOMPARE(server.requests, requests);
}

// The item in a window: a red picture inside the circle, the window's own
// background outside it; the placeholder's flag while there is none.
void TestImageLoader::avatarFillsACircleAndShowsThePlaceholderOtherwise()
{
    PictureServer server;
    qputenv("XDG_CACHE_HOME", m_cache.path().toLocal8Bit());
    ViewFixture view;
    QQuickItem *root = view.loadText(
        "import QtQuick\nimport Orvane.Settings\n"
        "Rectangle { color: \"white\"; AvatarImage { objectName: \"avatar\"; width: 48; height: 48 } }",
        {}, QSize(48, 48));
    QVERIFY(root);
    QQuickItem *avatar = view.item(QStringLiteral("avatar"));
    QVERIFY(!avatar->property("ready").toBool());

    avatar->setProperty("source", server.url(QStringLiteral("/picture.png")));
    QVERIFY(!avatar->property("ready").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(avatar->property("ready").toBool(), 10000);
    const QImage shown = view.window().grabWindow();
    QCOMPARE(shown.pixelColor(24, 24), QColor(Qt::red));
    QCOMPARE(shown.pixelColor(1, 1), QColor(Qt::white));
    // The engine's loader caches under the user's cache directory.
    QVERIFY(QDirIterator(
        m_cache.path() + QStringLiteral("/orvane/network"), QDir::Files, QDirIterator::Subdirectories)
                .hasNext());

    avatar->setProperty("source", QUrl::fromLocalFile(m_cache.filePath(QStringLiteral("picture.png"))));
    QVERIFY(!avatar->property("ready").toBool());
    // Back to the address already loaded: from memory, without a request.
    avatar->setProperty("source", server.url(QStringLiteral("/picture.png")));
    QVERIFY(avatar->property("ready").toBool());
    QCOMPARE(server.requests, 1);
}

void TestImageLoader::providerSiteIsReachedAndPinned_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("published"); // "site", "other" or "none"
    QTest::addColumn<bool>("loads");

    // The names are the service's, which the system resolver does not know:
    // only the route to 127.0.0.1 reaches them.
    QTest::newRow("site's web name") << "provider.example"
                                     << "site" << true;
    QTest::newRow("upper-case name") << "PROVIDER.Example"
                                     << "site" << true;
    // The Host header picks the site: the documentation has no avatars.
    QTest::newRow("docs name") << "docs.provider.example"
                               << "site" << false;
    QTest::newRow("another certificate published") << "provider.example"
                                                   << "other" << false;
    QTest::newRow("no site published") << "provider.example"
                                       << "none" << false;
    QTest::newRow("domain only in the middle") << "provider.example.evil.localhost"
                                               << "site" << false;
}

void TestImageLoader::providerSiteIsReachedAndPinned()
{
    QFETCH(QString, host);
    QFETCH(QString, published);
    QFETCH(bool, loads);

    ServiceHarness service;
    ServiceOptions options = service.options();
    QVERIFY(service.start(options));
    const QString endpointFile = ProviderSiteEndpoint::pathIn(options.container);
    std::optional<ProviderSiteEndpoint> endpoint = ProviderSiteEndpoint::read(endpointFile);
    QVERIFY(endpoint);
    const quint16 port = endpoint->port;
    if (published != QLatin1String("site")) {
        QFile file(endpointFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (published == QLatin1String("other")) {
            endpoint->certificateSha256 = QString(64, QLatin1Char('a'));
            file.write(endpoint->toJson());
        }
    }

    QTemporaryDir cache;
    ImageLoader loader(cache.path());
    loader.setProviderSite(QStringLiteral("provider.example"), endpointFile);
    // The address names another port than the one published, as when the
    // usual port was taken: the published one is where the site is.
    const QUrl url(QStringLiteral("https://%1:%2/avatar/10086.png").arg(host).arg(port == 1 ? 2 : 1));
    const QFuture<QImage> future = loader.load(url);
    QVERIFY(QTest::qWaitFor([&] { return future.isFinished(); }, 10000));
    QCOMPARE(!future.result().isNull(), loads);
}

QTEST_MAIN(TestImageLoader)
#include "tst_imageloader.moc"
