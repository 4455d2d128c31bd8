#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

// What every harness shares: one application object for the whole run, and
// a way to let queued steps and deferred deletes happen between inputs, so
// one input's work never spills into the next.
namespace FuzzSupport {

// The application type the harness needs (fonts and text documents want a
// QGuiApplication; the offscreen platform needs no display). Made once and
// never destroyed: Qt allows one per process, and tearing it down among the
// other static objects at exit would only add noise.
template<class Application> void startApplication(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's warnings for every refused input would drown the fuzzer's output.
    qputenv("QT_LOGGING_RULES", "*.warning=false");
    static int appArgc = 1;
    static char *appArgv[] = { (*argv)[0], nullptr };
    (void)argc;
    static const Application *app = new Application(appArgc, appArgv);
    (void)app;
}

// Temporary files (the preferences of each input) on a memory file system
// where there is one: every save of the preferences ends with a disk sync,
// which would otherwise decide the harness's pace.
inline void temporaryFilesInMemory()
{
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        qputenv("TMPDIR", "/dev/shm");
}

// Runs what the input queued on the main thread, then frees what was given
// to deleteLater.
inline void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace FuzzSupport
