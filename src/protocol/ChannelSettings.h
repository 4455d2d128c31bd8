#pragma once

#include <grpcpp/support/channel_arguments.h>

#include <chrono>

// The settings of every channel to the service. Each value either shows on the
// wire (window and frame sizes, keep-alive, idle timeout, message limit) or
// keeps calls from waiting on an absent service:
//
//   target               container + "/Library/Caches/l.sock" as a "unix:"
//                        target (ServiceSocket); a path longer than 107 bytes
//                        is an error, never truncated
//   transport security   none: insecure channel credentials
//   threads              gRPC's own pollers and callback executor; the C++
//                        client cannot configure them
//   connections          one HTTP/2 connection per channel: gRPC opens one
//                        subchannel for a Unix target and calls multiplex on
//                        it (so there is nothing to set for connections per
//                        event loop, waiting calls or load thresholds)
//   wait for a stream    at most readyWait (1 s) for READY, then the call
//                        fails with UNAVAILABLE (ChannelReadiness)
//   HTTP/2 window        8 MiB, fixed (BDP probing off)
//   HTTP/2 frame size    16384
//   idle timeout         30 min
//   keep-alive           no pings of our own; timeout 20 s; none without
//                        calls; at most 2 without data; 5 min apart
//   back-off             1 s initial, 120 s max, 20 s minimum connect
//                        timeout; multiplier 1.6 and jitter 0.2 are gRPC's
//   retries              none: the connect loop reconnects instead
//   largest message      4 MiB
//   subchannel pool      per channel, so a new connection never inherits the
//                        previous one's back-off
namespace ChannelSettings {

inline constexpr int maxReceiveMessageBytes = 4 * 1024 * 1024;
inline constexpr int streamWindowBytes = 8 * 1024 * 1024;
inline constexpr int maxFrameBytes = 16384;
inline constexpr std::chrono::milliseconds readyWait { 1000 };

grpc::ChannelArguments arguments();

} // namespace ChannelSettings
