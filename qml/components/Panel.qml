import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../theme"

// The card that groups a page's content.
Pane {
    padding: 14
    Layout.fillWidth: true

    background: Rectangle {
        radius: 14
        border.color: Theme.panelEdge
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.panelTop }
            GradientStop { position: 0.38; color: Theme.panelMiddle }
            GradientStop { position: 1; color: Theme.panelBottom }
        }

        Rectangle {
            x: 16
            width: parent.width - 32
            height: 1
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.68; color: Theme.panelHighlight }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }
}
