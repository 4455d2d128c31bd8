import QtQuick
import Orvane.Controls

// Builds its item from `file` once the window has shown its first frame:
// for the parts of a view that the first frame does not show (below the
// fold, or empty at start). Loading by file keeps the part's types out of
// the way to the first frame too, which building it later from a component
// declared in place would not. The item is made with `initialProperties`;
// a Qt.binding() among them stays a binding.
Loader {
    id: root

    required property url file
    property var initialProperties: ({})

    readonly property bool wanted: FirstFrame.shown

    function load() {
        if (wanted && status === Loader.Null)
            setSource(file, initialProperties)
    }

    onWantedChanged: load()
    Component.onCompleted: load()
}
