#pragma once

#include "FakePlatform.h"
#include "LauncherModel.h"

#include <QStringList>

#include <functional>

class QQmlComponent;

// The real launcher model over the fake platform, for view tests: the views
// get the very types the launcher gives them, and a test puts the model in
// the state it needs through the setters below, as the service would.
class LauncherForViews {
public:
    LauncherForViews();

    LauncherModel *model() { return m_model.get(); }
    FakePlatform &platform() { return m_platform; }

    // What the views read, set as the service would have it. The bundle's
    // versions and hosts are set on platform().bundleInfo before the view
    // loads.
    void setConnected(bool connected);
    void setConnectionError(bool connectionError);
    void setUserStatus(User::Status status);
    void setUpdateStatus(SoftwareUpdate::Status status);
    void setUpdateUrl(const QString &url);
    void setDownloadCompleted(quint32 bytes);
    void setDownloadTotal(quint32 bytes);
    void setServiceVersion(const QString &version);
    void setFrpcVersion(const QString &version);
    // The view state the views share: the notice and the popup's content.
    void showNotice(const QString &message);
    void setPopupContent(QQmlComponent *content);

    // Update confirmations the views asked for (the model asks to quit for
    // each), and addresses they opened.
    int confirmUpdateCalls() const { return m_confirmations; }
    QStringList openedUrls() const;

private:
    void editUpdate(const std::function<void(SoftwareUpdate &)> &edit);

    FakePlatform m_platform;
    std::unique_ptr<LauncherModel> m_model;
    int m_confirmations = 0;
};
