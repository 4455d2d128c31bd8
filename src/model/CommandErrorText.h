#pragma once

#include "RpcError.h"

// What the command runner's alert says about a failed call.
struct CommandErrorText {
    // The alert's main text: the service's own words for its failures
    // (status 2), otherwise a short description of the status in Chinese.
    QString title;
    // The detail under it: the peer's message, if any, and the status name,
    // which is what a user quotes when asking for help. Empty when the
    // service worded the failure itself.
    QString detail;

    static CommandErrorText of(const RpcError &error);
};

// The failure of a command started while no connection to the service is up:
// nothing was sent.
RpcError notConnectedError();
