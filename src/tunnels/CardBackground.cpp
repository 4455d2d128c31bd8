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

void CardBackground::setShadowColor(const QColor &color)
{
    if (m_shadowColor == color)
        return;
    m_shadowColor = color;
    Q_EMIT colorsChanged();
    update();
}

void CardBackground::paint(QPainter *painter)
{
    const qreal blur = shadowBlur();
    const QRectF card(blur, blur, width() - 2 * blur - shadowOffset(), height() - 2 * blur - shadowOffset());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);

    // Outlines growing outwards add up to the full colour near the card and
    // fade out over the blur radius, as SoftShadow draws them.
    constexpr int layers = 8;
    QColor layer = m_shadowColor;
    layer.setAlphaF(m_shadowColor.alphaF() * 0.6f / layers);
    painter->setBrush(layer);
    for (int i = 1; i <= layers; ++i) {
        const qreal spread = blur * i / layers;
        const QRectF outline
            = card.translated(shadowOffset(), shadowOffset()).adjusted(-spread, -spread, spread, spread);
        painter->drawRoundedRect(outline, m_radius + spread, m_radius + spread);
    }

    QLinearGradient gradient(card.topLeft(), QPointF(card.center().x(), card.bottom()));
    gradient.setColorAt(0, m_startColor);
    gradient.setColorAt(1, m_endColor);
    if (m_startColor.alpha() < 255 || m_endColor.alpha() < 255) {
        // A translucent face shows what is behind it, not the shadow.
        painter->setCompositionMode(QPainter::CompositionMode_Clear);
        painter->drawRoundedRect(card, m_radius, m_radius);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter->setBrush(gradient);
    painter->drawRoundedRect(card, m_radius, m_radius);
}
