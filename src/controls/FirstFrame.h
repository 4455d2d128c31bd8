#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

// One per window, a child of it: learns of the first frame once and tells
// every item that asks.
class FrameWatch : public QObject {
    Q_OBJECT

public:
    static FrameWatch *of(QQuickWindow *window);

    bool shown() const { return m_shown; }

Q_SIGNALS:
    void firstFrameShown();

private:
    explicit FrameWatch(QQuickWindow *window);
    void markShown();

    bool m_shown = false;
};

// Whether the window an item stands in has shown its first frame. Parts of
// a view that the first frame does not need (sections below the fold, the
// rest of a long page) wait for it, so that a window appears as soon as
// what it first shows is built:
//
//     Repeater { model: FirstFrame.shown ? 1 : 0; ServiceSection { ... } }
//
// A window keeps the answer, so an item that comes to a window which has
// already drawn is told at once. The news comes in an event of its own after
// the frame, never inside the frame that is being drawn.
class FirstFrameAttached : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    explicit FirstFrameAttached(QObject *attachee);

    bool shown() const { return m_shown; }

Q_SIGNALS:
    void shownChanged();

private:
    void follow(QQuickWindow *window);
    void setShown(bool shown);

    QMetaObject::Connection m_watch;
    bool m_shown = false;
};

class FirstFrame : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("FirstFrame only offers its attached property.")
    QML_ATTACHED(FirstFrameAttached)

public:
    // Starts watching a window before any item asks, so that hasShown
    // answers for a window whose views do not wait for anything.
    static void watch(QQuickWindow *window);
    // Whether the watched window has shown a frame and told its items.
    static bool hasShown(const QQuickWindow *window);
    static FirstFrameAttached *qmlAttachedProperties(QObject *object);
};
