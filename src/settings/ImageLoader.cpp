#include "ImageLoader.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPromise>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace {

QImage decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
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

QFuture<QImage> ImageLoader::load(const QUrl &url)
{
    if (const QImage *image = m_images.object(url))
        return QtFuture::makeReadyFuture(*image);
    if (!fetched(url))
        return QtFuture::makeReadyFuture(QImage());

    QNetworkRequest request(url);
    request.setTransferTimeout(30000);
    QNetworkReply *reply = network().get(request);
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
        if (reply->error() != QNetworkReply::NoError) {
            promise->addResult(QImage());
            promise->finish();
            return;
        }
        auto *watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, url, promise] {
            watcher->deleteLater();
            const QImage image = watcher->result();
            if (!image.isNull())
                m_images.insert(url, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
            promise->addResult(image);
            promise->finish();
        });
        watcher->setFuture(QtConcurrent::run(decode, reply->readAll()));
    });
    return promise->future();
}
