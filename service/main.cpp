/*
 * Starts the service process: it reads the command line into a ServiceOptions, raises the
 * descriptor limit, starts a ServiceCore and runs the event loop until something asks it to end.
 * Options are checked before the core exists, so a bad value ends the process with nothing
 * started. After a successful start, both the core's own exit request and a termination signal
 * stop the core first and then leave the loop. Exit codes tell the cases apart: 2 for a bad option
 * value, 3 when a service is already running, 1 when the start failed.
 */
#include "AppGroupContainer.h"
#include "Diagnostic.h"
#include "ServiceCore.h"
#include "TerminationSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <algorithm>

#include <sys/resource.h>

namespace {

// An unset and an empty XDG_STATE_HOME are treated alike. With neither and a home of /home/u the
// result is /home/u/.local/state/velmux-service; cleanPath also removes the double slash left by a
// value such as "/x/".
QString defaultStateDir()
{
    QString stateHome = qEnvironmentVariable("XDG_STATE_HOME");
    if (stateHome.isEmpty())
        stateHome = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(stateHome + QStringLiteral("/velmux-service"));
}

// Every forwarded connection takes two descriptors, and a few busy tunnels
// would run through the usual soft limit of 1024. Not up to a hard limit of
// millions: the programs the service starts inherit it, and some close
// every descriptor up to it.
void raiseDescriptorLimit()
{
    constexpr rlim_t wanted = 16384;
    rlimit limit {};
    // The limit is only ever raised: a soft limit already at 16384 or above, or unlimited, stays
    // as it is.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < wanted) {
        // A process may raise its soft limit up to the hard one without privileges. From a soft
        // limit of 1024, a hard limit of 4096 gives 4096, and one of 1048576 gives 16384.
        limit.rlim_cur = std::min(wanted, limit.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Declared before core, so it is destroyed after it.
    TerminationSignals termination;
    // The name and version set here are what --version prints.
    QCoreApplication::setApplicationName(QStringLiteral("velmux-service"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANE_SERVICE_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The local service of the Orvane launcher."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption stateDir(QStringLiteral("state-dir"),
        QStringLiteral("Where account, tunnels and settings are kept."), QStringLiteral("dir"),
        defaultStateDir());
    const QCommandLineOption serviceVersion(QStringLiteral("service-version"),
        QStringLiteral("Service version to report."), QStringLiteral("version"),
        QStringLiteral(ORVANE_SERVICE_VERSION));
    const QCommandLineOption frpcVersion(QStringLiteral("frpc-version"),
        QStringLiteral("frpc version to report."), QStringLiteral("version"),
        QStringLiteral(ORVANE_FRPC_VERSION));
    const QCommandLineOption accessKey(QStringLiteral("demo-access-key"),
        QStringLiteral("Access key of the demo account."), QStringLiteral("key"),
        QStringLiteral(ORVANE_DEMO_ACCESS_KEY));
    const QCommandLineOption demoUpdate(QStringLiteral("demo-update"),
        QStringLiteral("What an update check finds: none, offer or fail."), QStringLiteral("mode"),
        QStringLiteral("none"));
    // Has no default, so isSet() decides below whether any tunnel is to fail.
    const QCommandLineOption failTunnel(QStringLiteral("demo-fail-tunnel"),
        QStringLiteral("Id of a tunnel whose start fails."), QStringLiteral("id"));
    const QCommandLineOption providerPort(QStringLiteral("provider-port"),
        QStringLiteral("Port of the provider site on 127.0.0.1 (0: any free port)."), QStringLiteral("port"),
        QString::number(ORVANE_PROVIDER_PORT));
    const QCommandLineOption connectionLogRate(QStringLiteral("demo-log-rate"),
        QStringLiteral("Connection log lines per second the running tunnels write between them."),
        QStringLiteral("lines"), QStringLiteral("0"));
    // The default comes from ServiceOptions itself, so the address is defined in one place.
    const QCommandLineOption nodeAddress(QStringLiteral("node-address"),
        QStringLiteral("Loopback address of the first demo node; the others follow it."),
        QStringLiteral("address"), ServiceOptions().nodeAddress.toString());
    parser.addOptions({ stateDir, serviceVersion, frpcVersion, accessKey, demoUpdate, failTunnel,
        providerPort, connectionLogRate, nodeAddress });
    // Handles --help, --version and unknown options by ending the process, so the code below sees
    // only options it knows.
    parser.process(app);

    ServiceOptions options;
    options.stateDir = QDir::cleanPath(parser.value(stateDir));
    options.container = AppGroupContainer::path();
    options.serviceVersion = parser.value(serviceVersion);
    options.frpcVersion = parser.value(frpcVersion);
    options.demoAccessKey = parser.value(accessKey);
    options.providerHost = QStringLiteral(ORVANE_PROVIDER_HOST);
    options.providerDocsHost = QStringLiteral(ORVANE_PROVIDER_DOCS_HOST);
    options.providerDomain = QStringLiteral(ORVANE_PROVIDER_DOMAIN);
    options.diagnostics = diagnostic;

    // The match is exact, so "Offer" is refused. "none" sets nothing and leaves the default of
    // ServiceOptions.
    const QString update = parser.value(demoUpdate);
    if (update == QLatin1String("offer")) {
        options.demoUpdate = ServiceOptions::DemoUpdate::Offer;
    } else if (update == QLatin1String("fail")) {
        options.demoUpdate = ServiceOptions::DemoUpdate::Fail;
    } else if (update != QLatin1String("none")) {
        diagnostic(QStringLiteral("Unknown --demo-update mode '%1'; use none, offer or fail").arg(update));
        return 2;
    }
    if (parser.isSet(failTunnel)) {
        bool ok = false;
        // toInt reports text that is not a whole number through ok: "12" passes, while "abc" or an
        // empty value ends with 2.
        options.failingTunnel = parser.value(failTunnel).toInt(&ok);
        if (!ok) {
            diagnostic(QStringLiteral("--demo-fail-tunnel needs a tunnel id"));
            return 2;
        }
    }

    bool portOk = false;
    const uint port = parser.value(providerPort).toUInt(&portOk);
    // 65535 passes; 65536 fails the range check and "-1" already fails the conversion. Without the
    // check the cast below would turn 65536 into 0, which means any free port.
    if (!portOk || port > 65535) {
        diagnostic(QStringLiteral("--provider-port needs a port number"));
        return 2;
    }
    options.providerPort = static_cast<quint16>(port);

    bool rateOk = false;
    options.connectionLogRate = parser.value(connectionLogRate).toInt(&rateOk);
    // Zero is allowed and is the default; only negative or unreadable rates are refused.
    if (!rateOk || options.connectionLogRate < 0) {
        diagnostic(QStringLiteral("--demo-log-rate needs a number of lines per second"));
        return 2;
    }

    // Only loopback: the demo nodes stand for servers elsewhere, and their
    // ports must not be opened to the network.
    options.nodeAddress = QHostAddress(parser.value(nodeAddress));
    if (options.nodeAddress.protocol() != QAbstractSocket::IPv4Protocol
        || !options.nodeAddress.isLoopback()) {
        diagnostic(QStringLiteral("--node-address needs an IPv4 loopback address, e.g. 127.77.0.1"));
        return 2;
    }

    // Comes before the core is made, so everything the core opens or starts already has the higher
    // limit.
    raiseDescriptorLimit();
    ServiceCore core(options);
    switch (core.start()) {
    case ServiceCore::StartResult::Started:
        break;
    case ServiceCore::StartResult::AlreadyRunning:
        return 3;
    case ServiceCore::StartResult::Failed:
        return 1;
    }
    // The core is stopped while the event loop still exists; exit() only makes exec() return
    // afterwards, with this code.
    const auto exitWith = [&core](int code) {
        core.stop();
        QCoreApplication::exit(code);
    };
    QObject::connect(&core, &ServiceCore::exitRequested, &app, exitWith);
    // A stop by signal counts as success, so the code is 0, while exitRequested brings its own.
    // Capturing exitWith by reference works because it lives in main until exec() has returned.
    QObject::connect(&termination, &TerminationSignals::received, &app, [&exitWith](int signal) {
        diagnostic(QStringLiteral("Received signal %1; stopping").arg(signal));
        exitWith(0);
    });
    return QCoreApplication::exec();
}
