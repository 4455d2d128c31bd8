#pragma once

#include "ConnectionTarget.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <chrono>

// One connection to the service, from opening the channel to its end:
//
//   1. open the channel and hand its client to the target;
//   2. open the update, log, tunnel and statistics streams one after another,
//      each waiting for its first message (the service's snapshot), at most
//      firstMessageLimit: a service that accepts a stream but never answers
//      must not hold the launcher for ever, as the loop then reconnects;
//   3. let the target check the component versions;
//   4. mark the target connected and apply messages until a stream ends;
//   5. cancel the rest, clear the client, close the channel, report the end.
//
// finished() carries the error that ended the connection, or nothing when the
// version check asked for the connection to be dropped.
class ServiceConnection : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultFirstMessageLimit { 5000 };

    ServiceConnection(ConnectionTarget &target, QString socketPath,
        std::chrono::milliseconds firstMessageLimit = defaultFirstMessageLimit, QObject *parent = nullptr);
    ~ServiceConnection() override;

    void start();

Q_SIGNALS:
    void finished(const std::optional<RpcError> &error);

private:
    enum class Phase { Idle, Opening, Checking, Up, Ended };
    enum StreamIndex { UpdateStream, LogStream, TunnelStream, StatsStream, StreamCount };

    void openStream(int index);
    void onFirstMessage(int index);
    void onStreamEnded(int index, const std::optional<RpcError> &error);
    void checkVersions();
    void goUp();
    void end(const std::optional<RpcError> &error, bool wasUp);

    template<class Message>
    std::shared_ptr<void> startStream(int index,
        VelmuxServiceAsyncClient::Stream<Message> (VelmuxServiceAsyncClient::*open)(const Empty &,
            VelmuxServiceAsyncClient::MessageHandler<Message>, VelmuxServiceAsyncClient::EndHandler) const,
        void (ConnectionTarget::*apply)(const Message &));

    ConnectionTarget &m_target;
    const QString m_socketPath;
    const Empty m_rpcEmpty;
    Phase m_phase = Phase::Idle;
    std::optional<VelmuxServiceAsyncClient> m_client;
    std::array<std::shared_ptr<void>, StreamCount> m_streams;
    std::array<bool, StreamCount> m_gotFirst {};
    // Runs while the stream being opened waits for its first message.
    QTimer m_firstMessageTimer;
    // A stream that ended after its first message but before the connection
    // was up; it ends the connection as soon as it is.
    std::optional<RpcError> m_earlyEnd;
};
