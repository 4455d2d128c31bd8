/*
 * Carries out the stream controls by handing a small action to forKind, which picks the hub.
 */
#include "ServiceControl.h"

ServiceControl::ServiceControl(ServiceStreams *streams, MethodFailures *failures,
    const ConfigUpdateQueue *configUpdates, std::function<void()> crash)
    : m_streams(streams)
    , m_failures(failures)
    , m_configUpdates(configUpdates)
    , m_crash(std::move(crash))
{
}

void ServiceControl::holdFirstMessages(ServiceStreams::Kind kind, bool hold)
{
    m_streams->forKind(kind, [hold](auto &hub) { hub.setHoldNew(hold); });
}

void ServiceControl::endStream(ServiceStreams::Kind kind, const grpc::Status &status)
{
    m_streams->forKind(kind, [&status](auto &hub) { hub.endAll(status); });
}

int ServiceControl::clientCount(ServiceStreams::Kind kind)
{
    int count = 0;
    // The lambda takes auto because each hub has its own message type; the count comes out through
    // the captured reference.
    m_streams->forKind(kind, [&count](auto &hub) { count = hub.clientCount(); });
    return count;
}
