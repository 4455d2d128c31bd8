/*
 * Parses the SVG once when the source changes, then scales and centres it at each paint.
 */
#include "VectorImage.h"

#include <QPainter>
#include <QQmlFile>

VectorImage::VectorImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void VectorImage::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    if (!m_renderer.load(QQmlFile::urlToLocalFileOrQrc(source)))
        qWarning("VectorImage: cannot read \"%s\"", qPrintable(source.toString()));
    Q_EMIT sourceChanged();
    update();
}

void VectorImage::paint(QPainter *painter)
{
    // A failed load leaves the renderer invalid, so the previous picture disappears too.
    if (!m_renderer.isValid())
        return;
    QSizeF fitted = m_renderer.viewBoxF().size();
    // A 100 by 50 drawing in a 60 by 60 item becomes 60 by 30, placed 15 down.
    fitted.scale(size(), Qt::KeepAspectRatio);
    m_renderer.render(
        painter, QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted));
}
