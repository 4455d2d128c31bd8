#pragma once

#include "DaemonHost.h"
#include "FakePlatform.h"
#include "LauncherModel.h"
#include "NodeModel.h"
#include "ServiceHarness.h"
#include "TunnelModel.h"

#include <QEventLoop>
#include <QTimer>

#include <memory>

// A launcher model connected over a real socket to a service core of its own,
// both on this thread, with fake platform facilities. The service reports the
// versions the fake bundle expects and the fake process table lists a
// service, so neither the version check nor the service host steps in unless
// a test changes that.
class ModelServiceFixture {
public:
    // Only ever looked up in the fake process table; never signalled.
    static constexpr qint64 listedServicePid = 4000001;

    ModelServiceFixture()
    {
        platform.processes.running.insert(DaemonHost::serviceExecutable, listedServicePid);
    }

    ServiceOptions options()
    {
        ServiceOptions options = service.options();
        options.serviceVersion = platform.bundleInfo.serviceVersion;
        options.frpcVersion = platform.bundleInfo.frpcVersion;
        return options;
    }
    bool startService(ServiceOptions options) { return service.start(std::move(options)) != nullptr; }
    bool startService() { return startService(options()); }

    // Builds the model; its connect loop starts with the next event loop turn.
    LauncherModel &startModel()
    {
        platform.serviceSocket = service.socketPath();
        model = std::make_unique<LauncherModel>(platform.platform());
        return *model;
    }

    // Runs the event loop until connected is as wanted. Woken by the model
    // itself, so benchmarks can time it: QTest's waits sleep between looks.
    bool waitConnected(bool connected = true, int timeoutMs = 10000)
    {
        if (model->service().connected() == connected)
            return true;
        QEventLoop loop;
        QObject::connect(&model->service(), &ServiceMirror::connectedChanged, &loop, [&] {
            if (model->service().connected() == connected)
                loop.quit();
        });
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        return model->service().connected() == connected;
    }

    // Service and model up and connected.
    bool connect() { return startService() && (startModel(), waitConnected()); }

    ServiceControl &control() { return service.core->control(); }

    FakePlatform platform;
    ServiceHarness service;
    // Last: goes first, while the platform it uses and the service still exist.
    std::unique_ptr<LauncherModel> model;
};
