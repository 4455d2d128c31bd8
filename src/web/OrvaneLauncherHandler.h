#pragma once

#include "ScriptMessageHandler.h"

#include <QObject>
#include <QString>

class LauncherModel;

// The provider page's read-only questions to the launcher ("OrvaneLauncher"):
// versions, the account, the nodes, the notices and professional mode, each
// answered at once from the model as it is.
class OrvaneLauncherHandler : public QObject, public ScriptMessageHandler {
    Q_OBJECT

public:
    static const QString name;

    explicit OrvaneLauncherHandler(LauncherModel &model, QObject *parent = nullptr);

    void receive(const ScriptMessage &message, const ScriptReply &reply) override;

private:
    LauncherModel &m_model;
};
