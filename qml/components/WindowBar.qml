import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl

// The bar across the top of the frameless window: brand, name, minimise and close.
// Dragging it moves the window.
Rectangle {
    id: bar

    required property Window host

    height: Math.min(48, Math.max(36, Math.round(host.width * 0.033)))
    color: "#170d23"

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: "#4c2b61"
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
            color: "#756083"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "توورین"
            color: "#d6c5e3"
            font.family: uiFontFamily
            font.pixelSize: Math.round(bar.height * 0.41)
        }
    }

    Row {
        anchors.right: parent.right
        height: parent.height

        Repeater {
            model: [
                { "glyph": "minimize", "name": "کمینه کردن", "active": "#382340" },
                { "glyph": "close", "name": "بستن", "active": "#a83a53" }
            ]

            AbstractButton {
                id: button

                required property var modelData

                objectName: "window-" + modelData.glyph
                width: Math.round(bar.height * 1.23)
                height: bar.height
                hoverEnabled: true
                Accessible.name: modelData.name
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
                        color: "#eee4f6"
                    }
                }
            }
        }
    }
}
