import QtQuick
import Orvane.Controls
import Orvane.Model
import Orvane.App

// "导出诊断信息": opens the bundle's preview as the window's popup. The
// window's popup layer, not this tab, builds the preview, which a component
// bound to its creation context would refuse; so this file keeps its
// components unbound, and the preview reaches the button through the context
// it was declared in, which qmllint cannot follow.
BorderedButton {
    id: root

    required property LauncherModel launcher

    text: "导出诊断信息"
    onClicked: root.launcher.view.popupContent = preview

    Component {
        id: preview

        SupportBundlePreview {
            // qmllint disable unqualified
            launcher: root.launcher
            // qmllint enable unqualified
        }
    }
}
