/*
 * Loads pictures for a QML engine and hands them out as futures. load() answers from memory when
 * it can; otherwise it downloads, either from the address itself or from the provider site on this
 * machine, decodes on a worker thread and keeps the result in memory. Failures do not raise
 * errors: they resolve to a null image. The object itself, its replies and its memory cache stay
 * on the thread that calls load(); only decode() runs elsewhere.
 */
#include "ImageLoader.h"

#include "ProviderSite.h"
#include "ProviderSiteEndpoint.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPromise>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>

namespace {

// Runs on a worker thread, so it works only on its argument and a constant.
QImage decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Shrinks by the shorter side, so the result still covers a square of maximumSide. If that
    // limit were 256, a 1024x512 picture would be decoded at 512x256. A format that does not tell
    // its size in advance is decoded in full.
    if (size.isValid() && qMin(size.width(), size.height()) > ImageLoader::maximumSide)
        reader.setScaledSize(
            size.scaled(ImageLoader::maximumSide, ImageLoader::maximumSide, Qt::KeepAspectRatioByExpanding));
    // A null image when the bytes are no picture.
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool fetched(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

ImageLoader::ImageLoader(QString cacheDirectory, QObject *parent)
    : QObject(parent)
    , m_cacheDirectory(std::move(cacheDirectory))
{
}

// The loader is a direct child of the engine, which makes it both findable on the next call and
// deleted with the engine.
ImageLoader *ImageLoader::in(QQmlEngine &engine)
{
    if (auto *loader = engine.findChild<ImageLoader *>(QString(), Qt::FindDirectChildrenOnly))
        return loader;
    return new ImageLoader(defaultCacheDirectory(), &engine);
}

QString ImageLoader::defaultCacheDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/orvane/network");
}

void ImageLoader::setProviderSite(const QString &domain, const QString &endpointFile)
{
    m_providerDomain = domain;
    m_endpointFile = endpointFile;
}

QNetworkReply *ImageLoader::getFromProviderSite(const QUrl &url)
{
    // Read anew for each request, so a port or certificate published since the last one is picked
    // up.
    const std::optional<ProviderSiteEndpoint> endpoint = ProviderSiteEndpoint::read(m_endpointFile);
    if (!endpoint)
        return nullptr;
    // The site is where the service published it: the address's own port
    // is the usual one, which may have been taken.
    QUrl local = url;
    // Only the connection goes to the loopback address; the Host header and the name checked in
    // the certificate remain those of the original address.
    local.setHost(QStringLiteral("127.0.0.1"));
    local.setPort(endpoint->port);
    QNetworkRequest request(local);
    request.setTransferTimeout(30000);
    request.setRawHeader("Host", url.authority(QUrl::FullyEncoded).toLatin1());
    request.setPeerVerifyName(url.host());
    // The Host header is HTTP/1.1's; the site speaks nothing newer.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply *reply = network().get(request);
    const QByteArray pinned = endpoint->certificateSha256.toLatin1();
    // Errors are ignored only if each one is "self-signed" and the certificate's digest equals the
    // published one. A self-signed certificate that has also expired brings a second kind of error
    // and fails even when the digest matches. toHex() yields lower case, so the published digest
    // must be lower case too.
    connect(reply, &QNetworkReply::sslErrors, reply, [reply, pinned](const QList<QSslError> &errors) {
        const bool onlySelfSigned = std::all_of(errors.begin(), errors.end(),
            [](const QSslError &error) { return error.error() == QSslError::SelfSignedCertificate; });
        const QSslCertificate peer = reply->sslConfiguration().peerCertificate();
        if (onlySelfSigned && peer.digest(QCryptographicHash::Sha256).toHex() == pinned)
            reply->ignoreSslErrors(errors);
    });
    return reply;
}

QNetworkAccessManager &ImageLoader::network()
{
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        auto *cache = new QNetworkDiskCache(m_network);
        cache->setCacheDirectory(m_cacheDirectory);
        m_network->setCache(cache);
    }
    return *m_network;
}

// Memory is filled only after decoding, so two loads of one address started close together each
// make their own request.
QFuture<QImage> ImageLoader::load(const QUrl &url)
{
    if (const QImage *image = m_images.object(url))
        return QtFuture::makeReadyFuture(*image);
    if (!fetched(url))
        return QtFuture::makeReadyFuture(QImage());

    QNetworkReply *reply = nullptr;
    if (ProviderSite::contains(url, m_providerDomain, ProviderSite::BareDomain::Included)) {
        reply = getFromProviderSite(url);
        if (!reply)
            return QtFuture::makeReadyFuture(QImage());
    } else {
        QNetworkRequest request(url);
        request.setTransferTimeout(30000);
        reply = network().get(request);
    }
    // The total is -1 while the length is unknown, so the received count is checked as well.
    // Aborting ends in the finished handler below with an error, hence a null image.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > maximumDownload || total > maximumDownload)
            reply->abort();
    });
    // Dropped unfinished (the loader went first), the promise cancels its
    // future: still no picture.
    auto promise = std::make_shared<QPromise<QImage>>();
    promise->start();
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, promise] {
        reply->deleteLater();
        // Failures are not remembered, so a later load of the address tries again.
        if (reply->error() != QNetworkReply::NoError) {
            promise->addResult(QImage());
            promise->finish();
            return;
        }
        auto *watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, url, promise] {
            watcher->deleteLater();
            const QImage image = watcher->result();
            // The cost is in KiB, at least 1: a 256x256 picture at 4 bytes a pixel costs 256. The
            // cache owns its copy and may drop it at once if it is too large, so the promise is
            // given the local image instead.
            if (!image.isNull())
                m_images.insert(url, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
            promise->addResult(image);
            promise->finish();
        });
        // The bytes are read here, before the worker starts, so the reply is never used off its
        // own thread.
        watcher->setFuture(QtConcurrent::run(decode, reply->readAll()));
    });
    return promise->future();
}
