#pragma once

#include <QString>
#include <QVariant>

#include <memory>

class QThread;

// Keeps the preferences file up to date with the changes handed to it, from a
// thread of its own: a save ends in a disk sync that can take hundreds of
// milliseconds on a busy disk, and the window must never wait for one.
// Changes are saved together once the first of them has waited
// coalescingDelayMs, so a burst (a slider dragged, a list re-sorted in a
// row) costs one save, and a crash loses only what came within the last
// delay plus one save. Each save writes a temporary file, syncs it and
// renames it over the old one, with the other launchers' saves locked out,
// so neither a launcher saving at the same moment nor a crash halfway
// leaves a broken file.
//
// The thread reads the file once as it starts, so the first change's save
// does not wait for that. A save goes through QSettings (temporary file,
// synced, renamed over the old one under QSettings' lock file, which it
// syncs too), re-reading first what another launcher saved meanwhile. Saves
// also hold a kernel lock (flock) on "<file>.save-lock"; see SaveLock. The
// end of the program says so on standard output when the last save does not
// finish in time and leaves the thread to the end of the process. A failed
// save is one diagnostic line.
//
// Measured from a choice to the renamed file: 12 to 23 ms in memory
// (/dev/shm), and a median of about 22 ms, once 99 ms, on an ext4 disk, in
// the sanitizer build on a shared, loaded two-core machine: the two syncs
// are the part that varies, and a disk that takes hundreds of milliseconds
// per sync makes a crash lose that much. tst_platform kills a launcher
// 100 ms after a choice, 20 times, with the file in /dev/shm, so it checks
// the time the launcher adds rather than how busy the disk is.
class PreferencesWriter {
public:
    // Short: on a busy disk the two syncs of a save take most of the time a
    // crash may lose.
    static constexpr int coalescingDelayMs = 10;
    // How long the end of the program waits for the last save.
    static constexpr int lastSaveWaitMs = 3000;

    explicit PreferencesWriter(const QString &filePath);
    // Saves what is pending; waits at most lastSaveWaitMs for the disk.
    ~PreferencesWriter();
    PreferencesWriter(const PreferencesWriter &) = delete;
    PreferencesWriter &operator=(const PreferencesWriter &) = delete;

    // Returns at once, whatever the disk is doing.
    void write(const QString &key, const QVariant &value);

private:
    class Saver;

    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<Saver> m_saver;
};
