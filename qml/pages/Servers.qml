import QtQuick
import "../components"

// Placeholder until the page itself is built.
Item {
    implicitHeight: label.implicitHeight

    Copy {
        id: label

        width: parent.width
        technical: true
        text: "Servers"
    }
}
