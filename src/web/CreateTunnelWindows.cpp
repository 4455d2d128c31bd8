#include "CreateTunnelWindows.h"

#include "Alerts.h"
#include "CreateTunnelHandler.h"
#include "Diagnostic.h"
#include "LauncherModel.h"
#include "OrvaneLauncherHandler.h"
#include "ProviderSiteEndpoint.h"
#include "ScriptBridge.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QUrl>

#include <unistd.h>

namespace {

void addChromiumFlag(const QByteArray &flag)
{
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.split(' ').contains(flag))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + ' ' + flag).trimmed());
}

// What the web engine reads from the environment once, as the first window
// starts it.
void prepareWebEngine()
{
    static bool prepared = false;
    if (std::exchange(prepared, true))
        return;
    // On Linux the engine leaves its pages out of the accessibility tree,
    // and a screen reader finds an empty document, unless it is told to
    // include them and its renderers to build the tree. That costs every
    // page some time, so only when assistive technology is already active.
    if (QAccessible::isActive()) {
        if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
            qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
        addChromiumFlag("--force-renderer-accessibility");
    }
    // Chromium will not start its renderer as root with its sandbox on (a
    // fresh machine where everything runs as root); only then is the sandbox
    // given up.
    if (geteuid() == 0) {
        addChromiumFlag("--no-sandbox");
        diagnostic(QStringLiteral("Running as root: the create-tunnel page runs without Chromium's sandbox"));
    }
}

// The page where the local service serves it now: the provider's host on
// the port the service published (the usual port may have been taken) with
// the certificate it published. All empty when it publishes no site.
QVariantMap pageLocation(const QString &providerHost, const QString &endpointFile)
{
    const std::optional<ProviderSiteEndpoint> endpoint = ProviderSiteEndpoint::read(endpointFile);
    const QString host = QUrl(QStringLiteral("https://") + providerHost).host();
    QUrl url;
    QString authority;
    if (endpoint && !host.isEmpty()) {
        authority = host + QLatin1Char(':') + QString::number(endpoint->port);
        url = QUrl(QStringLiteral("https://") + authority + QStringLiteral("/_launcher/create-tunnel"));
    }
    return {
        { QStringLiteral("pageUrl"), url },
        { QStringLiteral("pinnedAuthority"), authority },
        { QStringLiteral("pinnedSha256"), endpoint ? endpoint->certificateSha256 : QString() },
    };
}

} // namespace

CreateTunnelWindows::CreateTunnelWindows(
    LauncherModel &model, Alerts &alerts, QQmlEngine &engine, QString endpointFile, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_alerts(alerts)
    , m_engine(engine)
    , m_endpointFile(std::move(endpointFile))
{
}

QString CreateTunnelWindows::importPath()
{
    return QDir::cleanPath(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/orvane-launcher/qml"));
}

CreateTunnelWindows::~CreateTunnelWindows()
{
    for (const QPointer<QQuickWindow> &window : std::as_const(m_windows))
        delete window.data();
}

void CreateTunnelWindows::refreshPageLocation()
{
    QObject *window = sender();
    const QVariantMap location = pageLocation(m_model.providerHost(), m_endpointFile);
    for (auto it = location.cbegin(); it != location.cend(); ++it)
        window->setProperty(it.key().toUtf8().constData(), it.value());
}

QQuickWindow *CreateTunnelWindows::open(const QString &value)
{
    if (QQuickWindow *window = m_windows.value(value)) {
        window->show();
        window->raise();
        window->requestActivate();
        return window;
    }
    prepareWebEngine();
    if (!m_engine.importPathList().contains(importPath()))
        m_engine.addImportPath(importPath());

    // The origin the handlers check is the engine's committed URL of the
    // page, read when each message arrives.
    auto webView = std::make_shared<QPointer<QObject>>();
    auto *bridge
        = new ScriptBridge([webView] { return *webView ? (*webView)->property("url").toUrl() : QUrl(); });
    QQmlComponent component(&m_engine);
    component.setData("import Orvane.Web\nCreateTunnelPopup {}\n", QUrl());
    if (component.isError()) {
        diagnostic(
            QStringLiteral("The create-tunnel window could not be loaded: ") + component.errorString());
        delete bridge;
        return nullptr;
    }
    QVariantMap properties = pageLocation(m_model.providerHost(), m_endpointFile);
    properties.insert(QStringLiteral("bridge"), QVariant::fromValue<QObject *>(bridge));
    properties.insert(QStringLiteral("editing"), !value.isEmpty());
    std::unique_ptr<QObject> root(component.createWithInitialProperties(properties));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        diagnostic(
            QStringLiteral("The create-tunnel window could not be loaded: ") + component.errorString());
        delete bridge;
        return nullptr;
    }
    // The window deletes itself once hidden (below), and the group's
    // destructor deletes what is still open.
    static_cast<void>(root.release());
    bridge->setParent(window);
    *webView = window->findChild<QObject *>(QStringLiteral("webView"));
    // The popup asks before each retry; its signal is declared in QML.
    connect(window, SIGNAL(refreshRequested()), this, SLOT(refreshPageLocation()));

    const auto close = [window = QPointer(window)] {
        if (window)
            window->close();
    };
    std::shared_ptr<Alerts> alerts = m_alerts.over(window);
    auto *launcherHandler = new OrvaneLauncherHandler(m_model, window);
    auto *createHandler = new CreateTunnelHandler(
        m_model, alerts, value.isEmpty() ? std::nullopt : std::optional(value), close, window);
    bridge->addHandler(OrvaneLauncherHandler::name, launcherHandler);
    bridge->addHandler(CreateTunnelHandler::name, createHandler);

    connect(window, &QWindow::visibleChanged, window, [window](bool visible) {
        if (!visible)
            window->deleteLater();
    });
    m_windows.insert(value, window);
    // In the middle of the screen, as a desktop places a new dialog, rather
    // than in whatever corner the window manager finds free.
    const QRect screen = window->screen()->availableGeometry();
    window->setPosition(screen.center() - QPoint(window->width() / 2, window->height() / 2));
    window->show();
    return window;
}
