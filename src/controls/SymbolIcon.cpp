/*
 * Holds a symbol name and a colour and paints the matching picture from SymbolIconCache; the
 * setters only signal and schedule a repaint.
 */
#include "SymbolIcon.h"

#include "SymbolIconCache.h"
#include "SymbolIconPath.h"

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
    // An unknown name is still kept; the cache then returns a null image and the item stays blank.
    if (symbolIconPath(symbol).isEmpty())
        qWarning("SymbolIcon: no icon for the symbol \"%s\"", qPrintable(symbol));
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
    // Without a window there is no screen ratio to ask for.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QImage image = SymbolIconCache::image(m_symbol, size(), ratio, m_color);
    if (!image.isNull())
        painter->drawImage(QPointF(0, 0), image);
}
