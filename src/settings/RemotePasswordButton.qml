import QtQuick
import Orvane.Controls
import Orvane.Model
import Orvane.Settings

// "设置密码": opens the remote management popup as the window's popup.
// The window's popup layer, not this tab, builds the popup, which a
// component bound to its creation context would refuse; so this file keeps
// its components unbound, and the popup reaches the button through the
// context it was declared in, which qmllint cannot follow.
BorderedButton {
    id: root

    required property LauncherModel launcher

    text: "设置密码"
    onClicked: root.launcher.view.popupContent = popup

    Component {
        id: popup

        RemoteConfigPopup {
            // qmllint disable unqualified
            settings: root.launcher.settings
            view: root.launcher.view
            // qmllint enable unqualified
        }
    }
}
