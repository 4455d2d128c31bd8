#pragma once

#include <grpcpp/support/channel_arguments.h>

#include <chrono>

// The settings of every channel to the service. Each value either shows on the
// wire (window and frame sizes, keep-alive, idle timeout, message limit) or
// keeps calls from waiting on an absent service; see docs/ARCHITECTURE.md for
// the full table and which values are gRPC's own defaults.
namespace ChannelSettings {

inline constexpr int maxReceiveMessageBytes = 4 * 1024 * 1024;
inline constexpr int streamWindowBytes = 8 * 1024 * 1024;
inline constexpr int maxFrameBytes = 16384;
inline constexpr std::chrono::milliseconds readyWait { 1000 };

grpc::ChannelArguments arguments();

} // namespace ChannelSettings
