/*
 * Passes each configuration change through two checks. update() judges the values alone, then the
 * queue hands the request and its password hash to apply(), which judges them together, replaces
 * the shared state and runs the effects. A request refused by either check leaves the state as it
 * was.
 */
#include "ServiceConfiguration.h"

#include <algorithm>

namespace {

bool isKnownLogLevel(const std::string &level)
{
    static const std::string levels[] = { "trace", "debug", "info", "warn", "error" };
    return std::find(std::begin(levels), std::end(levels), level) != std::end(levels);
}

} // namespace

ServiceConfiguration::ServiceConfiguration(
    ServiceState &state, ConfigUpdateQueue::Hasher hasher, Effects effects)
    : m_state(state)
    , m_effects(std::move(effects))
    , m_queue(
          std::move(hasher), [this] { return m_state.password; },
          [this](const ServiceConfig &update, const PasswordHash &password,
              const UnaryResponder<Empty> &responder) { apply(update, password, responder); })
{
}

ServiceConfig ServiceConfiguration::reported() const
{
    ServiceConfig config = m_state.config;
    // Clients learn whether a password is set, not what it is: the marker stands in for it, and an
    // empty key means none.
    config.set_remote_management_key(m_state.password.isSet() ? ConfigUpdateQueue::passwordMarker : "");
    return config;
}

void ServiceConfiguration::update(const ServiceConfig &request, const UnaryResponder<Empty> &responder)
{
    // Whether the values make sense does not depend on earlier updates, so a
    // bad one is refused at once and never waits in the queue.
    const Result<void> checked = check(request);
    if (!checked) {
        responder.refuse(checked.error());
        return;
    }
    m_queue.push(request, responder);
}

Result<void> ServiceConfiguration::check(const ServiceConfig &config)
{
    // -1 is the lowest value let through: -1 and 0 pass, -2 is refused.
    if (config.update_interval() < -1)
        return Failure { QStringLiteral("自动检查更新的间隔无效") };
    if (!isKnownLogLevel(config.frpc_log_level()))
        return Failure {
            QStringLiteral("frpc 日志等级无效: %1").arg(QString::fromStdString(config.frpc_log_level()))
        };
    if (config.frpc_traffic_opt() < 0 || config.frpc_traffic_opt() > 10)
        return Failure { QStringLiteral("流量优化策略无效") };
    return {};
}

void ServiceConfiguration::apply(
    const ServiceConfig &update, const PasswordHash &password, const UnaryResponder<Empty> &responder)
{
    // This cannot move to check(): an update still in the queue may set the password that this one
    // relies on.
    if (update.remote_management() && !password.isSet()) {
        responder.refuse(QStringLiteral("请先设置远程管理密码"));
        return;
    }
    // Hashes are compared, not passwords. create() draws a new salt, so the same password hashed
    // again counts as changed.
    const bool passwordChanged = password.hash() != m_state.password.hash();
    m_state.config = update;
    // The key from the request must not stay in the kept configuration, so it is cleared before
    // use() and save() run; only the hash is kept.
    m_state.config.clear_remote_management_key();
    m_state.password = password;
    m_effects.use(m_state.config);
    m_effects.save();
    m_effects.log(passwordChanged
            ? QStringLiteral("Configuration updated; remote-management password changed")
            : QStringLiteral("Configuration updated"));
    m_effects.announce(reported());
    // Answered last, after the new state is in place and the effects have been called.
    responder.reply();
}
