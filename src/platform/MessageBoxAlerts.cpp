#include "MessageBoxAlerts.h"

#include <QPromise>
#include <QPushButton>

#include <memory>

QFuture<void> MessageBoxAlerts::warning(const QString &title, const QString &message)
{
    return QFuture<void>(open(QMessageBox::Warning, title, message, {}));
}

QFuture<void> MessageBoxAlerts::information(const QString &title, const QString &message, const QString &button)
{
    return QFuture<void>(open(QMessageBox::Information, title, message, {button}));
}

QFuture<int> MessageBoxAlerts::critical(const QString &title, const QString &message, const QStringList &buttons)
{
    return open(QMessageBox::Critical, title, message, buttons);
}

QFuture<int> MessageBoxAlerts::open(QMessageBox::Icon icon, const QString &title, const QString &message,
                                    const QStringList &buttons)
{
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    auto *box = new QMessageBox(icon, QStringLiteral("Orvane Launcher"), title, QMessageBox::NoButton);
    box->setInformativeText(message);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Texts come from the service and the system: never read them as markup.
    box->setTextFormat(Qt::PlainText);
    QList<QAbstractButton *> added;
    if (buttons.isEmpty())
        added.append(box->addButton(QMessageBox::Ok));
    for (const QString &text : buttons)
        added.append(box->addButton(text, QMessageBox::AcceptRole));
    auto answer = [promise](int index) {
        if (promise->future().isFinished())
            return;
        promise->addResult(index);
        promise->finish();
    };
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [answer, added](QAbstractButton *button) { answer(int(added.indexOf(button))); });
    // The box may also go away without an answer (application quit): the
    // future must still finish.
    QObject::connect(box, &QObject::destroyed, [answer] { answer(-1); });
    box->open();
    return promise->future();
}
