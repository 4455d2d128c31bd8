#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

// The answer to one script message: a value (a text, a boolean, or nothing)
// or an error text. Copies share one answer and only the first one given is
// delivered, so a page's promise settles exactly once whatever path answers.
class ScriptReply {
public:
    // ok with the value (null for nothing), or not ok with the error text.
    using Deliver = std::function<void(bool ok, const QVariant &value)>;

    explicit ScriptReply(Deliver deliver);

    // An invalid value is the empty reply.
    void resolve(const QVariant &value = QVariant()) const;
    void reject(const QString &error) const;
    bool answered() const { return !*m_deliver; }

private:
    void deliver(bool ok, const QVariant &value) const;

    std::shared_ptr<Deliver> m_deliver;
};
