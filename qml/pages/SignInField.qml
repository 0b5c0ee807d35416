import QtQuick
import QtQuick.Controls
// IconImage, which tints an icon, has no public counterpart in Qt 6.4.
import QtQuick.Controls.impl
import "../theme"

// A credential field of the sign-in page, scaled with the form, its icon at the right.
TextField {
    id: field

    property real unit: 1
    property real fontScale: 1
    property string glyph
    property color iconColor: Theme.signInLavender

    implicitHeight: Math.max(42, contentHeight + 16 * unit, 60 * unit)
    topPadding: 6 * unit
    bottomPadding: 6 * unit
    leftPadding: 16 * unit
    rightPadding: 31 * unit + 37 * unit
    horizontalAlignment: TextInput.AlignLeft
    verticalAlignment: TextInput.AlignVCenter
    color: Theme.signInFieldInk
    placeholderTextColor: Theme.signInPlaceholder
    selectionColor: Theme.primary
    selectedTextColor: Theme.signInSelectedInk
    font.pixelSize: Math.max(15, 23 * fontScale)
    hoverEnabled: true

    background: Rectangle {
        radius: 11 * field.unit
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.signInFieldStart }
            GradientStop { position: 1; color: Theme.signInFieldEnd }
        }
        border.width: field.activeFocus ? 1.6 : 1
        border.color: field.activeFocus ? Theme.signInFieldFocus : field.hovered ? Theme.signInFieldHover : Theme.signInFieldEdge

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
