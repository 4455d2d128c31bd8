/*
 * Turns the service's state into the JSON of the state file and back. Protobuf messages are stored
 * as nested JSON objects by way of ProtoJson. Reading starts from the fresh state and checks part
 * by part; the first bad part sets the error and gives no state at all, so a caller never gets
 * half of one.
 */
#include "ServiceState.h"

#include "ProtoJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Written by toJson() and required by fromJson(); raising it makes existing files unreadable
// unless the reader learns to accept them.
constexpr int formatVersion = 1;

// The message's JSON text is parsed again so that it nests in the file as an object, not as a
// quoted string.
QJsonObject messageToObject(const google::protobuf::Message &message)
{
    return QJsonDocument::fromJson(ProtoJson::toJson(message).toUtf8()).object();
}

// Writes error in either case: ProtoJson::fromJson returns an empty text on success, and that is
// what the result is taken from.
bool objectToMessage(const QJsonValue &value, google::protobuf::Message *message, QString *error)
{
    if (!value.isObject()) {
        *error = QStringLiteral("expected an object");
        return false;
    }
    const QString text = QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    *error = ProtoJson::fromJson(text, message);
    return error->isEmpty();
}

} // namespace

ServiceConfig ServiceState::defaultConfig()
{
    ServiceConfig config;
    config.set_update_interval(86400);
    config.set_frpc_log_level("info");
    return config;
}

ServiceState ServiceState::fresh()
{
    ServiceState state;
    state.config = defaultConfig();
    return state;
}

QByteArray ServiceState::toJson() const
{
    QJsonObject root;
    root[QLatin1String("version")] = formatVersion;
    // Left out when nobody is signed in; the reader takes a missing key as no account.
    if (account)
        root[QLatin1String("account")] = *account;
    QJsonObject accounts;
    for (const auto &[id, list] : tunnels) {
        QJsonArray array;
        for (const Tunnel &tunnel : list)
            array.append(messageToObject(tunnel));
        // JSON keys are strings, so account 12 is stored under "12" and turned back into a number
        // on reading.
        accounts[QString::number(id)] = array;
    }
    root[QLatin1String("tunnels")] = accounts;
    root[QLatin1String("nextTunnelId")] = nextTunnelId;
    root[QLatin1String("config")] = messageToObject(config);
    if (password.isSet()) {
        root[QLatin1String("password")] = QJsonObject {
            { QLatin1String("salt"), QString::fromLatin1(password.salt().toBase64()) },
            { QLatin1String("hash"), QString::fromLatin1(password.hash().toBase64()) },
            { QLatin1String("iterations"), password.iterations() },
        };
    }
    return QJsonDocument(root).toJson();
}

std::optional<ServiceState> ServiceState::fromJson(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (!document.isObject()) {
        *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                              : QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    // A missing version reads as 0 and is refused like any other mismatch.
    if (root.value(QLatin1String("version")).toInt() != formatVersion) {
        *error = QStringLiteral("unknown format version");
        return std::nullopt;
    }

    ServiceState state = fresh();
    const QJsonValue account = root.value(QLatin1String("account"));
    if (!account.isUndefined()) {
        if (!account.isDouble()) {
            *error = QStringLiteral("bad account");
            return std::nullopt;
        }
        state.account = account.toInt();
    }

    // A missing key gives an empty object, and so no tunnels.
    const QJsonObject accounts = root.value(QLatin1String("tunnels")).toObject();
    for (auto it = accounts.begin(); it != accounts.end(); ++it) {
        bool ok = false;
        const int id = it.key().toInt(&ok);
        if (!ok || !it.value().isArray()) {
            *error = QStringLiteral("bad tunnel list for account %1").arg(it.key());
            return std::nullopt;
        }
        // Creates the entry even for an empty array, so an account without tunnels keeps its empty
        // list.
        std::vector<Tunnel> &list = state.tunnels[id];
        for (const QJsonValue &value : it.value().toArray()) {
            Tunnel tunnel;
            QString why;
            if (!objectToMessage(value, &tunnel, &why)) {
                *error = QStringLiteral("bad tunnel: %1").arg(why);
                return std::nullopt;
            }
            list.push_back(tunnel);
        }
    }

    // The stored number is only a lower bound, so that a new tunnel cannot take an id in use: with
    // 3 stored and a tunnel 7 in any account, the next id is 8. A missing number counts as 1.
    state.nextTunnelId = root.value(QLatin1String("nextTunnelId")).toInt(1);
    for (const auto &[id, list] : state.tunnels) {
        for (const Tunnel &tunnel : list)
            state.nextTunnelId = std::max(state.nextTunnelId, tunnel.id() + 1);
    }

    QString why;
    // Unlike the tunnels, the configuration is required: a missing key is not an object and fails
    // here.
    if (!objectToMessage(root.value(QLatin1String("config")), &state.config, &why)) {
        *error = QStringLiteral("bad configuration: %1").arg(why);
        return std::nullopt;
    }

    const QJsonValue password = root.value(QLatin1String("password"));
    if (password.isObject()) {
        const QJsonObject stored = password.toObject();
        state.password = PasswordHash::fromStored(
            QByteArray::fromBase64(stored.value(QLatin1String("salt")).toString().toLatin1()),
            QByteArray::fromBase64(stored.value(QLatin1String("hash")).toString().toLatin1()),
            stored.value(QLatin1String("iterations")).toInt());
        // toJson() writes a record only for a set password, so one that does not give a set
        // password is an error. Without a record the password stays unset.
        if (!state.password.isSet()) {
            *error = QStringLiteral("bad password record");
            return std::nullopt;
        }
    }
    return state;
}
