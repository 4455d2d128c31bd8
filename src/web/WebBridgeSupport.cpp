/*
 * Builds the two scripts injected into the page and decides on the certificate exception. Each
 * script wraps bundled JavaScript in a function of its own, keeping its variables out of the
 * global scope. The channel script runs in a separate world on the main frame only; the shim runs
 * in the page's world on sub-frames as well.
 */
#include "WebBridgeSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSslCertificate>

namespace {

// The scripts cannot work without their resources, so a missing one ends the process instead of
// returning an empty text.
QString resourceText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Missing resource %s", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

} // namespace

// The library precedes the relay inside the same function, so the relay sees what it declares. The
// newline before the closing brace keeps a trailing line comment in the resource from swallowing
// it.
QWebEngineScript WebBridgeSupport::channelScript()
{
    // JSON is taken now, before any page script could replace it; "module"
    // is hidden so the library does not export itself.
    const QString source
        = QStringLiteral("(function () {\n"
                         "var JSON = Object.freeze({ parse: window.JSON.parse.bind(window.JSON),"
                         " stringify: window.JSON.stringify.bind(window.JSON) });\n"
                         "var module = undefined;\n")
        + resourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + QLatin1Char('\n')
        + resourceText(QStringLiteral(":/qt/qml/Orvane/Web/bridge-channel.js")) + QStringLiteral("\n})();\n");
    QWebEngineScript script;
    script.setName(QStringLiteral("orvane-script-channel"));
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(channelWorldId());
    script.setRunsOnSubFrames(false);
    return script;
}

QWebEngineScript WebBridgeSupport::shimScript()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("orvane-script-shim"));
    script.setSourceCode(QStringLiteral("(function () {\n")
        + resourceText(QStringLiteral(":/qt/qml/Orvane/Web/bridge-shim.js")) + QStringLiteral("\n})();\n"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    return script;
}

// An empty fingerprint or chain refuses the exception.
bool WebBridgeSupport::isPinned(
    const QWebEngineCertificateError &error, const QString &authority, const QString &sha256)
{
    const QUrl url = error.url();
    QString errorAuthority = url.host().toLower();
    // port() is -1 when the URL names no port; the host is then compared alone, so the authority
    // must leave the port out too.
    if (url.port() != -1)
        errorAuthority += QLatin1Char(':') + QString::number(url.port());
    const QList<QSslCertificate> chain = error.certificateChain();
    if (sha256.isEmpty() || chain.isEmpty() || url.scheme() != QLatin1String("https")
        || errorAuthority != authority.toLower())
        return false;
    // The first certificate in the chain is the server's own. toHex() gives lower-case digits
    // without separators, so the published fingerprint may differ in case but must not contain
    // colons.
    return chain.first().digest(QCryptographicHash::Sha256).toHex() == sha256.toLower().toLatin1();
}
