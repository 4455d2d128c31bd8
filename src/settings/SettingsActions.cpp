/*
 * Turns the settings tab's button presses into service commands. Most go through run(), which
 * raises a flag, hands the operation to ServiceCommands and lowers the flag again in the
 * completion callback. Opening the working directory bypasses run() and so has no flag.
 */
#include "SettingsActions.h"

#include "ServiceCommands.h"

void SettingsActions::setCommands(ServiceCommands *commands)
{
    if (m_commands == commands)
        return;
    m_commands = commands;
    Q_EMIT commandsChanged();
}

// The member pointer lets one function serve three flags; logIn() and logOut() share
// m_pendingLogin. Without commands it returns before raising the flag, since no callback would
// come to lower it.
void SettingsActions::run(bool SettingsActions::*pending, const std::function<QFuture<void>()> &operation)
{
    if (!m_commands)
        return;
    this->*pending = true;
    Q_EMIT pendingChanged();
    // The tab may be gone by the time the call ends.
    m_commands->runCommand(operation, [self = QPointer(this), pending] {
        if (!self)
            return;
        self->*pending = false;
        Q_EMIT self->pendingChanged();
    });
}

void SettingsActions::logIn(const QString &token)
{
    run(&SettingsActions::m_pendingLogin,
        [commands = m_commands, token] { return commands->sendLogin(token); });
}

void SettingsActions::logOut()
{
    run(&SettingsActions::m_pendingLogin, [commands = m_commands] { return commands->sendLogout(); });
}

void SettingsActions::refreshNodes()
{
    run(&SettingsActions::m_pendingRefresh, [commands = m_commands] { return commands->sendReloadNodes(); });
}

void SettingsActions::checkForUpdate()
{
    run(&SettingsActions::m_checkingUpdate, [commands = m_commands] { return commands->sendCheckUpdate(); });
}

void SettingsActions::openWorkingDirectory()
{
    if (m_commands && m_commands->rpc())
        m_commands->runCommand([commands = m_commands] { return commands->sendOpenCWD(); });
}
