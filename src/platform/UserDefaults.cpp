/*
 * Keeps preferences in two in-memory maps, the values loaded from the INI file and the registered
 * defaults, and answers reads from them without touching the disk. The file is read once, in the
 * constructor, so later outside edits to it are not seen. The typed getters fetch through value()
 * and then convert; setValue() updates memory and hands the change to the writer.
 */
#include "UserDefaults.h"

#include <QDir>
#include <QSettings>

QString UserDefaults::standardPath()
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty())
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(configHome + QStringLiteral("/orvane/orvane-launcher.conf"));
}

UserDefaults::UserDefaults(const QString &filePath)
    : m_writer(filePath)
{
    const QSettings file(filePath, QSettings::IniFormat);
    for (const QString &key : file.allKeys())
        m_values.insert(key, file.value(key));
}

void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    // A key registered twice keeps the later default; stored values are untouched.
    m_registered.insert(defaults);
}

QVariant UserDefaults::value(const QString &key) const
{
    // A stored value hides the default even when its kind is wrong: with 5 registered and "abc" in
    // the file, integerValue() gives 0, not 5.
    return m_values.value(key, m_registered.value(key));
}

bool UserDefaults::boolValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // The file holds text: accept the spellings a person would write, and
    // treat anything else (a stray word, a list) as false.
    const QString text = v.toString().trimmed().toLower();
    if (text == u"true" || text == u"yes")
        return true;
    // A nonzero whole number counts as true: "2" gives true, while "0" and "1.5" give false.
    bool isNumber = false;
    const qint64 number = text.toLongLong(&isNumber);
    return isNumber && number != 0;
}

qint64 UserDefaults::integerValue(const QString &key) const
{
    bool ok = false;
    const qint64 number = value(key).toLongLong(&ok);
    return ok ? number : 0;
}

double UserDefaults::doubleValue(const QString &key) const
{
    bool ok = false;
    const double number = value(key).toDouble(&ok);
    return ok ? number : 0.0;
}

QString UserDefaults::stringValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QString)
        return {};
    return v.toString();
}

QVariantList UserDefaults::arrayValue(const QString &key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::QVariantList:
        return v.toList();
    case QMetaType::QStringList: {
        // Rewrapped one by one so that callers get the same list type whichever way the list was
        // stored.
        QVariantList list;
        for (const QString &element : v.toStringList())
            list.append(element);
        return list;
    }
    case QMetaType::QString:
        // The INI form of a one-element list is a bare value.
        return { v };
    default:
        return {};
    }
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    m_values.insert(key, value);
    m_writer.write(key, value);
}
