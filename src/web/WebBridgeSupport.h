#pragma once

#include <QObject>
#include <QString>
#include <QWebEngineCertificateError>
#include <QWebEngineScript>
#include <QtQml/qqmlregistration.h>

// What the create-tunnel window's web view needs from C++: the bridge's shim
// and the one certificate exception it may make.
class WebBridgeSupport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int channelWorld READ channelWorldId CONSTANT)

public:
    using QObject::QObject;

    // The world the web channel lives in: the launcher's own, out of the
    // page's reach.
    static int channelWorldId() { return QWebEngineScript::ApplicationWorld; }

    // The relay between channel and page, with qwebchannel.js, in the
    // channel's world; insert it before the shim.
    Q_INVOKABLE static QWebEngineScript channelScript();
    // The page's shim, in the page's world and in every frame (sub-frames
    // must be answered too). Both run at document creation.
    Q_INVOKABLE static QWebEngineScript shimScript();

    // True only when the error is for the provider's own host and port
    // (authority, e.g. "www.example.localhost:38443") and the certificate
    // the server presented has the SHA-256 fingerprint (hex) the local
    // service published. Any other certificate error stays an error.
    Q_INVOKABLE static bool isPinned(
        const QWebEngineCertificateError &error, const QString &authority, const QString &sha256);
};
