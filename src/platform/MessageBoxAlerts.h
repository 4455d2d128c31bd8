#pragma once

#include "Alerts.h"

#include <QMessageBox>

// Alerts as message boxes opened without a nested event loop.
class MessageBoxAlerts : public Alerts {
public:
    QFuture<void> warning(const QString &title, const QString &message) override;
    QFuture<void> information(const QString &title, const QString &message, const QString &button) override;
    QFuture<int> critical(const QString &title, const QString &message, const QStringList &buttons) override;

private:
    // Opens the box; the future holds the index of the button clicked, or -1
    // when the box went away unanswered. An empty button list gives the
    // standard OK button.
    static QFuture<int> open(QMessageBox::Icon icon, const QString &title, const QString &message,
                             const QStringList &buttons);
};
