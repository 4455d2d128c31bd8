#include "ConfigSender.h"

#include <utility>

ConfigSender::ConfigSender(Send send)
    : m_send(std::move(send))
{
    // The watcher sees a call end however it ends, even cancelled, so the
    // sender never stays busy.
    QObject::connect(&m_call, &QFutureWatcher<void>::finished, &m_call, [this] {
        m_inFlight = false;
        sendWaiting();
    });
}

QFuture<void> ConfigSender::send(const ServiceConfig &config)
{
    if (!m_inFlight)
        return start(config);
    if (m_waiting)
        m_waiting->outcome->finish();
    auto outcome = std::make_shared<QPromise<void>>();
    outcome->start();
    m_waiting = Waiting { config, outcome };
    return outcome->future();
}

QFuture<void> ConfigSender::start(const ServiceConfig &config)
{
    m_inFlight = true;
    QFuture<void> call = m_send(config);
    m_call.setFuture(call);
    return call;
}

void ConfigSender::sendWaiting()
{
    if (!m_waiting)
        return;
    const Waiting waiting = *std::exchange(m_waiting, std::nullopt);
    // A cancelled call skips this; the promise then goes with the
    // continuation and reports the cancellation itself.
    start(waiting.config).then(&m_call, [outcome = waiting.outcome](QFuture<void> call) {
        try {
            call.waitForFinished();
        } catch (...) {
            outcome->setException(std::current_exception());
        }
        outcome->finish();
    });
}
