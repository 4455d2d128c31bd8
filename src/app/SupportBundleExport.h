#pragma once

#include "LauncherModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QFileDialog;

// "导出诊断信息": takes the support bundle's text once (the preview shows it),
// then saves exactly that text where the user says, through a save dialog
// that does not block the event loop.
class SupportBundleExport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    using QObject::QObject;
    ~SupportBundleExport() override;

    QString text() const { return m_text; }
    // Builds the text from the model as it is now.
    Q_INVOKABLE void prepare(LauncherModel *launcher);
    // Opens the save dialog; the text goes to the file the user picks.
    // Cancelling does nothing.
    Q_INVOKABLE void save();

Q_SIGNALS:
    void textChanged();
    void saved(const QString &path);
    void failed(const QString &reason);

private:
    QString m_text;
    QPointer<QFileDialog> m_dialog;
};
