/*
 * Takes a text snapshot of the launcher's state and writes it to a file picked in a dialog.
 * prepare() has to run before save(), which uses whatever text is held, even an empty one. The
 * outcome arrives later as saved or failed, or not at all after a cancel.
 */
#include "SupportBundleExport.h"

#include "LauncherModel.h"
#include "SupportBundle.h"

#include <QFileDialog>
#include <QStandardPaths>

SupportBundleExport::~SupportBundleExport()
{
    // The dialog has no parent to delete it. Once it has deleted itself on closing, the QPointer
    // is null and this does nothing.
    delete m_dialog;
}

void SupportBundleExport::prepare(LauncherModel *launcher)
{
    if (!launcher)
        return;
    m_text = SupportBundle::text(*launcher, SupportBundle::currentFacts());
    Q_EMIT textChanged();
}

void SupportBundleExport::save()
{
    // A second call replaces a dialog still open.
    delete m_dialog;
    m_dialog = new QFileDialog(nullptr, QStringLiteral("保存诊断信息"));
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setAcceptMode(QFileDialog::AcceptSave);
    m_dialog->setFileMode(QFileDialog::AnyFile);
    m_dialog->setNameFilter(QStringLiteral("*.txt"));
    m_dialog->setDefaultSuffix(QStringLiteral("txt"));
    m_dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    m_dialog->selectFile(SupportBundle::fileName(QDateTime::currentDateTime()));
    m_dialog->setWindowModality(Qt::ApplicationModal);
    // The text as previewed, not as the model is by the time the user chose.
    connect(m_dialog, &QFileDialog::fileSelected, this, [this, text = m_text](const QString &path) {
        if (path.isEmpty())
            return;
        const QString error = SupportBundle::write(path, text);
        if (error.isEmpty())
            Q_EMIT saved(path);
        else
            Q_EMIT failed(error);
    });
    m_dialog->open();
}
