#pragma once

#include "FolderOpener.h"
#include "ForwardRule.h"
#include "PasswordHash.h"
#include "SiteConnection.h"

#include <QFuture>
#include <QHostAddress>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <functional>
#include <optional>

// How a service instance is set up. The executable fills it from its command
// line; tests fill it directly.
struct ServiceOptions {
    enum class DemoUpdate { None, Offer, Fail };

    QString stateDir;
    QString container; // the shared application-group directory
    QString serviceVersion;
    QString frpcVersion;
    QString demoAccessKey;
    QString providerHost; // the provider's web site as the launcher knows it: "name[:port]"
    QString providerDocsHost;
    QString providerDomain;
    // The provider site listens here on 127.0.0.1; 0 takes any free port,
    // and so does a port that is taken.
    quint16 providerPort = 0;
    // How long the site waits for each of its clients.
    SiteConnection::Limits siteLimits;
    // The first demo node's address; the others follow it. Each node is a
    // loopback address of its own, so its tunnels' ports are real and
    // reachable on this machine: not 127.0.0.1, where the user's own
    // services are, nor 127.0.1.1, which Debian gives the host name.
    // A node's `host` is this address, so the card's connection address
    // works as copied; --node-address moves them, and ServiceHarness gives
    // every test harness addresses of its own, so parallel tests never meet
    // on a port.
    QHostAddress nodeAddress { QStringLiteral("127.77.0.1") };
    // What each forwarding tunnel may hold open.
    ForwardLimits forwardLimits;
    DemoUpdate demoUpdate = DemoUpdate::None;
    std::optional<int> failingTunnel;
    // Pace of the frpc processes' start and stop, and of the update download.
    std::chrono::milliseconds simulationStep { 500 };
    // Made-up connection lines per second the running tunnels write
    // between them (0: none), for long runs under a steady log.
    int connectionLogRate = 0;
    // Opens a directory in the desktop's file manager and says how that went.
    FolderOpener::Step openDirectory
        = [](const QString &dir, const FolderOpener::Done &done) { FolderOpener().open(dir, done); };
    // Hashes a new remote-management password. The hash is slow on purpose,
    // so it runs on a worker thread, never on the service's event loop.
    std::function<QFuture<PasswordHash>(const QString &password)> hashPassword
        = [](const QString &password) { return QtConcurrent::run(&PasswordHash::create, password); };
    // Where the plain-English diagnostic lines go.
    std::function<void(const QString &line)> diagnostics;
};
