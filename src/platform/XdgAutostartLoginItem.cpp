/*
 * Turns start at login on and off by writing or deleting one desktop entry, and reads the state
 * back from that file on each query instead of caching it. Enabling rewrites the whole entry,
 * which also drops a Hidden=true that was there before. The setters return an empty string on
 * success and the error text otherwise.
 */
#include "XdgAutostartLoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace {

// Quotes one argument of an Exec line so that spaces, quotes and '%' in the
// install path cannot split it or turn into field codes, then escapes the
// backslashes once more for the string value the line is stored in.
QString execArgument(const QString &argument)
{
    QString quoted;
    for (const QChar c : argument) {
        // Inside double quotes these four characters need a backslash. The replacement below
        // doubles it, so a$b ends up as "a\\$b" and a single backslash becomes four.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    quoted.replace(u'%', QStringLiteral("%%"));
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return quoted;
}

} // namespace

QString XdgAutostartLoginItem::standardEntryPath()
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty())
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(configHome + QStringLiteral("/autostart/orvane-velmux-service.desktop"));
}

XdgAutostartLoginItem::XdgAutostartLoginItem(QString entryPath, QString servicePath)
    : m_entryPath(std::move(entryPath))
    , m_servicePath(std::move(servicePath))
{
}

bool XdgAutostartLoginItem::isEnabled() const
{
    QFile file(m_entryPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    bool inMainGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Each group header switches the flag, so a Hidden key in another group, such as an
        // action, does not count.
        if (line.startsWith(u'['))
            inMainGroup = line == u"[Desktop Entry]";
        else if (inMainGroup && line.startsWith(u"Hidden"))
            return line.section(u'=', 1).trimmed() != u"true";
    }
    // An entry that can be read and has no Hidden key in its main group is enabled.
    return true;
}

QString XdgAutostartLoginItem::setEnabled(bool enabled)
{
    return enabled ? writeEntry() : removeEntry();
}

QString XdgAutostartLoginItem::writeEntry() const
{
    const QString dir = QFileInfo(m_entryPath).absolutePath();
    if (!QDir().mkpath(dir))
        return QStringLiteral("Cannot create directory %1").arg(dir);
    // The text goes to a temporary file that replaces the entry on commit, so a failed write
    // leaves the previous entry intact.
    QSaveFile file(m_entryPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return file.errorString();
    QTextStream out(&file);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=Velmux Service\n"
        << "Comment=Runs the tunnels of Orvane Launcher\n"
        << "Exec=" << execArgument(m_servicePath) << "\n"
        << "Terminal=false\n"
        << "NoDisplay=true\n"
        << "X-GNOME-Autostart-enabled=true\n";
    // The stream buffers its text; without this flush, commit() could put an incomplete file in
    // place.
    out.flush();
    if (!file.commit())
        return file.errorString();
    return {};
}

QString XdgAutostartLoginItem::removeEntry() const
{
    QFile file(m_entryPath);
    // An entry that is already absent counts as success, so disabling twice is harmless.
    if (!file.exists() || file.remove())
        return {};
    return file.errorString();
}
