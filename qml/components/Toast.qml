import QtQuick
import QtQuick.Controls
import "../theme"

// The notice at the window's lower left corner; the window makes it on its first notice and
// sets its parent to its content.
Popup {
    id: popup

    property string message

    objectName: "toast"
    x: 16
    y: parent ? parent.height - height - 16 : 0
    width: Math.min(implicitWidth, 520)
    padding: 12
    closePolicy: Popup.CloseOnEscape

    // The notice is an alert, so that a screen reader announces it when it shows.
    background: Rectangle {
        color: Theme.elevated
        border.color: Theme.accent
        radius: 12
        Accessible.role: Accessible.AlertMessage
        Accessible.name: popup.message
    }
    contentItem: Copy {
        text: popup.message
        Accessible.ignored: true
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.reduced ? 0 : 150 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.reduced ? 0 : 150 }
    }
}
