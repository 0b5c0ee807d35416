import QtQuick
import "../theme"
import "../components"

// The heading strip of the games page: artwork fading into the strip at the left, the tab's
// title and a short prompt at the right.
Rectangle {
    id: strip

    property string title

    implicitHeight: Math.max(50, heading.implicitHeight + 6)
    color: Theme.headingStrip
    clip: true

    Image {
        width: parent.width * 0.59
        height: parent.height
        // Decoded at the size it covers, once the page is laid out (see ArtBanner).
        sourceSize.width: width
        sourceSize.height: height
        source: width > 0 && height > 0 ? "../art/catalog/heading.jpg" : ""
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        Accessible.ignored: true

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.48; color: "transparent" }
                GradientStop { position: 1; color: Theme.headingStrip }
            }
        }
    }

    Column {
        id: heading

        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter

        Copy {
            objectName: "gamesHeadingTitle"
            anchors.right: parent.right
            heading: true
            wrapMode: Text.NoWrap
            text: strip.title
        }
        Copy {
            anchors.right: parent.right
            wrapMode: Text.NoWrap
            color: Theme.muted
            font.pixelSize: Theme.captionSize
            text: "برای اتصال، موارد دلخواهت را انتخاب کن."
        }
    }
}
