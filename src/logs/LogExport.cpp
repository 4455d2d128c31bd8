/*
 * Lets the user pick a file, then has LogFile collect and write the lines; start() returns at once
 * and the saving happens in the fileSelected handler.
 */
#include "LogExport.h"

#include "LogFile.h"
#include "LogStore.h"

#include <QDateTime>
#include <QFileDialog>
#include <QStandardPaths>

LogExport::~LogExport()
{
    // The dialog has no parent to delete it; if it has already closed and gone, the QPointer is
    // null.
    delete m_dialog;
}

void LogExport::start(LogStore *logs, const QString &filter)
{
    if (!logs)
        return;
    // A dialog left open by an earlier start() is replaced, so at most one exists.
    delete m_dialog;
    m_dialog = new QFileDialog(nullptr, QStringLiteral("保存日志"));
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setAcceptMode(QFileDialog::AcceptSave);
    m_dialog->setFileMode(QFileDialog::AnyFile);
    m_dialog->setNameFilter(QStringLiteral("*.log"));
    m_dialog->setDefaultSuffix(QStringLiteral("log"));
    // Where people keep what they save, not wherever the launcher was started.
    m_dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    m_dialog->selectFile(QStringLiteral("OrvaneLauncher_%1.log")
                             .arg(QDateTime::currentDateTime().toString(u"yyyyMMdd_HHmmss")));
    m_dialog->setWindowModality(Qt::ApplicationModal);
    // The store can be destroyed while the dialog is open; the handler then does nothing.
    const QPointer<LogStore> store = logs;
    connect(m_dialog, &QFileDialog::fileSelected, this, [this, store, filter](const QString &path) {
        if (!store || path.isEmpty())
            return;
        const QString error = LogFile::write(path, LogFile::shownLines(*store, filter));
        if (!error.isEmpty())
            Q_EMIT failed(error);
    });
    m_dialog->open();
}
