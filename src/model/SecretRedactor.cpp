#include "SecretRedactor.h"

#include <algorithm>

namespace {

// The names a secret parameter goes by, inside a longer name too
// (access_key, auth_token, remote_management_key, privilege_key).
const QString secretName = QStringLiteral(R"([\w.-]*(?:token|key|secret|password|passwd|pwd)[\w.-]*)");

} // namespace

SecretRedactor::SecretRedactor(QStringList knownSecrets)
    : m_knownSecrets(std::move(knownSecrets))
{
    m_knownSecrets.removeAll(QString());
    // Longer first: a secret that contains another is hidden whole.
    std::sort(m_knownSecrets.begin(), m_knownSecrets.end(),
        [](const QString &a, const QString &b) { return a.size() > b.size(); });

    const auto rule = [this](const QString &pattern, const QString &replacement) {
        m_rules.append(
            { QRegularExpression(pattern,
                  QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption),
                replacement });
    };
    const QString hidden = mask;
    // scheme://user:password@host
    rule(QStringLiteral(R"((\b[a-z][a-z0-9+.-]*://[^/\s:@]*:)[^@\s/]+@)"),
        QStringLiteral("\\1") + hidden + QLatin1Char('@'));
    // Every address's query: signed picture addresses and the like.
    rule(QStringLiteral(R"((\b[a-z][a-z0-9+.-]*://[^\s?#]*)\?[^\s#"'<>]*)"), QStringLiteral("\\1?") + hidden);
    // The whole value of an Authorization header, to the end of the line.
    rule(QStringLiteral(R"((\bauthorization\s*[:=]\s*)[^\r\n]+)"), QStringLiteral("\\1") + hidden);
    rule(QStringLiteral(R"((\bbearer\s+)[A-Za-z0-9._~+/=-]+)"), QStringLiteral("\\1") + hidden);
    // --token VALUE
    rule(QStringLiteral(R"((\s--?%1\s+)[^\s-]\S*)").arg(secretName), QStringLiteral("\\1") + hidden);
    // token=VALUE, token: VALUE, "token": "VALUE", token = 'VALUE'
    rule(QStringLiteral(R"((\b%1["']?\s*[=:]\s*)("[^"\r\n]*"|'[^'\r\n]*'|[^\s&,;"'\]})]+))").arg(secretName),
        QStringLiteral("\\1") + hidden);
    // A bare access key: a long run of letters and digits, both present.
    rule(
        QStringLiteral(R"(\b(?=[A-Za-z0-9_-]*[0-9])(?=[A-Za-z0-9_-]*[A-Za-z])[A-Za-z0-9_-]{24,}\b)"), hidden);
}

QString SecretRedactor::redact(QString text) const
{
    for (const QString &secret : m_knownSecrets)
        text.replace(secret, mask);
    for (const Rule &rule : m_rules)
        text.replace(rule.pattern, rule.replacement);
    return text;
}
