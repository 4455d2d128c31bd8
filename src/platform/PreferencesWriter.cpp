#include "PreferencesWriter.h"

#include "Diagnostic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QVariantMap>

#include <cerrno>
#include <sys/file.h>

namespace {

// Launchers save one at a time. The settings object takes a lock file
// of its own for that, but a launcher killed between creating that file
// and writing its owner into it leaves one nobody can tell from a live
// lock: every later save would wait 30 s for it to age. The kernel ends
// this lock with the process that holds it, so while it is held a
// settings lock file can only be such a leftover.
class SaveLock {
public:
    explicit SaveLock(const QString &filePath)
        : m_file(filePath + QStringLiteral(".save-lock"))
    {
        QDir().mkpath(QFileInfo(filePath).absolutePath());
        if (!m_file.open(QIODevice::ReadWrite))
            return; // the save itself will fail and say so
        int locked;
        do
            locked = flock(m_file.handle(), LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked == 0)
            QFile::remove(filePath + QStringLiteral(".lock"));
    }
    // Closing the file ends the lock.

private:
    QFile m_file;
};

} // namespace

// Lives on the writer thread: everything here is touched by that thread only.
class PreferencesWriter::Saver : public QObject {
public:
    explicit Saver(const QString &filePath)
        : m_filePath(filePath)
    {
        m_delay.setSingleShot(true);
        m_delay.setInterval(coalescingDelayMs);
        connect(&m_delay, &QTimer::timeout, this, &Saver::save);
    }

    // Reads the file ahead of the first change, so that change's save does
    // not wait for it. Kept between saves, the settings object reads the
    // file again only when another launcher has changed it.
    void open() { m_file = std::make_unique<QSettings>(m_filePath, QSettings::IniFormat); }

    void take(const QString &key, const QVariant &value)
    {
        m_pending.insert(key, value);
        // Counted from the first unsaved change, never pushed back by later
        // ones: a stream of changes must not keep the file from being saved.
        if (!m_delay.isActive())
            m_delay.start();
    }

    // The settings object goes on this thread, where it was made.
    void finish()
    {
        save();
        m_file.reset();
    }

private:
    void save()
    {
        m_delay.stop();
        if (m_pending.isEmpty())
            return;
        for (auto change = m_pending.cbegin(); change != m_pending.cend(); ++change)
            m_file->setValue(change.key(), change.value());
        m_pending.clear();
        {
            const SaveLock lock(m_filePath);
            m_file->sync();
        }
        if (m_file->status() != QSettings::NoError)
            diagnostic(QStringLiteral("Could not save the preferences to %1.").arg(m_filePath));
    }

    const QString m_filePath;
    QVariantMap m_pending;
    // A child, so it moves to the writer thread with its owner.
    QTimer m_delay { this };
    std::unique_ptr<QSettings> m_file;
};

PreferencesWriter::PreferencesWriter(const QString &filePath)
    : m_thread(std::make_unique<QThread>())
    , m_saver(std::make_unique<Saver>(filePath))
{
    m_thread->setObjectName(QStringLiteral("preferences writer"));
    m_saver->moveToThread(m_thread.get());
    m_thread->start();
    QMetaObject::invokeMethod(m_saver.get(), &Saver::open);
}

PreferencesWriter::~PreferencesWriter()
{
    // Queued behind every change handed over so far.
    QMetaObject::invokeMethod(m_saver.get(), [saver = m_saver.get()] {
        saver->finish();
        QThread::currentThread()->quit();
    });
    if (m_thread->wait(QDeadlineTimer(lastSaveWaitMs)))
        return;
    // A disk that does not answer, or another launcher holding the lock,
    // must not keep the program from ending. Neither object may go while
    // the thread runs; the process is about to end and takes them along.
    diagnostic(QStringLiteral("The preferences were not saved within %1 s; the last changes may be lost.")
                   .arg(lastSaveWaitMs / 1000));
    static_cast<void>(m_saver.release());
    static_cast<void>(m_thread.release());
}

void PreferencesWriter::write(const QString &key, const QVariant &value)
{
    QMetaObject::invokeMethod(
        m_saver.get(), [saver = m_saver.get(), key, value] { saver->take(key, value); });
}
