// A script message from the create-tunnel page, as the engine hands it to the
// two handlers: handler name, frame, origin and body, and the Tunnel and
// TunnelAuthRequest JSON the page passes as an argument.
//
// Input: one byte of flags, then the body's texts separated by NUL bytes
// (method first, the argument's JSON second). The flags pick the handler, the
// name posted under, the frame, the origin and odd body shapes.
#include "CreateTunnelHandler.h"
#include "FakePlatform.h"
#include "FuzzSupport.h"

#include "LauncherModel.h"
#include "OrvaneLauncherHandler.h"
#include "ProtoJson.h"
#include "ScriptMessage.h"
#include "ScriptReply.h"
#include <QGuiApplication>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>

namespace {

const QString domain = QStringLiteral("orvanefrp.localhost");

enum Flag : uint8_t {
    ToCreateTunnel = 1 << 0,
    OtherName = 1 << 1,
    SubFrame = 1 << 2,
    OtherOrigin = 1 << 3,
    BodyIsText = 1 << 4,
    BodyWithNumber = 1 << 5,
    Editing = 1 << 6,
    WithoutService = 1 << 7,
};

// The launcher as the window sees it: a model with the service's account,
// nodes and notices, and a client whose service is gone, so calls fail the
// way they do when the service dies under the page.
struct Launcher {
    FakePlatform platform;
    LauncherModel model;
    std::optional<VelmuxServiceAsyncClient> client;

    Launcher()
        : model((platform.bundleInfo.providerDomain = domain, platform.platform()), {},
            LauncherModel::ServiceWork::StartLater)
    {
        StateUpdate state;
        User *user = state.mutable_user();
        user->set_status(User::LoggedIn);
        user->set_id(7);
        user->set_name("demo");
        user->mutable_group()->set_name("VIP");
        Node node;
        node.set_id(3);
        node.set_name("Node 3");
        node.set_host("n3.example");
        (*state.mutable_nodes()->mutable_nodes())[3] = node;
        state.mutable_notifications()->add_notifications()->set_title("notice");
        model.service().setUser(state.user());
        model.service().nodes().merge(state.nodes());
        model.service().setNotifications(state.notifications());
        FuzzSupport::settle();
        QString error;
        client = VelmuxServiceAsyncClient::open(platform.dir.filePath(QStringLiteral("gone.sock")), &error);
        if (!client)
            qFatal("No client: %s", qPrintable(error));
    }
};

Launcher *launcher = nullptr;

QJsonValue bodyOf(const QByteArray &rest, uint8_t flags)
{
    QJsonArray texts;
    for (const QByteArray &text : rest.split('\0'))
        texts.append(QString::fromUtf8(text));
    if (flags & BodyIsText)
        return texts.first();
    if (flags & BodyWithNumber)
        texts.append(1);
    return texts;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::startApplication<QGuiApplication>(argc, argv);
    launcher = new Launcher;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    LauncherModel &model = launcher->model;
    model.commands().setRpc((flags & WithoutService) ? std::nullopt : launcher->client);
    int closed = 0;
    std::unique_ptr<ScriptMessageHandler> handler;
    if (flags & ToCreateTunnel) {
        std::optional<QString> edited;
        if (flags & Editing)
            edited = QStringLiteral(R"({"id":5,"name":"edited"})");
        handler = std::make_unique<CreateTunnelHandler>(
            model, std::make_shared<FakeAlerts>(), edited, [&closed] { ++closed; });
    } else {
        handler = std::make_unique<OrvaneLauncherHandler>(model);
    }

    const QString ownName
        = (flags & ToCreateTunnel) ? CreateTunnelHandler::name : OrvaneLauncherHandler::name;
    const ScriptMessage message {
        (flags & OtherName) ? QStringLiteral("Other") : ownName,
        !(flags & SubFrame),
        QUrl((flags & OtherOrigin) ? QStringLiteral("https://evil.localhost/")
                                   : QStringLiteral("https://www.") + domain),
        bodyOf(rest, flags),
    };

    int answers = 0;
    bool ok = false;
    QVariant value;
    handler->receive(message, ScriptReply([&](bool replyOk, const QVariant &replyValue) {
        ++answers;
        ok = replyOk;
        value = replyValue;
    }));
    // A call to the service answers later; a page's promise must settle.
    QElapsedTimer waited;
    waited.start();
    while (answers == 0 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (answers != 1)
        abort();
    // A JSON answer is the message it stands for.
    const QString method = message.body.toArray().first().toString();
    if (ok && !(flags & ToCreateTunnel) && method == QLatin1String("GetNodes")) {
        NodeList nodes;
        if (!ProtoJson::fromJson(value.toString(), &nodes).isEmpty() || nodes.nodes().size() != 1)
            abort();
    }
    if (closed > 1)
        abort();
    handler.reset();
    model.commands().setRpc(std::nullopt);
    FuzzSupport::settle();
    return 0;
}
