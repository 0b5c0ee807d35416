import QtQuick
import QtQuick.Controls
import "../theme"

// The last tile of the dashboard's game grid: opens the catalogue to add more.
AbstractButton {
    id: tile

    implicitHeight: Math.max(85, 78 * Theme.textScale)
    hoverEnabled: true
    text: "افزودن برنامه یا بازی"
    Accessible.name: text
    Accessible.onPressAction: tile.clicked()

    contentItem: Text {
        text: "+"
        color: Theme.accent
        font.family: uiFontFamily
        font.pixelSize: Theme.displaySize
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: 8
        color: tile.hovered ? Theme.elevated : Theme.tileSurface
        border.width: tile.visualFocus ? 2 : 1
        border.color: tile.visualFocus ? Theme.focusRing : Theme.controlHover
    }

    // The tooltip exists only while the tile is hovered.
    Loader {
        active: tile.hovered
        sourceComponent: HoverTip {
            objectName: "tooltip"
            parent: tile
            visible: tile.hovered
            text: tile.text
        }
    }
}
