/*
 * Drives a real launcher model over fake platform facilities, so that view tests can put it in the
 * state they need. The connection flags and the user go into the model's service object, while the
 * setters for update fields share one helper that copies, edits and stores the whole message. What
 * the views do comes back as a count of termination requests and the list of addresses the fake
 * workspace recorded.
 */
#include "LauncherForViews.h"

#include "DaemonHost.h"

#include <QQmlComponent>

namespace {

// The service host finds this one running, so it starts nothing.
constexpr qint64 listedServicePid = 4242;

} // namespace

LauncherForViews::LauncherForViews()
{
    // Listed before the model is built, so the entry is there whenever the service host first
    // looks.
    m_platform.processes.running.insert(DaemonHost::serviceExecutable, listedServicePid);
    m_model = std::make_unique<LauncherModel>(m_platform.platform());
    // With the model as context object, the connection and its captured this end when the model
    // does.
    QObject::connect(&m_model->commands(), &ServiceCommands::terminationRequested, m_model.get(),
        [this] { ++m_confirmations; });
}

void LauncherForViews::setConnected(bool connected)
{
    m_model->service().setConnected(connected);
}

void LauncherForViews::setConnectionError(bool connectionError)
{
    m_model->service().setConnectionError(connectionError);
}

void LauncherForViews::setUserStatus(User::Status status)
{
    // Changes a copy and hands it back whole, so the user's other fields keep their values.
    User user = m_model->service().user();
    user.set_status(status);
    m_model->service().setUser(user);
}

void LauncherForViews::editUpdate(const std::function<void(SoftwareUpdate &)> &edit)
{
    // The edit sees a copy of the current update, so fields set earlier stay: a total of 200 is
    // still there after completed is set to 50.
    SoftwareUpdate update = m_model->service().update();
    edit(update);
    m_model->service().setUpdate(update);
}

void LauncherForViews::setUpdateStatus(SoftwareUpdate::Status status)
{
    editUpdate([status](SoftwareUpdate &update) { update.set_status(status); });
}

void LauncherForViews::setUpdateUrl(const QString &url)
{
    editUpdate([&url](SoftwareUpdate &update) { update.set_update_url(url.toStdString()); });
}

void LauncherForViews::setDownloadCompleted(quint32 bytes)
{
    editUpdate([bytes](SoftwareUpdate &update) { update.set_download_completed(bytes); });
}

void LauncherForViews::setDownloadTotal(quint32 bytes)
{
    editUpdate([bytes](SoftwareUpdate &update) { update.set_download_total(bytes); });
}

void LauncherForViews::setServiceVersion(const QString &version)
{
    editUpdate([&version](SoftwareUpdate &update) { update.set_service_version(version.toStdString()); });
}

void LauncherForViews::setFrpcVersion(const QString &version)
{
    editUpdate([&version](SoftwareUpdate &update) { update.set_frpc_version(version.toStdString()); });
}

void LauncherForViews::showNotice(const QString &message)
{
    m_model->view().showNotice(message);
}

void LauncherForViews::setPopupContent(QQmlComponent *content)
{
    m_model->view().setPopupContent(content);
}

QStringList LauncherForViews::openedUrls() const
{
    QStringList urls;
    for (const QUrl &url : m_platform.workspace.opened)
        urls.append(url.toString());
    return urls;
}
