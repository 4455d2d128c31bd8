#include "SymbolIcon.h"

#include "SymbolIconPath.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>

SymbolIcon::SymbolIcon(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SymbolIcon::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    const QString path = symbolIconPath(symbol);
    if (path.isEmpty()) {
        qWarning("SymbolIcon: no icon for the symbol \"%s\"", qPrintable(symbol));
        m_renderer.load(QByteArray());
    } else {
        m_renderer.load(path);
    }
    Q_EMIT symbolChanged();
    update();
}

void SymbolIcon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void SymbolIcon::paint(QPainter *painter)
{
    if (!m_renderer.isValid() || width() <= 0 || height() <= 0)
        return;

    // Draw the shape on its own layer first, then let the colour take its
    // place wherever the shape covers the layer.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QImage layer((size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);

    QSizeF fitted = m_renderer.viewBoxF().size();
    fitted.scale(size(), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);

    QPainter layerPainter(&layer);
    m_renderer.render(&layerPainter, target);
    layerPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    layerPainter.fillRect(QRectF(QPointF(0, 0), size()), m_color);
    layerPainter.end();

    painter->drawImage(QPointF(0, 0), layer);
}
