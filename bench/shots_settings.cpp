// Pictures of the settings tab for review: the launcher's content with the
// settings page, signed in and signed out, in the light and the dark look,
// and with the remote management popup open. Writes the window's own picture
// after each step: shots_settings DIR [AVATAR-URL] (under xvfb-run); without
// an avatar address the placeholder shows.

#include "LauncherForViews.h"
#include "Screenshot.h"
#include "Theme.h"
#include "ViewFixture.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QTest>

#include <cstdio>

namespace {

void setUser(LauncherModel &model, User::Status status, const QString &avatar = {})
{
    User user;
    user.set_status(status);
    if (status == User::LoggedIn) {
        user.set_avatar(avatar.toStdString());
        user.set_id(10086);
        user.set_name("demo");
        user.mutable_group()->set_name("普通用户");
        user.set_speed("10 Mbps");
    }
    model.service().setUser(user);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QDir out = screenshotFolder(argc, argv);
    LauncherForViews launcher;
    LauncherModel &model = *launcher.model();
    launcher.setConnected(true);
    ServiceConfig config;
    config.set_update_interval(86400);
    config.set_frpc_log_level("info");
    config.set_frpc_traffic_opt(7);
    config.set_remote_management_key("SET");
    model.service().setConfig(config);
    setUser(model, User::LoggedIn, argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());

    ViewFixture view;
    showContentView(view, launcher.model(), QSize(760, 900), ViewState::Settings);
    view.hoverAway();
    const auto avatarShown
        = [&] { return view.item(QStringLiteral("avatarImage"))->property("ready").toBool(); };
    if (argc > 2 && !QTest::qWaitFor(avatarShown, 5000))
        std::printf("the avatar did not load; the placeholder shows\n");
    saveScreenshot(view.window(), out.filePath(QStringLiteral("settings-signed-in-light.png")));
    view.theme().setDark(true);
    saveScreenshot(view.window(), out.filePath(QStringLiteral("settings-signed-in-dark.png")));

    setUser(model, User::NoLogin);
    saveScreenshot(view.window(), out.filePath(QStringLiteral("settings-signed-out-dark.png")));
    view.theme().setDark(false);
    saveScreenshot(view.window(), out.filePath(QStringLiteral("settings-signed-out-light.png")));

    view.click(view.item(QStringLiteral("setPasswordButton")));
    saveScreenshot(view.window(), out.filePath(QStringLiteral("settings-popup-light.png")));
    view.theme().setDark(true);
    saveScreenshot(view.window(), out.filePath(QStringLiteral("settings-popup-dark.png")));
    return 0;
}
