import QtQuick
import QtQuick.Controls
import "../theme"

// The text field; a search field keeps room for its magnifier at the right.
TextField {
    id: field

    property bool searchField: false

    implicitHeight: Math.max(39, contentHeight + 10)
    padding: 12
    rightPadding: searchField ? 37 : 12
    color: Theme.ink
    placeholderTextColor: Theme.muted
    selectionColor: Theme.primary
    selectedTextColor: Theme.ink
    font.pixelSize: Theme.controlSize
    Accessible.ignored: !visible

    background: Rectangle {
        radius: 9
        color: field.activeFocus ? Theme.fieldFocusFill : Theme.fieldFill
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? Theme.focusRing : field.hovered ? Theme.controlHover : Theme.controlEdge

        Image {
            visible: field.searchField
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            sourceSize.width: 16
            sourceSize.height: 16
            source: "../icons/search.svg"
        }
    }
}
