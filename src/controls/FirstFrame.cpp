#include "FirstFrame.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace {

// One per window, a child of it: learns of the first frame once and tells
// every item that asks.
class FrameWatch : public QObject {
    Q_OBJECT

public:
    explicit FrameWatch(QQuickWindow *window)
        : QObject(window)
    {
        // Queued: the render loop may swap on a thread of its own, and the
        // views built on the news must not join the frame being drawn.
        connect(window, &QQuickWindow::frameSwapped, this, &FrameWatch::markShown,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }

    static FrameWatch *of(QQuickWindow *window)
    {
        if (auto *watch = window->findChild<FrameWatch *>(QString(), Qt::FindDirectChildrenOnly))
            return watch;
        return new FrameWatch(window);
    }

    bool shown() const { return m_shown; }

Q_SIGNALS:
    void firstFrameShown();

private:
    void markShown()
    {
        m_shown = true;
        Q_EMIT firstFrameShown();
    }

    bool m_shown = false;
};

} // namespace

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

#include "FirstFrame.moc"
