#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Takes secrets out of text meant for other eyes (a support bundle): values
// known to be secret wherever they appear, and whatever looks like one:
// the value of a token, key, secret or password parameter (key=v, key: v,
// "key": "v", --key v), an Authorization header, a bearer token, the
// password in an address's user part, every address's query, and long runs
// of letters mixed with digits as access keys are made. It errs on the side
// of hiding: a hidden harmless word costs less than a shown key.
class SecretRedactor {
public:
    static inline const QString mask = QStringLiteral("[已隐藏]");

    // Empty values are ignored; every other one is hidden wherever it
    // occurs, however short.
    explicit SecretRedactor(QStringList knownSecrets = {});

    QString redact(QString text) const;

private:
    QStringList m_knownSecrets;
    struct Rule {
        QRegularExpression pattern;
        QString replacement;
    };
    QList<Rule> m_rules;
};
