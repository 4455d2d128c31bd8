#pragma once

#include <QMetaEnum>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Options of the tunnel list. Each stores as its raw value: the case name
// with a lower-case first letter ("all", "tcpUdp", "name").
namespace TunnelListOptions {
Q_NAMESPACE
QML_ELEMENT

enum class TunnelStateFilter { All, Enabled, Disabled };
Q_ENUM_NS(TunnelStateFilter)

enum class TunnelTypeFilter { All, TcpUdp, Http, Other };
Q_ENUM_NS(TunnelTypeFilter)

enum class TunnelSortField { Name, Id, Node, Type };
Q_ENUM_NS(TunnelSortField)

template<class Option> QString rawValue(Option option)
{
    QString key = QString::fromLatin1(QMetaEnum::fromType<Option>().valueToKey(static_cast<int>(option)));
    if (!key.isEmpty())
        key[0] = key[0].toLower();
    return key;
}

// Exact raw values only: "Name" or "NAME" are not options.
template<class Option> std::optional<Option> fromRawValue(const QString &raw)
{
    if (raw.isEmpty() || !raw[0].isLower())
        return std::nullopt;
    QString key = raw;
    key[0] = key[0].toUpper();
    bool ok = false;
    const int value = QMetaEnum::fromType<Option>().keyToValue(key.toLatin1().constData(), &ok);
    if (!ok)
        return std::nullopt;
    return static_cast<Option>(value);
}

} // namespace TunnelListOptions

using TunnelListOptions::TunnelSortField;
using TunnelListOptions::TunnelStateFilter;
using TunnelListOptions::TunnelTypeFilter;
