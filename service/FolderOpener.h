#pragma once

#include <QString>

#include <functional>

// Shows a folder in the desktop's file manager: first asks the file manager
// on the session bus (org.freedesktop.FileManager1 ShowFolders), then, when
// none answers, starts xdg-open. Each step reports back on the calling
// thread's event loop; nothing waits for it.
//
// The bus step fails in any way, then xdg-open runs as a QProcess whose exit
// code is read; one still running after 3 s counts as done, since without a
// file manager service it may run the opener in the foreground. When both
// fail, the call fails with "无法打开工作目录" and both reasons, which the
// launcher's error alert shows. Tests replace the whole opener through
// ServiceOptions::openDirectory, and the two steps through the constructor.
class FolderOpener {
public:
    // Called once: an empty text when the folder was shown, else what went
    // wrong, in words for the user.
    using Done = std::function<void(const QString &error)>;
    using Step = std::function<void(const QString &dir, const Done &done)>;

    // The desktop's own steps.
    FolderOpener();
    FolderOpener(Step askFileManager, Step startXdgOpen);

    void open(const QString &dir, const Done &done) const;

    static void askFileManager(const QString &dir, const Done &done);
    static void startXdgOpen(const QString &dir, const Done &done);

private:
    Step m_askFileManager;
    Step m_startXdgOpen;
};
