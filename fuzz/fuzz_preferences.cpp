// The launcher's preferences file as the launcher reads it at start: the
// model's own settings and the tunnel list's stored options, whatever a
// person, another program or a broken disk left in the file. The launcher
// writes the notification mode back at once; what it then reads at its next
// start must be what it read this time.
#include "FakePlatform.h"
#include "FuzzSupport.h"
#include "LauncherModel.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace {

struct Read {
    int notificationMode;
    bool advancedMode;
    bool alignWindowWidth;
    double logFontSize;
    bool logTextWrapping;
    TunnelSortField sortField;
    bool sortDescending;
    bool starredFirst;
    QSet<qint32> starred;

    bool operator==(const Read &other) const
    {
        const bool sameSize
            = logFontSize == other.logFontSize || (std::isnan(logFontSize) && std::isnan(other.logFontSize));
        return notificationMode == other.notificationMode && advancedMode == other.advancedMode
            && alignWindowWidth == other.alignWindowWidth && sameSize
            && logTextWrapping == other.logTextWrapping && sortField == other.sortField
            && sortDescending == other.sortDescending && starredFirst == other.starredFirst
            && starred == other.starred;
    }
};

// One start of the launcher over the file: what it read, once the model is
// up; the file holds the launcher's own writes when this returns.
Read start(FakePlatform &platform)
{
    platform.reopenDefaults();
    LauncherModel model(platform.platform(), {}, LauncherModel::ServiceWork::StartLater);
    const Preferences &preferences = model.preferences();
    const TunnelListModel &tunnels = model.tunnels();
    Read read { preferences.notificationMode(), preferences.advancedMode(), preferences.alignWindowWidth(),
        preferences.logFontSize(), preferences.logTextWrapping(), tunnels.tunnelSortField(),
        tunnels.tunnelSortDescending(), tunnels.tunnelSortStarredFirst(), tunnels.starredTunnelIDs() };
    FuzzSupport::settle();
    return read;
}

FakePlatform *platform = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::startApplication<QCoreApplication>(argc, argv);
    FuzzSupport::temporaryFilesInMemory();
    platform = new FakePlatform;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A new name each time: Qt keeps what it parsed of a file by its path.
    static int count = 0;
    platform->settingsPath = platform->dir.filePath(QStringLiteral("launcher-%1.conf").arg(++count));
    {
        QFile file(platform->settingsPath);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            abort();
    }
    const Read first = start(*platform);
    const Read second = start(*platform);
    if (!(first == second))
        abort();
    platform->defaults.reset();
    QDir(platform->dir.path()).removeRecursively();
    QDir().mkpath(platform->dir.path());
    return 0;
}
