/*
 * Both kinds of answer end in one deliver step, which fires the shared callback at most once.
 */
#include "ScriptReply.h"

ScriptReply::ScriptReply(Deliver deliver)
    : m_deliver(std::make_shared<Deliver>(std::move(deliver)))
{
}

void ScriptReply::resolve(const QVariant &value) const
{
    deliver(true, value);
}

void ScriptReply::reject(const QString &error) const
{
    deliver(false, error);
}

void ScriptReply::deliver(bool ok, const QVariant &value) const
{
    if (!*m_deliver)
        return;
    // Emptied before the call, so an answer given from inside the callback is already ignored.
    const Deliver once = std::exchange(*m_deliver, nullptr);
    once(ok, value);
}
