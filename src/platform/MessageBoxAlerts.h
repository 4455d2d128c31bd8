#pragma once

#include "Alerts.h"

// Alerts as message boxes opened without a nested event loop.
class MessageBoxAlerts : public Alerts {
public:
    QFuture<void> warning(const QString &title, const QString &message) override;
};
