import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The card that groups a page's content.
Pane {
    padding: 14
    Layout.fillWidth: true

    background: Rectangle {
        radius: 14
        border.color: "#4a3458"
        gradient: Gradient {
            GradientStop { position: 0; color: "#2a1c36" }
            GradientStop { position: 0.38; color: "#21162c" }
            GradientStop { position: 1; color: "#181120" }
        }

        Rectangle {
            x: 16
            width: parent.width - 32
            height: 1
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.68; color: "#897199" }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }
}
