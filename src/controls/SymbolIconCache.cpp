#include "SymbolIconCache.h"

#include "SymbolIconPath.h"

#include <QCache>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>

namespace SymbolIconCache {

namespace {

struct Store {
    QMutex mutex;
    QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    // The views use a few dozen (symbol, size, colour) triples; the bound
    // only keeps a stream of odd sizes (a window being resized) in check.
    QCache<QString, QImage> images { 512 };
};

Store &store()
{
    static Store instance;
    return instance;
}

// Draws the shape on a layer of its own, then lets the colour take its
// place wherever the shape covers the layer.
QImage render(QSvgRenderer &renderer, QSizeF size, qreal ratio, const QColor &colour)
{
    QImage layer((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    QSizeF fitted = renderer.viewBoxF().size();
    fitted.scale(size, Qt::KeepAspectRatio);
    const QRectF target(
        QPointF((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2), fitted);
    QPainter painter(&layer);
    renderer.render(&painter, target);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), size), colour);
    return layer;
}

} // namespace

QImage image(const QString &symbol, QSizeF size, qreal devicePixelRatio, const QColor &colour)
{
    if (size.isEmpty() || (size * devicePixelRatio).toSize().isEmpty())
        return {};
    const QString key = QStringLiteral("%1 %2x%3@%4 %5")
                            .arg(symbol)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(devicePixelRatio)
                            .arg(colour.rgba(), 0, 16);
    Store &cache = store();
    const QMutexLocker lock(&cache.mutex);
    if (const QImage *found = cache.images.object(key))
        return *found;
    std::shared_ptr<QSvgRenderer> &renderer = cache.renderers[symbol];
    if (!renderer) {
        const QString path = symbolIconPath(symbol);
        renderer = std::make_shared<QSvgRenderer>(path.isEmpty() ? QString() : path);
    }
    if (!renderer->isValid())
        return {};
    QImage drawn = render(*renderer, size, devicePixelRatio, colour);
    cache.images.insert(key, new QImage(drawn));
    return drawn;
}

} // namespace SymbolIconCache
