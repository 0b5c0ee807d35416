import QtQuick
import QtQuick.Layouts
import "../theme"

// One line of the route panel: a figure at the left, its label at the right.
RowLayout {
    id: figure

    property string value
    property color tint: Theme.bodyInk
    property string label
    property alias valueName: valueText.objectName

    spacing: 8
    Layout.fillWidth: true

    Text {
        id: valueText

        text: figure.value
        textFormat: Text.PlainText
        color: figure.tint
        font.family: uiFontFamily
        font.pixelSize: Theme.bodySize
        font.bold: true
        Accessible.role: Accessible.StaticText
        Accessible.name: figure.label + ": " + figure.value
    }
    // The figure's accessible name carries its label already.
    Copy {
        Layout.fillWidth: true
        text: figure.label
        Accessible.ignored: true
    }
}
