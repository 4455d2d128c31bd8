#pragma once

#include "PreferencesWriter.h"

#include <QString>
#include <QVariantMap>

// The launcher's preferences: an INI file with defaults registered in code.
// A key that was never written reads as its registered default; a value of
// the wrong kind reads as false, 0 or 0.0, never as a surprise.
class UserDefaults {
public:
    // ${XDG_CONFIG_HOME:-~/.config}/orvane/orvane-launcher.conf
    static QString standardPath();

    // Going away saves what is still pending (see PreferencesWriter).
    explicit UserDefaults(const QString &filePath);

    void registerDefaults(const QVariantMap &defaults);

    bool boolValue(const QString &key) const;
    qint64 integerValue(const QString &key) const;
    double doubleValue(const QString &key) const;
    // Null when the key holds no text.
    QString stringValue(const QString &key) const;
    // The elements as stored (texts for values read back from the file).
    QVariantList arrayValue(const QString &key) const;

    // Reads back at once and never waits for the disk; the file follows
    // within a few tens of milliseconds (see PreferencesWriter).
    void setValue(const QString &key, const QVariant &value);

private:
    QVariant value(const QString &key) const;

    QVariantMap m_values;
    QVariantMap m_registered;
    PreferencesWriter m_writer;
};
