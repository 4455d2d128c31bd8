#pragma once

#include <QFuture>
#include <QObject>

class Alerts;
struct BundleInfo;
class DaemonHost;
class ServiceMirror;

// Makes sure the service and frpc we talk to are the versions shipped with
// this launcher. On the first mismatch it asks the service to shut down, so
// the service host starts ours; if the next connection still reports other
// versions, the user is told once. Later connections are not checked.
class ComponentVersionCheck : public QObject {
    Q_OBJECT

public:
    // bundle: null when the launcher's bundle information could not be read.
    ComponentVersionCheck(ServiceMirror &mirror, DaemonHost &daemon, Alerts &alerts, const BundleInfo *bundle,
        QObject *parent = nullptr);

    // Resolves to true when the service was asked to restart and the current
    // connection has to be dropped.
    QFuture<bool> run();

private:
    ServiceMirror &m_mirror;
    DaemonHost &m_daemon;
    Alerts &m_alerts;
    const BundleInfo *m_bundle;
};
