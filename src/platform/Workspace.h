#pragma once

#include <QString>
#include <QUrl>

// Starting our own programs and opening addresses in the desktop's handlers.
class Workspace {
public:
    virtual ~Workspace() = default;

    // Starts the service shipped with this launcher without tying it to the
    // launcher's lifetime. Returns an empty string on success, otherwise what
    // went wrong.
    virtual QString startService() = 0;
    // Opens an http or https address in the default browser; anything else
    // is refused (false).
    virtual bool openUrl(const QUrl &url) = 0;
};
