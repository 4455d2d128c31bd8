#include "LauncherForViews.h"

#include "DaemonHost.h"

#include <QQmlComponent>
#include <QTest>

namespace {

// The service host finds this one running, so it starts nothing.
constexpr qint64 listedServicePid = 4242;

} // namespace

LauncherForViews::LauncherForViews()
{
    m_platform.processes.running.insert(DaemonHost::serviceExecutable, listedServicePid);
    m_model = std::make_unique<LauncherModel>(m_platform.platform());
    QObject::connect(&m_model->commands(), &ServiceCommands::terminationRequested, m_model.get(),
        [this] { ++m_confirmations; });
}

void LauncherForViews::set(const QString &name, const QVariant &value)
{
    ServiceMirror &service = m_model->service();
    SoftwareUpdate update = service.update();
    if (name == u"connected") {
        service.setConnected(value.toBool());
    } else if (name == u"connectionError") {
        service.setConnectionError(value.toBool());
    } else if (name == u"userStatus") {
        User user = service.user();
        user.set_status(User::Status(value.toInt()));
        service.setUser(user);
    } else if (name == u"updateStatus") {
        update.set_status(SoftwareUpdate::Status(value.toInt()));
        service.setUpdate(update);
    } else if (name == u"updateUrl") {
        update.set_update_url(value.toString().toStdString());
        service.setUpdate(update);
    } else if (name == u"downloadCompleted") {
        update.set_download_completed(value.toDouble());
        service.setUpdate(update);
    } else if (name == u"downloadTotal") {
        update.set_download_total(value.toDouble());
        service.setUpdate(update);
    } else if (name == u"serviceVersion") {
        update.set_service_version(value.toString().toStdString());
        service.setUpdate(update);
    } else if (name == u"frpcVersion") {
        update.set_frpc_version(value.toString().toStdString());
        service.setUpdate(update);
    } else if (name == u"noticeMessage") {
        m_model->view().showNotice(value.toString());
    } else if (name == u"popupContent") {
        m_model->view().setPopupContent(value.value<QQmlComponent *>());
    } else {
        QFAIL(qPrintable(QStringLiteral("No such view state: ") + name));
    }
}

QStringList LauncherForViews::openedUrls() const
{
    QStringList urls;
    for (const QUrl &url : m_platform.workspace.opened)
        urls.append(url.toString());
    return urls;
}
