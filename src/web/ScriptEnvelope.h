#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct ScriptMessage;
class ScriptReply;

// The checks every script handler makes before it looks at a method, in
// their fixed order: its own name, the page's origin, the body.
// The errors, in that order: "Invalid handler", "Invalid origin" (https and
// a host under "." + the provider domain of bundle-info.json, case
// ignored), "Invalid data" (the body must be an array of texts with a method
// first), then the handler's own "Method not found". The URL checked is the
// one the engine committed for the main frame, never one the page states.
namespace ScriptEnvelope {

// True for the main frame of a page on the provider's site, the bare domain
// not included (ProviderSite::contains).
bool isProviderOrigin(const ScriptMessage &message, const QString &providerDomain);

// The body's texts (method first) when every check passes; otherwise the
// reply has been given the error and there is nothing.
std::optional<QStringList> open(const ScriptMessage &message, const QString &handlerName,
    const QString &providerDomain, const ScriptReply &reply);

} // namespace ScriptEnvelope
