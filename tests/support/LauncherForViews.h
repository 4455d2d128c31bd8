#pragma once

#include "FakePlatform.h"
#include "LauncherModel.h"

#include <QStringList>
#include <QVariant>

// The real launcher model over the fake platform, for view tests: the views
// get the very types the launcher gives them, and a test puts the model in
// the state it needs by name, as the service would.
class LauncherForViews {
public:
    LauncherForViews();

    LauncherModel *model() { return m_model.get(); }
    FakePlatform &platform() { return m_platform; }

    // Sets what the views read: connected, connectionError, userStatus,
    // updateStatus, updateUrl, downloadCompleted, downloadTotal,
    // serviceVersion, frpcVersion, noticeMessage, popupContent.
    // The bundle's versions and hosts are set on platform().bundleInfo before
    // the view loads.
    void set(const QString &name, const QVariant &value);

    // Update confirmations the views asked for (the model asks to quit for
    // each), and addresses they opened.
    int confirmUpdateCalls() const { return m_confirmations; }
    QStringList openedUrls() const;

private:
    FakePlatform m_platform;
    std::unique_ptr<LauncherModel> m_model;
    int m_confirmations = 0;
};
