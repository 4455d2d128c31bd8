#pragma once

#include "ModelServiceFixture.h"

#include <QObject>
#include <QThread>

// A fixture's service core run on a thread of its own, as it would run in its
// own process; context() is the object to invoke work on that thread with.
// Going away ends the model first, then the core on its thread, then the thread.
class ServiceOnItsThread {
public:
    explicit ServiceOnItsThread(ModelServiceFixture &fixture)
        : m_fixture(fixture)
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context, [this] { m_started = m_fixture.startService(); }, Qt::BlockingQueuedConnection);
    }

    ~ServiceOnItsThread()
    {
        m_fixture.model.reset();
        QMetaObject::invokeMethod(
            &m_context, [this] { m_fixture.service.core.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    bool started() const { return m_started; }
    QObject *context() { return &m_context; }

private:
    ModelServiceFixture &m_fixture;
    QThread m_thread;
    QObject m_context;
    bool m_started = false;
};
