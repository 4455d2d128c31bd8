#pragma once

#include "velmux.pb.h"

#include <QCollatorSortKey>
#include <QFuture>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

class TunnelStore;

// One tunnel of the service, with every text the tunnel views show. The
// service's record (proto) and traffic counters (stats) are replaced whole by
// the connection; the texts are derived from them and from the service's
// nodes on each read.
class TunnelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Tunnels come from the service.")
    Q_PROPERTY(int id READ id NOTIFY protoChanged)
    Q_PROPERTY(QString name READ name NOTIFY protoChanged)
    Q_PROPERTY(int state READ state NOTIFY protoChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY protoChanged)
    Q_PROPERTY(QString note READ note NOTIFY protoChanged)
    Q_PROPERTY(bool hasNote READ hasNote NOTIFY protoChanged)
    Q_PROPERTY(QString idWithNote READ idWithNote NOTIFY protoChanged)
    Q_PROPERTY(QString displayType READ displayType NOTIFY protoChanged)
    Q_PROPERTY(QString connectionSummary READ connectionSummary NOTIFY protoChanged)
    Q_PROPERTY(QString nodeName READ nodeName NOTIFY placeChanged)
    Q_PROPERTY(QString connectionAddress READ connectionAddress NOTIFY placeChanged)
    Q_PROPERTY(QString totalUpload READ totalUpload NOTIFY statsChanged)
    Q_PROPERTY(QString totalDownload READ totalDownload NOTIFY statsChanged)
    Q_PROPERTY(int connections READ connections NOTIFY statsChanged)
    // "本地服务 ip:port 未响应" while the local target did not answer the
    // last try (see LocalTargetProbe), else empty.
    Q_PROPERTY(QString localTargetWarning READ localTargetWarning NOTIFY localTargetChanged)

public:
    TunnelModel(Tunnel proto, const TunnelStore &store, QObject *parent = nullptr);

    const Tunnel &proto() const { return m_proto; }
    void setProto(Tunnel proto);
    const StatsEntry &stats() const { return m_stats; }
    void setStats(StatsEntry stats);

    int id() const { return m_proto.id(); }
    QString name() const;
    int state() const { return m_proto.state(); }
    bool isEnabled() const { return m_proto.enabled(); }
    // Asks the service to switch the tunnel; the switch follows when the
    // service reports the tunnel back. The outcome is dropped.
    void setIsEnabled(bool enabled);
    QString note() const { return QString::fromStdString(m_proto.note()); }
    bool hasNote() const;
    QString idWithNote() const;
    QString displayType() const;
    QString nodeName() const;
    QString connectionSummary() const;
    QString connectionAddress() const;
    QString totalUpload() const;
    QString totalDownload() const;
    int connections() const { return m_stats.connections(); }
    bool localTargetUnreachable() const { return m_localTargetUnreachable; }
    void setLocalTargetUnreachable(bool unreachable);
    QString localTargetWarning() const;

    // Asks the service to switch the tunnel (see TunnelCommands::switchTunnel).
    QFuture<void> setEnabled(bool enabled);

    // Lower-cased texts for the search and collation keys for sorting,
    // made once per proto: the list is filtered and sorted on every change.
    struct SearchKeys {
        QString name;
        QString note;
        QString remote;
        QString localIp;
        QString type;
        QString localPort;
        QCollatorSortKey nameKey;
        QCollatorSortKey displayTypeKey;
    };
    const SearchKeys &searchKeys() const;

Q_SIGNALS:
    void protoChanged();
    // nodeName and connectionAddress: the proto or the nodes changed.
    void placeChanged();
    void statsChanged();
    void localTargetChanged();

private:
    const TunnelStore &m_store;
    Tunnel m_proto;
    StatsEntry m_stats;
    bool m_localTargetUnreachable = false;
    mutable std::optional<SearchKeys> m_searchKeys;
};
