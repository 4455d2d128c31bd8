import QtQuick
import Orvane.App

// The alerts drawn in the window, over everything else in it: the popup
// layer showing the alert on show. (Not a bound component file: the layer's
// loader builds the panel.)
PopupLayer {
    id: alertLayer

    property WindowAlerts alerts: null

    content: alerts !== null && alerts.open ? panel : null

    Component {
        id: panel

        AlertPanel {
            // qmllint disable unqualified
            alerts: alertLayer.alerts
            // qmllint enable unqualified
        }
    }
}
