#include "AvatarImage.h"

#include "ImageLoader.h"

#include <QPainter>
#include <QQmlEngine>

AvatarImage::AvatarImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

AvatarImage::~AvatarImage() = default;

void AvatarImage::setSource(const QUrl &source)
{
    if (m_source == source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    if (isComponentComplete())
        load();
}

void AvatarImage::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    load();
}

void AvatarImage::load()
{
    // Whatever the last address still brings is dropped with its watcher.
    m_loading.reset();
    QQmlEngine *engine = qmlEngine(this);
    const QFuture<QImage> picture
        = engine ? ImageLoader::in(*engine)->load(m_source) : QtFuture::makeReadyFuture(QImage());
    // A picture from memory shows in the same frame, without the
    // placeholder flashing first.
    if (picture.isFinished()) {
        show(picture.result());
        return;
    }
    // The last picture belongs to another address.
    show(QImage());
    m_loading = std::make_unique<QFutureWatcher<QImage>>();
    connect(m_loading.get(), &QFutureWatcherBase::finished, this, [this] {
        // A cancelled load (the loader went first) has no result.
        const QFuture<QImage> done = m_loading->future();
        show(done.resultCount() > 0 ? done.result() : QImage());
    });
    m_loading->setFuture(picture);
}

void AvatarImage::show(const QImage &image)
{
    const bool wasReady = ready();
    m_image = image;
    update();
    if (wasReady != ready())
        Q_EMIT readyChanged();
}

void AvatarImage::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    // The picture covers the circle: scaled until its shorter side fits,
    // centred. A texture brush keeps the circle's edge antialiased, which a
    // clip path would not.
    const QRectF bounds = boundingRect();
    const qreal scale = qMax(bounds.width() / m_image.width(), bounds.height() / m_image.height());
    QTransform placement;
    placement.translate(bounds.center().x() - m_image.width() * scale / 2,
        bounds.center().y() - m_image.height() * scale / 2);
    placement.scale(scale, scale);
    QBrush brush(m_image);
    brush.setTransform(placement);
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawEllipse(bounds);
}
