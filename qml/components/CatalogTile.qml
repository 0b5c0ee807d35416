import QtQuick
import QtQuick.Controls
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
    Accessible.name: entry.name
    Accessible.checkable: true
    Accessible.checked: selected

    background: Rectangle {
        radius: 8
        color: tile.selected ? "#35203f" : "#211827"
        border.width: tile.selected || tile.visualFocus ? 2 : 1
        border.color: tile.visualFocus ? Theme.focusRing
                    : tile.selected ? "#ce8bff"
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
            color: "#973ee5"

            IconImage {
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
            Accessible.name: "علاقه‌مندی " + tile.entry.name
            Accessible.checkable: true
            Accessible.checked: tile.favorite
            onClicked: tile.favoriteRequested()

            background: Rectangle {
                radius: 6
                color: "#d91a1124"
            }
            contentItem: Item {
                IconImage {
                    anchors.centerIn: parent
                    width: 17
                    height: 17
                    sourceSize.width: 17
                    sourceSize.height: 17
                    source: "../icons/star.svg"
                    color: tile.favorite ? "#ffd16b" : "#ffffff"
                }
            }
        }
    }

    HoverTip {
        visible: tile.hovered
        text: tile.entry.name
    }
}
