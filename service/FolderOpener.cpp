#include "FolderOpener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// A file manager being started by the bus may take a while to answer.
constexpr int fileManagerTimeoutMs = 10000;
// A desktop without a file manager service may have xdg-open run the one it
// finds in the foreground, so it does not end while the folder shows. Still
// running after this long, and with no error, it counts as done.
constexpr int xdgOpenGraceMs = 3000;

} // namespace

FolderOpener::FolderOpener()
    : FolderOpener(&FolderOpener::askFileManager, &FolderOpener::startXdgOpen)
{
}

FolderOpener::FolderOpener(Step askFileManager, Step startXdgOpen)
    : m_askFileManager(std::move(askFileManager))
    , m_startXdgOpen(std::move(startXdgOpen))
{
}

void FolderOpener::open(const QString &dir, const Done &done) const
{
    // A file manager that answers with an error (one without ShowFolders,
    // say) gets xdg-open as its second chance too.
    m_askFileManager(dir, [dir, done, startXdgOpen = m_startXdgOpen](const QString &busError) {
        if (busError.isEmpty()) {
            done({});
            return;
        }
        startXdgOpen(dir, [done, busError](const QString &openError) {
            if (openError.isEmpty())
                done({});
            else
                done(QStringLiteral("无法打开工作目录\n文件管理器: %1\nxdg-open: %2")
                         .arg(busError, openError));
        });
    });
}

void FolderOpener::askFileManager(const QString &dir, const Done &done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        done(QStringLiteral("no session bus (%1)").arg(bus.lastError().message()));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowFolders"));
    call << QStringList { QUrl::fromLocalFile(dir).toString() } << QString(); // no startup id
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, fileManagerTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [done](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<> reply = *call;
        done(reply.isError() ? QStringLiteral("%1 (%2)").arg(reply.error().message(), reply.error().name())
                             : QString());
    });
}

void FolderOpener::startXdgOpen(const QString &dir, const Done &done)
{
    // Started directly, never through a shell; the process object goes
    // when the program ends, also when that is after the grace.
    auto *process = new QProcess;
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({ dir });
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    auto report = std::make_shared<Done>(done);
    const auto once = [report](const QString &error) {
        if (const Done answer = std::exchange(*report, nullptr))
            answer(error);
    };
    QObject::connect(process, &QProcess::errorOccurred, [process, once](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        once(process->errorString());
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, [process, once](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status == QProcess::NormalExit && code == 0) {
            once({});
            return;
        }
        const QString said = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
        once(status == QProcess::CrashExit
                ? QStringLiteral("crashed")
                : QStringLiteral("exit code %1%2")
                      .arg(code)
                      .arg(said.isEmpty() ? QString() : QStringLiteral(": ") + said));
    });
    QTimer::singleShot(xdgOpenGraceMs, process, [once] { once({}); });
    process->start();
}
