/*
 * Draws a soft shadow by stretching one small picture over the item in nine pieces. A setter, a
 * resize or a new screen ratio only schedules an update; the work is done in updatePaintNode(),
 * which builds a key from the current look and keeps its node while the key matches. A new key
 * gives a new node and texture, with the picture taken from a store shared by the shadows. The
 * picture comes from the same static paint() that other code can call directly, so both give the
 * same shadow.
 */
#include "SoftShadow.h"

#include "SharedPictures.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace {

constexpr int outlineCount = 8;

// What a shadow's picture depends on.
struct PictureKey {
    QRgba64 color;
    qreal radius;
    qreal blur;
    qreal devicePixelRatio;

    // Equality is exact and covers the same four fields as qHash; a field that alters the picture
    // must go into both, or shadows with different looks would share one picture.
    friend bool operator==(const PictureKey &a, const PictureKey &b)
    {
        return std::tie(a.color, a.radius, a.blur, a.devicePixelRatio)
            == std::tie(b.color, b.radius, b.blur, b.devicePixelRatio);
    }
    friend size_t qHash(const PictureKey &key, size_t seed = 0)
    {
        return qHashMulti(seed, quint64(key.color), key.radius, key.blur, key.devicePixelRatio);
    }
};

// The shadow of a shape whose straight edges are one device pixel long: a
// corner piece on each side of the middle row and column, which stretch.
struct Picture {
    QImage image;
    int cornerPixels = 0;
};

// The shape inside comes out 2 * radius plus one device pixel wide. With radius 10, blur 8 and
// ratio 1.5, the corner is 18 * 1.5 = 27 pixels, the side 55, the inset 27 / 1.5 - 10 = 8.
Picture paintPicture(const PictureKey &key)
{
    Picture made;
    // Rounding up makes the inset at least the blur, so the widest outline still fits in the
    // image.
    made.cornerPixels = int(std::ceil((key.radius + key.blur) * key.devicePixelRatio));
    const int side = 2 * made.cornerPixels + 1;
    made.image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    made.image.setDevicePixelRatio(key.devicePixelRatio);
    made.image.fill(Qt::transparent);
    const qreal logicalSide = side / key.devicePixelRatio;
    const qreal inset = made.cornerPixels / key.devicePixelRatio - key.radius;
    QPainter painter(&made.image);
    SoftShadow::paint(&painter, QRectF(inset, inset, logicalSide - 2 * inset, logicalSide - 2 * inset),
        key.radius, key.blur, QColor::fromRgba64(key.color));
    // Painting must end before the image leaves this function.
    painter.end();
    return made;
}

Picture picture(const PictureKey &key)
{
    static SharedPictures<PictureKey, Picture> pictures(16);
    // The lambda holds the key by reference, so it may run only during this call.
    return pictures.get(key, [&key] { return paintPicture(key); });
}

// The nine pieces under one node; the first piece owns the picture's texture.
class ShadowNode : public QSGNode {
public:
    PictureKey key;
    int cornerPixels = 0;
    // Row by row from the top left. They are child nodes, so deleting the ShadowNode deletes them
    // too.
    std::array<QSGImageNode *, 9> pieces {};
};

} // namespace

SoftShadow::SoftShadow(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void SoftShadow::setRadius(qreal radius)
{
    // The tolerance scales with the smaller value, so a step to or from zero counts as a change.
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    markChanged(true);
}

void SoftShadow::setBlur(qreal blur)
{
    if (qFuzzyCompare(m_blur, blur))
        return;
    m_blur = blur;
    markChanged(true);
}

void SoftShadow::setOffsetX(qreal x)
{
    if (qFuzzyCompare(m_offset.x(), x))
        return;
    m_offset.setX(x);
    Q_EMIT offsetChanged();
    // The offset is not in the key: the node and its texture stay, and only the rectangles move.
    markChanged(false);
}

void SoftShadow::setOffsetY(qreal y)
{
    if (qFuzzyCompare(m_offset.y(), y))
        return;
    m_offset.setY(y);
    Q_EMIT offsetChanged();
    markChanged(false);
}

void SoftShadow::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    markChanged(true);
}

