#pragma once

#include <QCache>
#include <QFuture>
#include <QImage>
#include <QObject>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QQmlEngine;

// Pictures from the web for the views (the account's avatar): one network
// access manager for the launcher, with a disk cache, and the decoded
// pictures kept in memory. Only http and https addresses are fetched; any
// other address, a failed or oversized download and bytes that are no
// picture all give a null image, so a view shows its placeholder.
//
// Pictures on the provider's own site (its domain or a name under it, over
// https) are fetched from the local service: from 127.0.0.1 with the
// original name as Host and TLS peer name, since the system resolver knows
// no such names, accepting the self-signed certificate only when its SHA-256
// fingerprint is the one the service published.
//
// One loader per engine (in(), like Theme::in), so the launcher has one
// QNetworkAccessManager, made with the first picture asked for. Provider
// requests go over HTTP/1.1 only, for the Host header; any certificate
// error but the pinned self-signed one stays an error: no picture.
class ImageLoader : public QObject {
    Q_OBJECT

public:
    // Downloads are cached in this directory, made when first needed.
    explicit ImageLoader(QString cacheDirectory, QObject *parent = nullptr);

    // The engine's loader, made on first use, caching under
    // defaultCacheDirectory(). Nothing is set up before a picture is asked
    // for, so a window without one pays nothing.
    static ImageLoader *in(QQmlEngine &engine);
    // ${XDG_CACHE_HOME:-~/.cache}/orvane/network
    static QString defaultCacheDirectory();

    // The provider's domain and the file where the service publishes its
    // site's port and certificate (read for every fetch, so a restarted
    // service's new certificate is taken).
    void setProviderSite(const QString &domain, const QString &endpointFile);

    // Resolves on this object's thread and never fails: a null image means
    // "no picture". Decoding runs on a worker thread.
    QFuture<QImage> load(const QUrl &url);

    // An avatar is small; anything larger is no avatar.
    static constexpr qint64 maximumDownload = qint64(4) * 1024 * 1024;
    // Pictures are kept no larger than this on their shorter side.
    static constexpr int maximumSide = 256;

private:
    QNetworkAccessManager &network();
    // Sends the request for a picture on the provider's site; nullptr when
    // the service publishes no site.
    QNetworkReply *getFromProviderSite(const QUrl &url);

    QString m_cacheDirectory;
    QString m_providerDomain;
    QString m_endpointFile;
    QNetworkAccessManager *m_network = nullptr;
    QCache<QUrl, QImage> m_images { qsizetype(16) * 1024 }; // cost in KiB
};
