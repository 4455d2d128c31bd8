#include "MessageBoxAlerts.h"

#include <QMessageBox>
#include <QPromise>

#include <memory>

QFuture<void> MessageBoxAlerts::warning(const QString &title, const QString &message)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto *box
        = new QMessageBox(QMessageBox::Warning, QStringLiteral("Orvane Launcher"), title, QMessageBox::Ok);
    box->setInformativeText(message);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [promise] { promise->finish(); });
    // The box may also go away without an answer (application quit): the
    // future must still finish.
    QObject::connect(box, &QObject::destroyed, [promise] {
        if (!promise->future().isFinished())
            promise->finish();
    });
    box->open();
    return promise->future();
}
