#pragma once

struct ScriptMessage;
class ScriptReply;

// A reply-capable script handler: answers every message it receives exactly
// once, at once or later.
class ScriptMessageHandler {
public:
    virtual ~ScriptMessageHandler() = default;
    virtual void receive(const ScriptMessage &message, const ScriptReply &reply) = 0;
};
