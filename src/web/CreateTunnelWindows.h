#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

class Alerts;
class LauncherModel;
class QQmlEngine;

// The "create-tunnel" window group: one window per value (the Tunnel JSON to
// edit, or the empty text to create), each hosting the provider's page with
// the two script handlers. Qt WebEngine is loaded with the first window
// (module Orvane.Web, a plugin of its own), never at start-up; closing a
// window destroys its web view, page and handlers.
//
// ViewState::openWindow("create-tunnel", value) reaches open(value); opening
// a value again raises its window. The page is
// https://<provider host>:<published port>/_launcher/create-tunnel: the host
// from the bundle information, the port from provider-site.json, read when
// the window opens and before each retry, since the service may have had to
// serve its site on another port than the usual one. The group's destructor
// deletes what is still open, before the engine goes. orvane_web (handlers,
// bridge, this group) links no Qt WebEngine; the view is the dynamic plugin
// orvane_webview, and main sets Qt::AA_ShareOpenGLContexts before the
// application object, as the engine requires.
//
// The engine reads its switches from the environment once, when the first
// window starts it (prepareWebEngine). On Linux it leaves its pages out of
// the accessibility tree unless QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY is set
// and its renderers run with --force-renderer-accessibility; that costs
// every page, so both are set only when assistive technology is already
// active (QAccessible::isActive()) as the first window opens, and a screen
// reader started later reaches the page after the launcher restarts.
// Chromium's renderer refuses to run as root with its sandbox; only then
// --no-sandbox is added to QTWEBENGINE_CHROMIUM_FLAGS, and one line says so.
class CreateTunnelWindows : public QObject {
    Q_OBJECT

public:
    // endpointFile: where the local service publishes its provider site's
    // port and certificate fingerprint, read each time a window opens.
    CreateTunnelWindows(LauncherModel &model, Alerts &alerts, QQmlEngine &engine, QString endpointFile,
        QObject *parent = nullptr);
    // Open windows go with the group, so none outlives the engine that made
    // it: a web view left behind crashes on its next navigation.
    ~CreateTunnelWindows() override;

    // Opens the window of this value, or raises the one already open. Null
    // when the window could not be loaded (a diagnostic line says why).
    QQuickWindow *open(const QString &value);
    QQuickWindow *window(const QString &value) const { return m_windows.value(value); }

    // Where the Orvane.Web module lies, beside the executable's install tree.
    static QString importPath();

private Q_SLOTS:
    // Reads where the service serves the page now into the window that asks.
    void refreshPageLocation();

private:
    LauncherModel &m_model;
    Alerts &m_alerts;
    QQmlEngine &m_engine;
    const QString m_endpointFile;
    QHash<QString, QPointer<QQuickWindow>> m_windows;
};
