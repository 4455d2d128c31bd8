#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QThread>
#include <QVariantMap>

#include <memory>

// The launcher's preferences: an INI file with defaults registered in code.
// A key that was never written reads as its registered default; a value of
// the wrong kind reads as false, 0 or 0.0, never as a surprise.
class UserDefaults {
public:
    // ${XDG_CONFIG_HOME:-~/.config}/orvane/orvane-launcher.conf
    static QString standardPath();

    explicit UserDefaults(const QString &filePath);
    // Waits for the last value to reach the file.
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    void registerDefaults(const QVariantMap &defaults);

    bool boolValue(const QString &key) const;
    qint64 integerValue(const QString &key) const;
    double doubleValue(const QString &key) const;
    // Null when the key holds no text.
    QString stringValue(const QString &key) const;
    // The elements as stored (texts for values read back from the file).
    QVariantList arrayValue(const QString &key) const;

    // Reads back at once; the file follows within moments on a writer
    // thread, so a crash soon after loses no choice, while the disk sync a
    // save ends with (hundreds of milliseconds on a busy disk) never holds
    // up the window.
    void setValue(const QString &key, const QVariant &value);

private:
    QVariant value(const QString &key) const;

    const QString m_filePath;
    QVariantMap m_values;
    QVariantMap m_registered;
    QThread m_writer;
    QObject m_writerContext;
    // Made, used and destroyed on the writer thread only.
    std::unique_ptr<QSettings> m_file;
};
