import QtQuick
import QtQuick.Controls
// IconImage, which tints an icon, has no public counterpart in Qt 6.4.
import QtQuick.Controls.impl
import QtQuick.Layouts
import "../theme"

// One game or application of the catalogue: artwork, name, selection badge and star.
Button {
    id: tile

    required property var entry
    required property bool selected
    required property bool favorite

    readonly property string artwork: String(entry.id).startsWith("local:") ? "../icons/game.svg"
                                    : entry.application ? "../icons/catalog/" + entry.id + ".png"
                                    : "../art/catalog/" + entry.id + ".jpg"

    signal favoriteRequested()

    implicitHeight: Math.max(85, 78 * Theme.textScale)
    padding: 2
    hoverEnabled: true
    // A checkable button, so that the tree reports a check box checked while selected; the
    // selection is the page's to change, so a click leaves the check mark bound to it.
    checkable: true
    checked: selected
    Accessible.name: entry.name
    Accessible.ignored: !visible
    Accessible.onPressAction: {
        if (enabled)
            clicked();
    }
    Accessible.onToggleAction: {
        if (enabled)
            clicked();
    }
    onToggled: checked = Qt.binding(() => selected)

    background: Rectangle {
        radius: 8
        color: tile.selected ? Theme.tileSelectedSurface : Theme.tileSurface
        border.width: tile.selected || tile.visualFocus ? 2 : 1
        border.color: tile.visualFocus ? Theme.focusRing
                    : tile.selected ? Theme.tileSelectedEdge
                    : tile.hovered ? Theme.controlHover : Theme.border
    }

    contentItem: Item {
        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            Image {
                objectName: "tileArtwork"
                Layout.fillWidth: true
                Layout.fillHeight: true
                source: tile.artwork
                // Artwork decoded at half its size (160 wide), which no tile of the fixed
                // window exceeds; an icon at 96 pixels high.
                sourceSize.width: tile.artwork.endsWith(".jpg") ? 160 : 0
                sourceSize.height: tile.artwork.endsWith(".jpg") ? 0 : 96
                fillMode: tile.artwork.endsWith(".jpg") ? Image.PreserveAspectCrop : Image.PreserveAspectFit
                clip: true
                asynchronous: true
            }
            Text {
                Layout.fillWidth: true
                Layout.minimumHeight: 19
                text: tile.entry.name
                textFormat: Text.PlainText
                color: Theme.ink
                font.pixelSize: Theme.captionSize
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
        }

        Rectangle {
            visible: tile.selected
            width: 22
            height: 22
            radius: 11
            color: Theme.tileBadge

            Image {
                anchors.centerIn: parent
                width: 15
                height: 15
                sourceSize.width: 15
                sourceSize.height: 15
                source: "../icons/check.svg"
            }
        }

        AbstractButton {
            objectName: "favoriteStar"
            anchors.top: parent.top
            anchors.right: parent.right
            width: 27
            height: 27
            checkable: true
            checked: tile.favorite
            Accessible.name: "علاقه‌مندی " + tile.entry.name
            Accessible.onPressAction: {
                if (enabled)
                    clicked();
            }
            Accessible.onToggleAction: {
                if (enabled)
                    clicked();
            }
            onToggled: checked = Qt.binding(() => tile.favorite)
            onClicked: tile.favoriteRequested()

            background: Rectangle {
                radius: 6
                color: Theme.starBackdrop
            }
            contentItem: Item {
                IconImage {
                    anchors.centerIn: parent
                    width: 17
                    height: 17
                    sourceSize.width: 17
                    sourceSize.height: 17
                    source: "../icons/star.svg"
                    color: tile.favorite ? Theme.favoriteStar : Theme.starIdle
                }
            }
        }
    }

    // The tooltip exists only while the tile is hovered, not with every tile.
    Loader {
        active: tile.hovered
        sourceComponent: HoverTip {
            objectName: "tooltip"
            parent: tile
            visible: tile.hovered
            text: tile.entry.name
        }
    }
}
