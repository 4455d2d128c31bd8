#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The frameless main window's edges and corners, where a press hands the
// resize to the window manager. It fills the window but takes the pointer
// only in a thin band along each side and in the corner squares, so
// everything inside stays reachable; over the band the pointer shows the
// matching resize shape. One item rather than eight mouse areas: it is in
// every window's first frame. Resizing from the keyboard is the window
// manager's, so screen readers do not list it.
class WindowResizeEdges : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    // The flags of a window that draws its own frame, for its `flags`. One
    // value of ours rather than `Qt.Window | Qt.FramelessWindowHint` in
    // QML: the first expression over the Qt namespace's enums makes QML
    // index all of them, some six million instructions before the first
    // frame.
    enum WindowFlags { FramelessWindow = Qt::Window | Qt::FramelessWindowHint };
    Q_ENUM(WindowFlags)

    // How far into the window a side, and a corner square, reach.
    static constexpr qreal sideBand = 5;
    static constexpr qreal cornerSize = 8;

    explicit WindowResizeEdges(QQuickItem *parent = nullptr);

    // The sides a press at `point` resizes: none outside the band, two in
    // a corner.
    Qt::Edges edgesAt(const QPointF &point) const;
    static Qt::CursorShape cursorFor(Qt::Edges edges);

    bool contains(const QPointF &point) const override;

Q_SIGNALS:
    // A press at an edge or corner handed the resize to the window manager.
    void systemResizeStarted();

protected:
    void hoverEnterEvent(QHoverEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};
