#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QPainter;

// A soft shadow for a rounded shape of the item's size, placed behind it:
// outlines that grow outwards add up to the full colour near the shape and
// fade away over `blur`. It needs no shader, so it also draws with the
// software renderer. The shape in front must be opaque.
//
// The shadow is one small picture of a corner, an edge and the middle,
// painted once per look and shared by every shadow of that look, which the
// item stretches over its size in nine pieces: a window's first frame then
// blends a few pictures instead of painting dozens of large translucent
// outlines, and a new shadow paints nothing.
class SoftShadow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY lookChanged)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY lookChanged)
    Q_PROPERTY(qreal offsetX READ offsetX WRITE setOffsetX NOTIFY offsetChanged)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY offsetChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)

public:
    explicit SoftShadow(QQuickItem *parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    qreal blur() const { return m_blur; }
    void setBlur(qreal blur);
    qreal offsetX() const { return m_offset.x(); }
    void setOffsetX(qreal x);
    qreal offsetY() const { return m_offset.y(); }
    void setOffsetY(qreal y);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // Paints the shadow of a rounded shape; pictures that hold a shape with
    // its shadow (a tunnel card's) paint it the same way.
    static void paint(QPainter *painter, const QRectF &shape, qreal radius, qreal blur, const QColor &color);

Q_SIGNALS:
    void lookChanged();
    void offsetChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    // The radius the item's size allows: at most half its shorter side.
    qreal effectiveRadius() const;
    void markChanged(bool look);

    qreal m_radius = 0;
    qreal m_blur = 8;
    QPointF m_offset;
    QColor m_color = QColor::fromRgbF(0, 0, 0, 0.33f);
};
