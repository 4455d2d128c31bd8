#pragma once

#include "StreamOutbox.h"

#include <memory>

// The gRPC reactor of one server stream: forwards gRPC's events to the
// stream's outbox and deletes itself when gRPC is done with the call.
template<class Message> class StreamWriter final : public grpc::ServerWriteReactor<Message> {
public:
    StreamWriter()
        : m_outbox(std::make_shared<StreamOutbox<Message>>(this))
    {
    }

    std::shared_ptr<StreamOutbox<Message>> outbox() const { return m_outbox; }

    void OnWriteDone(bool ok) override { m_outbox->writeDone(ok); }
    void OnCancel() override { m_outbox->cancelled(); }
    void OnDone() override { delete this; }

private:
    std::shared_ptr<StreamOutbox<Message>> m_outbox;
};
