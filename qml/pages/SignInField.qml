import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl

// A credential field of the sign-in page, scaled with the form, its icon at the right.
TextField {
    id: field

    property real unit: 1
    property real fontScale: 1
    property string glyph
    property color iconColor: "#cbb2db"

    implicitHeight: Math.max(42, contentHeight + 16 * unit, 60 * unit)
    topPadding: 6 * unit
    bottomPadding: 6 * unit
    leftPadding: 16 * unit
    rightPadding: 31 * unit + 37 * unit
    horizontalAlignment: TextInput.AlignLeft
    verticalAlignment: TextInput.AlignVCenter
    color: "#f7edf9"
    placeholderTextColor: "#a68bb6"
    selectionColor: "#8b5cf6"
    selectedTextColor: "#ffffff"
    font.pixelSize: Math.max(15, 23 * fontScale)
    hoverEnabled: true

    background: Rectangle {
        radius: 11 * field.unit
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#291633" }
            GradientStop { position: 1; color: "#23142e" }
        }
        border.width: field.activeFocus ? 1.6 : 1
        border.color: field.activeFocus ? "#d89aff" : field.hovered ? "#bd89d3" : "#9664ab"

        IconImage {
            anchors.right: parent.right
            anchors.rightMargin: 20 * field.unit
            anchors.verticalCenter: parent.verticalCenter
            width: 31 * field.unit
            height: width
            sourceSize.width: width
            sourceSize.height: height
            source: field.glyph !== "" ? "../icons/" + field.glyph + ".svg" : ""
            color: field.iconColor
        }
    }
}
