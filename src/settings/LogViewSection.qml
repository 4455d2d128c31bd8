import QtQuick
import QtQuick.Controls.Fusion
import Orvane.Controls
import Orvane.Model
import Orvane.Settings

// The log tab's preferences: line wrapping and the text size.
Column {
    id: root

    required property LauncherModel launcher

    objectName: "logSection"
    spacing: 16

    SectionHeader {
        width: parent.width
        title: "日志"
    }

    ModelSwitch {
        objectName: "logWrapSwitch"
        text: "自动换行"
        value: root.launcher.preferences.logTextWrapping
        onChosen: value => root.launcher.preferences.logTextWrapping = value
    }

    Row {
        spacing: 8

        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: "日志字号"
        }
        SettingSlider {
            id: fontSizeSlider
            objectName: "logFontSizeSlider"
            anchors.verticalCenter: parent.verticalCenter
            width: 180
            from: 10
            to: 20
            stepSize: 1
            snapMode: Slider.SnapAlways
            value: root.launcher.preferences.logFontSize
            Accessible.name: "日志字号"
            onMoved: root.launcher.preferences.logFontSize = value
        }
        // Right-aligned in a fixed width, so that "pt" stays put as the
        // number changes (Qt 6.4 cannot ask a font for tabular figures, and
        // a fixed-pitch face would be one more font to load before the
        // window first shows).
        Label {
            objectName: "logFontSizeLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            horizontalAlignment: Text.AlignRight
            text: Math.trunc(fontSizeSlider.value) + " pt"
        }
    }
}
