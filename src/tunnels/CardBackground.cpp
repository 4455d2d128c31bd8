/*
 * Paints a card's face and shadow into an image and shows it as a single textured node. The
 * setters, a resize or a new screen scale only set m_pictureChanged and ask for an update.
 * updatePaintNode() then replaces the node, taking its image from picture(), which calls paint()
 * when no image for that look is at hand.
 */
#include "CardBackground.h"

#include "SharedPictures.h"
#include "SoftShadow.h"

#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

#include <tuple>

namespace {

// What a picture depends on.
struct PictureKey {
    // Colours are compared as RGBA values, so a colour given as HSV and its RGB equal can share a
    // picture.
    QRgba64 start, end, shadow;
    qreal radius;
    QSize pixels;
    qreal devicePixelRatio;

    friend bool operator==(const PictureKey &a, const PictureKey &b)
    {
        return std::tie(a.start, a.end, a.shadow, a.radius, a.pixels, a.devicePixelRatio)
            == std::tie(b.start, b.end, b.shadow, b.radius, b.pixels, b.devicePixelRatio);
    }
    // Hashes the same fields that operator== compares, so equal keys hash alike.
    friend size_t qHash(const PictureKey &key, size_t seed = 0)
    {
        return qHashMulti(seed, quint64(key.start), quint64(key.end), quint64(key.shadow), key.radius,
            key.pixels.width(), key.pixels.height(), key.devicePixelRatio);
    }
};

} // namespace

CardBackground::CardBackground(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph does not call updatePaintNode().
    setFlag(ItemHasContents);
}

void CardBackground::setStartColor(const QColor &color)
{
    if (m_startColor == color)
        return;
    m_startColor = color;
    Q_EMIT colorsChanged();
    markPictureChanged();
}

void CardBackground::setEndColor(const QColor &color)
{
    if (m_endColor == color)
        return;
    m_endColor = color;
    Q_EMIT colorsChanged();
    markPictureChanged();
}

void CardBackground::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    markPictureChanged();
}

void CardBackground::setShadowColor(const QColor &color)
{
    if (m_shadowColor == color)
        return;
    m_shadowColor = color;
    Q_EMIT colorsChanged();
    markPictureChanged();
}

void CardBackground::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A move alone keeps the picture: position is no part of its key.
    if (newGeometry.size() != oldGeometry.size())
        markPictureChanged();
}

void CardBackground::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemDevicePixelRatioHasChanged)
        markPictureChanged();
}

QImage CardBackground::picture(QSize pixels, qreal devicePixelRatio) const
{
    static SharedPictures<PictureKey, QImage> pictures(8);
    const PictureKey key { m_startColor.rgba64(), m_endColor.rgba64(), m_shadowColor.rgba64(), m_radius,
        pixels, devicePixelRatio };
    return pictures.get(key, [&] {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        // From here the painter works in logical units: 440 pixels at ratio 2 are 220 units wide,
        // so radius and blur need no scaling.
        image.setDevicePixelRatio(devicePixelRatio);
        // A new QImage starts with undefined pixels, and the margin around the card must be
        // transparent.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QSizeF(pixels) / devicePixelRatio);
        // Copying a QImage that is still being painted on makes a deep copy instead of sharing its
        // pixels.
        painter.end();
        return image;
    });
}

void CardBackground::markPictureChanged()
{
    m_pictureChanged = true;
    update();
}

// May run on a render thread, but the GUI thread is blocked meanwhile, so the item's members can
// be read here. The node passed in is the one returned last time, or null.
QSGNode *CardBackground::updatePaintNode(QSGNode *node, UpdatePaintNodeData *)
{
    if (node && !m_pictureChanged)
        return node;
    // A new node rather than a new texture on the old one: whether a node
    // frees the texture it is handed to replace differs between Qt's
    // renderers.
    delete node;
    m_pictureChanged = false;
    const qreal ratio = window()->effectiveDevicePixelRatio();
    const QSize pixels = (size() * ratio).toSize();
    // The old node is already deleted, so an empty item must return null; a later resize marks the
    // picture changed and builds a node again.
    if (pixels.isEmpty())
        return nullptr;
    QSGImageNode *imageNode = window()->createImageNode();
    imageNode->setTexture(window()->createTextureFromImage(picture(pixels, ratio)));
    // The texture now goes with its node, so deleting the node on the next change frees both.
    imageNode->setOwnsTexture(true);
    imageNode->setRect(boundingRect());
    return imageNode;
}

void CardBackground::paint(QPainter *painter, QSizeF size) const
{
    const qreal blur = shadowBlur();
    // Leaves room for the shadow: a 220 by 120 item gets a 200 by 100 card at (8, 8), whose shadow
    // ends at 212 and fades out by 220.
    const QRectF card(
        blur, blur, size.width() - 2 * blur - shadowOffset(), size.height() - 2 * blur - shadowOffset());
    SoftShadow::paint(
        painter, card.translated(shadowOffset(), shadowOffset()), m_radius, blur, m_shadowColor);

    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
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
