#pragma once

#include <QDBusVariant>
#include <QObject>

// Light or dark, and whether to reduce motion, as the desktop prefers:
// read from the settings portal and followed while it changes. Without a
// portal, dark follows the application palette and motion stays on.
class DesktopAppearance : public QObject {
    Q_OBJECT

public:
    explicit DesktopAppearance(QObject *parent = nullptr);

    bool dark() const { return m_dark; }
    bool reduceMotion() const { return m_reduceMotion; }

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void read(const QString &group, const QString &key);
    void apply(const QString &group, const QString &key, const QVariant &value);

    bool m_dark = false;
    bool m_reduceMotion = false;
};
