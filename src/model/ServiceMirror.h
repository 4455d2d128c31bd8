#pragma once

#include "BundledComponentCheckState.h"
#include "NodeDirectory.h"
#include "velmux.pb.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// What the launcher knows of the service: the connection flags and the last
// user, configuration, update state, notifications and nodes the service
// sent. The connection writes it; views read it.
class ServiceMirror : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the launcher model.")
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(bool connectionError READ connectionError NOTIFY connectionErrorChanged)
    Q_PROPERTY(NodeDirectory *nodes READ nodesForViews CONSTANT)
    Q_PROPERTY(int userStatus READ userStatus NOTIFY userChanged)
    Q_PROPERTY(int userId READ userId NOTIFY userChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY userChanged)
    Q_PROPERTY(QString userGroupName READ userGroupName NOTIFY userChanged)
    Q_PROPERTY(QString userSpeed READ userSpeed NOTIFY userChanged)
    Q_PROPERTY(QString userAvatar READ userAvatar NOTIFY userChanged)
    Q_PROPERTY(int updateStatus READ updateStatus NOTIFY updateChanged)
    Q_PROPERTY(QString updateUrl READ updateUrl NOTIFY updateChanged)
    Q_PROPERTY(double downloadCompleted READ downloadCompleted NOTIFY updateChanged)
    Q_PROPERTY(double downloadTotal READ downloadTotal NOTIFY updateChanged)
    Q_PROPERTY(QString serviceVersion READ serviceVersion NOTIFY updateChanged)
    Q_PROPERTY(QString frpcVersion READ frpcVersion NOTIFY updateChanged)

public:
    using QObject::QObject;

    bool connected() const { return m_connected; }
    void setConnected(bool connected);
    // Not an error as such: false during the grace period after start while
    // no connection has come up yet, true from the first connection or the
    // end of that period on. Views show a missing connection as the service
    // still starting while it is false, and as a fault once it is true.
    bool connectionError() const { return m_connectionError; }
    void setConnectionError(bool error);

    BundledComponentCheckState bundledComponentCheckState() const { return m_bundledComponentCheckState; }
    void setBundledComponentCheckState(BundledComponentCheckState state);

    // Messages have no equality: every one that arrives is announced.
    const User &user() const { return m_user; }
    void setUser(const User &user);
    const NotificationList &notifications() const { return m_notifications; }
    void setNotifications(const NotificationList &notifications);
    const ServiceConfig &config() const { return m_config; }
    void setConfig(const ServiceConfig &config);
    const SoftwareUpdate &update() const { return m_update; }
    void setUpdate(const SoftwareUpdate &update);

    NodeDirectory &nodes() { return m_nodes; }
    const NodeDirectory &nodes() const { return m_nodes; }

    // Back to the state before any connection: user, configuration, update,
    // notifications and nodes.
    void reset();

    int userStatus() const { return m_user.status(); }
    int userId() const { return m_user.id(); }
    QString userName() const { return QString::fromStdString(m_user.name()); }
    // Empty for a user without a group.
    QString userGroupName() const { return QString::fromStdString(m_user.group().name()); }
    QString userSpeed() const { return QString::fromStdString(m_user.speed()); }
    // The picture's address as the service gave it; the view decides what
    // it fetches.
    QString userAvatar() const { return QString::fromStdString(m_user.avatar()); }
    int updateStatus() const { return m_update.status(); }
    QString updateUrl() const { return QString::fromStdString(m_update.update_url()); }
    double downloadCompleted() const { return m_update.download_completed(); }
    double downloadTotal() const { return m_update.download_total(); }
    QString serviceVersion() const { return QString::fromStdString(m_update.service_version()); }
    QString frpcVersion() const { return QString::fromStdString(m_update.frpc_version()); }

Q_SIGNALS:
    void connectedChanged();
    void connectionErrorChanged();
    void userChanged();
    void notificationsChanged();
    void configChanged();
    void updateChanged();

private:
    NodeDirectory *nodesForViews() { return &m_nodes; }

    bool m_connected = false;
    bool m_connectionError = false;
    BundledComponentCheckState m_bundledComponentCheckState = BundledComponentCheckState::Initial;
    User m_user;
    NotificationList m_notifications;
    ServiceConfig m_config;
    SoftwareUpdate m_update;
    NodeDirectory m_nodes;
};
