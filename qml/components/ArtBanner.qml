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
        objectName: "bannerArtwork"
        anchors.fill: parent
        // Decoded at the size it covers rather than the file's, once the page is laid out and
        // that size is known, so that it is decoded once.
        sourceSize.width: width
        sourceSize.height: height
        source: width > 0 && height > 0 ? banner.artwork : ""
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        // Not kept in the image cache: a page that is left frees its artwork.
        cache: false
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

        // The title (a display name, say) stays on one line, and in a low banner at a large
        // text size it shrinks, so that the subtitle below it keeps its place; an elided title
        // shows whole in its tooltip and to a screen reader.
        Copy {
            id: titleLine

            objectName: "bannerTitle"
            width: parent.width
            height: Math.min(implicitHeight, banner.height - 4 - (subtitleLine.visible ? subtitleLine.height : 0))
            visible: text !== ""
            heading: true
            font.pixelSize: Theme.titleSize
            fontSizeMode: Text.VerticalFit
            minimumPixelSize: Theme.controlSize
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            text: banner.title

            HoverHandler {
                id: titleHover
            }
            Loader {
                active: titleLine.truncated && titleHover.hovered
                sourceComponent: HoverTip {
                    objectName: "bannerTitleTip"
                    parent: titleLine
                    visible: true
                    text: banner.title
                }
            }
        }
        Copy {
            id: subtitleLine

            objectName: "bannerSubtitle"
            width: parent.width
            visible: text !== ""
            color: Theme.bodyInk
            font.pixelSize: Theme.controlSize
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            text: banner.subtitle
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.color: Theme.bannerEdge
    }
}
