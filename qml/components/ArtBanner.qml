import QtQuick
import QtQuick.Layouts
import "../theme"

// A strip of artwork with a title and subtitle over its right side.
Item {
    id: banner

    property url artwork: "../art/hero.jpg"
    property string title
    property string subtitle

    implicitHeight: 140
    Layout.fillWidth: true
    clip: true

    Image {
        anchors.fill: parent
        source: banner.artwork
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 0.45; color: Theme.bannerShadeLight }
            GradientStop { position: 0.64; color: Theme.bannerShadeMiddle }
            GradientStop { position: 1; color: Theme.bannerShadeDeep }
        }
    }

    Column {
        anchors.right: parent.right
        anchors.rightMargin: 22
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width * 0.57

        Copy {
            width: parent.width
            visible: text !== ""
            heading: true
            font.pixelSize: Theme.titleSize
            text: banner.title
        }
        Copy {
            width: parent.width
            visible: text !== ""
            color: Theme.bodyInk
            font.pixelSize: Theme.controlSize
            text: banner.subtitle
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.color: Theme.bannerEdge
    }
}
