#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// A tunnel card's face and shadow in one picture: a rounded rectangle filled
// with a linear gradient from the top leading corner to the middle of the
// bottom edge (a direction Qt Quick's own gradients, vertical or horizontal
// only, cannot take), over a soft shadow. Every card of one look shows the
// same picture, painted once and shared: a frame of the scrolling grid draws
// one image per card instead of a stack of translucent shadow outlines, and
// a new card paints nothing. The item reaches `shadowBlur` beyond the card
// on every side, plus the shadow's offset on the trailing and bottom sides.
//
// QtQuick.Shapes, which could draw the gradient, is not among our packages.
// The shadow is painted the way SoftShadow stacks it: blending those
// outlines on every frame of a scrolling grid doubled the frame time with
// the software renderer. The shared pictures sit in a small cache behind a
// mutex, keyed by colours, size and screen scale, since windows may render
// on threads of their own; each card only wraps its picture in an image node.
class CardBackground : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor startColor READ startColor WRITE setStartColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor endColor READ endColor WRITE setEndColor NOTIFY colorsChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor NOTIFY colorsChanged)
    Q_PROPERTY(qreal shadowBlur READ shadowBlur CONSTANT)
    Q_PROPERTY(qreal shadowOffset READ shadowOffset CONSTANT)

public:
    explicit CardBackground(QQuickItem *parent = nullptr);

    QColor startColor() const { return m_startColor; }
    void setStartColor(const QColor &color);
    QColor endColor() const { return m_endColor; }
    void setEndColor(const QColor &color);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor &color);
    // Blur radius 8, offset 4 right and 4 down.
    qreal shadowBlur() const { return 8; }
    qreal shadowOffset() const { return 4; }

Q_SIGNALS:
    void colorsChanged();
    void radiusChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void markPictureChanged();
    // The picture for a size in device pixels, painted on first use.
    QImage picture(QSize pixels, qreal devicePixelRatio) const;
    void paint(QPainter *painter, QSizeF size) const;

    QColor m_startColor;
    QColor m_endColor;
    qreal m_radius = 0;
    QColor m_shadowColor = Qt::transparent;
    bool m_pictureChanged = true;
};
