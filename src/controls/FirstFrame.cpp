#include "FirstFrame.h"

#include <QQuickItem>
#include <QQuickWindow>

FrameWatch::FrameWatch(QQuickWindow *window)
    : QObject(window)
{
    // Queued: the render loop may swap on a thread of its own, and the views
    // built on the news must not join the frame being drawn.
    connect(window, &QQuickWindow::frameSwapped, this, &FrameWatch::markShown,
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}

FrameWatch *FrameWatch::of(QQuickWindow *window)
{
    if (auto *watch = window->findChild<FrameWatch *>(QString(), Qt::FindDirectChildrenOnly))
        return watch;
    return new FrameWatch(window);
}

void FrameWatch::markShown()
{
    m_shown = true;
    Q_EMIT firstFrameShown();
}

FirstFrameAttached::FirstFrameAttached(QObject *attachee)
    : QObject(attachee)
{
    if (auto *item = qobject_cast<QQuickItem *>(attachee)) {
        connect(item, &QQuickItem::windowChanged, this, &FirstFrameAttached::follow);
        follow(item->window());
    }
}

void FirstFrameAttached::follow(QQuickWindow *window)
{
    // Once built, a waiting part stays: an item that leaves its window for a
    // moment keeps what it has.
    if (m_shown || !window)
        return;
    disconnect(m_watch);
    FrameWatch *watch = FrameWatch::of(window);
    if (!watch->shown())
        m_watch = connect(watch, &FrameWatch::firstFrameShown, this, [this] { setShown(true); });
    setShown(watch->shown());
}

void FirstFrameAttached::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}

void FirstFrame::watch(QQuickWindow *window)
{
    FrameWatch::of(window);
}

bool FirstFrame::hasShown(const QQuickWindow *window)
{
    const auto *watch = window->findChild<FrameWatch *>(QString(), Qt::FindDirectChildrenOnly);
    return watch && watch->shown();
}

FirstFrameAttached *FirstFrame::qmlAttachedProperties(QObject *object)
{
    return new FirstFrameAttached(object);
}