void SoftShadow::markChanged(bool look)
{
    if (look)
        Q_EMIT lookChanged();
    update();
}

void SoftShadow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move needs no update, since the node's coordinates are relative to the item.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void SoftShadow::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemDevicePixelRatioHasChanged)
        update();
}

qreal SoftShadow::effectiveRadius() const
{
    // std::clamp needs a limit that is not negative, so updatePaintNode() turns away empty sizes
    // first. A 100 by 20 item with radius 16 gets 10.
    return std::clamp(m_radius, qreal(0), std::min(width(), height()) / 2);
}

QSGNode *SoftShadow::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<ShadowNode *>(oldNode);
    if (width() <= 0 || height() <= 0 || m_blur < 0 || m_color.alpha() == 0) {
        delete node;
        return nullptr;
    }
    const PictureKey key { m_color.rgba64(), effectiveRadius(), m_blur,
        window()->effectiveDevicePixelRatio() };
    // A new look (colour, radius, blur, screen scale) needs a new picture.
    if (node && !(node->key == key)) {
        delete node;
        node = nullptr;
    }
    if (!node) {
        const Picture made = picture(key);
        node = new ShadowNode;
        node->key = key;
        node->cornerPixels = made.cornerPixels;
        // All nine pieces show this one texture, so only one of them may own it; a second owner
        // would delete it again.
        QSGTexture *texture = window()->createTextureFromImage(made.image);
        for (std::size_t i = 0; i < node->pieces.size(); ++i) {
            QSGImageNode *piece = window()->createImageNode();
            piece->setTexture(texture);
            piece->setOwnsTexture(i == 0);
            // A stretched piece repeats its one row or column of the
            // picture; filtering would blend in the corner beside it.
            piece->setFiltering(QSGTexture::Nearest);
            node->appendChildNode(piece);
            node->pieces.at(i) = piece;
        }
    }

    // Corners keep their size; the middle row and column stretch.
    const int corner = node->cornerPixels;
    const qreal cornerSize = corner / key.devicePixelRatio;
    // How far the picture reaches beyond the shape: the blur plus what rounding up to whole pixels
    // added.
    const qreal inset = cornerSize - key.radius;
    const QRectF outer = boundingRect().translated(m_offset).adjusted(-inset, -inset, inset, inset);
    // With radius 10, an inset of 8 and no offset, a 100 wide item gives an outer width of 116:
    // corners of 18 and a middle of 80. The middle is the width less twice the radius, which the
    // clamped radius keeps from going negative.
    const std::array<qreal, 4> xs { outer.left(), outer.left() + cornerSize, outer.right() - cornerSize,
        outer.right() };
    const std::array<qreal, 4> ys { outer.top(), outer.top() + cornerSize, outer.bottom() - cornerSize,
        outer.bottom() };
    // In picture pixels, not logical ones: a corner of 27 gives 0, 27, 28 and 55, so the middle is
    // one pixel.
    const std::array<qreal, 4> sources { 0, qreal(corner), qreal(corner + 1), qreal(2 * corner + 1) };
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            QSGImageNode *piece = node->pieces.at(row * 3 + column);
            piece->setRect(
                QRectF(QPointF(xs.at(column), ys.at(row)), QPointF(xs.at(column + 1), ys.at(row + 1))));
            piece->setSourceRect(QRectF(QPointF(sources.at(column), sources.at(row)),
                QPointF(sources.at(column + 1), sources.at(row + 1))));
        }
    }
    return node;
}

void SoftShadow::paint(QPainter *painter, const QRectF &shape, qreal radius, qreal blur, const QColor &color)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // Half the colour at the shape's edge, as a blurred edge has.
    QColor outline = color;
    outline.setAlphaF(color.alphaF() * 0.6f / outlineCount);
    painter->setBrush(outline);
    // With blur 8 the outlines spread by 1 to 8, so a point 3.5 outside a straight edge lies under
    // five of them. The radius grows with the spread to keep the corners concentric.
    for (int i = 1; i <= outlineCount; ++i) {
        const qreal spread = blur * i / outlineCount;
        painter->drawRoundedRect(
            shape.adjusted(-spread, -spread, spread, spread), radius + spread, radius + spread);
    }
    painter->restore();
}
