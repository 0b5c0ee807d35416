import QtQuick
import QtQuick.Controls
// IconImage, which tints an icon, has no public counterpart in Qt 6.4.
import QtQuick.Controls.impl
import "../theme"

// The bar across the top of the frameless window: brand, name, minimise and close.
// Dragging it moves the window.
Rectangle {
    id: bar

    required property Window host

    height: Math.min(48, Math.max(36, Math.round(host.width * 0.033)))
    color: Theme.windowBar

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.windowBarLine
    }

    MouseArea {
        anchors.fill: parent
        onPressed: bar.host.startSystemMove()
    }

    Row {
        x: 17
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Image {
            anchors.verticalCenter: parent.verticalCenter
            height: bar.height * 0.61
            width: height * 168 / 39
            source: "../icons/title-brand.png"
            smooth: true
            mipmap: true
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: bar.height * 0.39
            color: Theme.windowBarSeparator
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "توورین"
            color: Theme.windowBarName
            font.family: uiFontFamily
            font.pixelSize: Math.round(bar.height * 0.41)
        }
    }

    Row {
        anchors.right: parent.right
        height: parent.height

        Repeater {
            model: [
                { "glyph": "minimize", "name": "کمینه کردن", "active": Theme.minimizeActive },
                { "glyph": "close", "name": "بستن", "active": Theme.closeActive }
            ]

            AbstractButton {
                id: button

                required property var modelData

                objectName: "window-" + modelData.glyph
                width: Math.round(bar.height * 1.23)
                height: bar.height
                hoverEnabled: true
                Accessible.name: modelData.name
                Accessible.onPressAction: button.clicked()
                onClicked: modelData.glyph === "close" ? bar.host.close() : bar.host.showMinimized()

                background: Rectangle {
                    color: button.hovered || button.pressed || button.visualFocus ? button.modelData.active : "transparent"
                }
                contentItem: Item {
                    IconImage {
                        anchors.centerIn: parent
                        width: Math.round(bar.height * 0.46)
                        height: width
                        sourceSize.width: width
                        sourceSize.height: height
                        source: "../icons/" + button.modelData.glyph + ".svg"
                        color: Theme.windowBarIcon
                    }
                }
            }
        }
    }
}
