#include "ChannelSettings.h"

#include <grpc/grpc.h>

#include <climits>

namespace ChannelSettings {

grpc::ChannelArguments arguments()
{
    grpc::ChannelArguments args;
    // A failed attempt is not retried; the connection loop reconnects instead.
    args.SetInt(GRPC_ARG_ENABLE_RETRIES, 0);
    // Each connection gets its own subchannel, so a fresh connection never
    // inherits the reconnect back-off of the one before it.
    args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    args.SetInt(GRPC_ARG_CLIENT_IDLE_TIMEOUT_MS, 30 * 60 * 1000);

    // Flow control: a fixed 8 MiB window. Without BDP probing gRPC would
    // resize the window it advertises.
    args.SetInt(GRPC_ARG_HTTP2_STREAM_LOOKAHEAD_BYTES, streamWindowBytes);
    args.SetInt(GRPC_ARG_HTTP2_BDP_PROBE, 0);
    args.SetInt(GRPC_ARG_HTTP2_MAX_FRAME_SIZE, maxFrameBytes);

    // Keep-alive: no pings of our own, but answer the peer's rules.
    args.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, INT_MAX);
    args.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 20000);
    args.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 0);
    args.SetInt(GRPC_ARG_HTTP2_MAX_PINGS_WITHOUT_DATA, 2);
    args.SetInt(GRPC_ARG_HTTP2_MIN_SENT_PING_INTERVAL_WITHOUT_DATA_MS, 5 * 60 * 1000);

    // Reconnect back-off; multiplier 1.6 and jitter 0.2 are fixed inside gRPC.
    args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 1000);
    args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 120000);
    args.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, 20000);

    args.SetMaxReceiveMessageSize(maxReceiveMessageBytes);
    return args;
}

} // namespace ChannelSettings
