#include "CardBackground.h"

#include <QLinearGradient>
#include <QPainter>

CardBackground::CardBackground(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void CardBackground::setStartColor(const QColor &color)
{
    if (m_startColor == color)
        return;
    m_startColor = color;
    Q_EMIT colorsChanged();
    update();
}

void CardBackground::setEndColor(const QColor &color)
{
    if (m_endColor == color)
        return;
    m_endColor = color;
    Q_EMIT colorsChanged();
    update();
}

void CardBackground::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    update();
}

void CardBackground::paint(QPainter *painter)
{
    QLinearGradient gradient(QPointF(0, 0), QPointF(width() / 2, height()));
    gradient.setColorAt(0, m_startColor);
    gradient.setColorAt(1, m_endColor);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawRoundedRect(QRectF(0, 0, width(), height()), m_radius, m_radius);
}
