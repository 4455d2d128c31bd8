#pragma once

#include "LogStore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QFileDialog;

// Saves the shown log lines to a file the user picks: a save dialog that does
// not block the event loop, then the lines as LogFile writes them (UTF-8,
// atomically). The QFileDialog is opened with open() (modal, no nested event
// loop) in the documents folder; a failure to write is the alert
// "保存日志失败" with the reason.
class LogExport : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;
    ~LogExport() override;

    // Opens the save dialog for the records of logs shown under filter (all
    // when empty); the lines are taken when the user confirms. Cancelling
    // does nothing.
    Q_INVOKABLE void start(LogStore *logs, const QString &filter);

Q_SIGNALS:
    void failed(const QString &reason);

private:
    QPointer<QFileDialog> m_dialog;
};
