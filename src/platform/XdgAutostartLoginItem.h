#pragma once

#include "LoginItem.h"

// The login item as an XDG autostart entry that starts the service:
// ${XDG_CONFIG_HOME:-~/.config}/autostart/orvane-velmux-service.desktop.
// Enabled means the file exists and is not marked Hidden=true.
class XdgAutostartLoginItem : public LoginItem {
public:
    static QString standardEntryPath();

    XdgAutostartLoginItem(QString entryPath, QString servicePath);

    bool isEnabled() const override;
    QString setEnabled(bool enabled) override;

private:
    QString writeEntry() const;
    QString removeEntry() const;

    QString m_entryPath;
    QString m_servicePath;
};
