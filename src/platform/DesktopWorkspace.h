#pragma once

#include "Workspace.h"

// Starts libexec/orvane-launcher/velmux-service detached: a session of its
// own (setsid), no standard input or output, so it outlives the launcher.
// Opens only http and https addresses, through QDesktopServices.

class DesktopWorkspace : public Workspace {
public:
    // The service beside this launcher: <prefix>/libexec/orvane-launcher/velmux-service
    // for <prefix>/bin/orvane-launcher, in the build tree as when installed.
    static QString bundledServicePath();

    QString startService() override;
    bool openUrl(const QUrl &url) override;
};
