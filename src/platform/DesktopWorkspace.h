#pragma once

#include "Workspace.h"

class DesktopWorkspace : public Workspace {
public:
    // The service beside this launcher: <prefix>/libexec/orvane-launcher/velmux-service
    // for <prefix>/bin/orvane-launcher, in the build tree as when installed.
    static QString bundledServicePath();

    QString startService() override;
    bool openUrl(const QUrl &url) override;
};
