/*
 * Finds which window sides a pointer position belongs to and starts the system's resize there.
 * edgesAt() decides for all: contains() limits the item to the band, hovering picks the cursor
 * from it, and a press passes its edges to the window.
 */
#include "WindowResizeEdges.h"

#include <QCursor>
#include <QQuickWindow>

WindowResizeEdges::WindowResizeEdges(QQuickItem *parent)
    : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
}

Qt::Edges WindowResizeEdges::edgesAt(const QPointF &point) const
{
    if (!QRectF(0, 0, width(), height()).contains(point))
        return {};
    // The side whose band of `reach` holds `at` on a line of `length`.
    const auto near = [](qreal at, qreal length, qreal reach, Qt::Edge low, Qt::Edge high) -> Qt::Edges {
        // On a length of 800 with a reach of 5, 4.9 gives low, 795 gives high, and 5 up to just
        // under 795 gives neither.
        if (at < reach)
            return low;
        if (at >= length - reach)
            return high;
        return {};
    };
    const Qt::Edges cornerX = near(point.x(), width(), cornerSize, Qt::LeftEdge, Qt::RightEdge);
    const Qt::Edges cornerY = near(point.y(), height(), cornerSize, Qt::TopEdge, Qt::BottomEdge);
    // A corner needs both axes within 8. In an 800 by 600 window (7, 7) is a corner, while (7,
    // 100) is nothing, as 7 lies beyond the side band of 5.
    if (cornerX && cornerY)
        return cornerX | cornerY;
    return near(point.x(), width(), sideBand, Qt::LeftEdge, Qt::RightEdge)
        | near(point.y(), height(), sideBand, Qt::TopEdge, Qt::BottomEdge);
}

Qt::CursorShape WindowResizeEdges::cursorFor(Qt::Edges edges)
{
    if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
        return Qt::SizeBDiagCursor;
    if (edges & (Qt::LeftEdge | Qt::RightEdge))
        return Qt::SizeHorCursor;
    if (edges & (Qt::TopEdge | Qt::BottomEdge))
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

bool WindowResizeEdges::contains(const QPointF &point) const
{
    // Qt Quick asks this when it looks for the item under the pointer.
    return edgesAt(point) != Qt::Edges();
}

void WindowResizeEdges::hoverEnterEvent(QHoverEvent *event)
{
    hoverMoveEvent(event);
}

void WindowResizeEdges::hoverMoveEvent(QHoverEvent *event)
{
    setCursor(cursorFor(edgesAt(event->position())));
}

void WindowResizeEdges::mousePressEvent(QMouseEvent *event)
{
    const Qt::Edges edges = edgesAt(event->position());
    if (!edges || !window()) {
        event->ignore();
        return;
    }
    event->accept();
    // False where the platform cannot do it, and then nothing is announced.
    if (window()->startSystemResize(edges))
        Q_EMIT systemResizeStarted();
}
