import QtQuick
import QtQuick.Controls
// IconImage, which tints an icon, has no public counterpart in Qt 6.4.
import QtQuick.Controls.impl
import "../theme"

// A text link of the sign-in page, optionally with an icon at its right end.
AbstractButton {
    id: link

    property real unit: 1
    property real fontScale: 1
    property color tint
    property string glyph

    readonly property bool lit: hovered || visualFocus
    readonly property color ink: lit ? Theme.signInLinkLit : tint

    leftPadding: 3
    rightPadding: 3
    topPadding: 2
    bottomPadding: 2
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(24, implicitContentHeight + 4)
    hoverEnabled: true
    font.bold: true
    font.pixelSize: Math.max(14, 22 * fontScale)
    Accessible.name: text
    Accessible.ignored: !visible
    Accessible.onPressAction: {
        if (enabled)
            clicked();
    }

    contentItem: Row {
        spacing: 6 * link.unit

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: link.text
            font.family: link.font.family
            font.bold: true
            font.pixelSize: link.font.pixelSize
            color: link.ink

            // The hover line runs below the descenders: the font's own underline crosses the
            // lower strokes of Persian letters and reads as a strike-through.
            Rectangle {
                visible: link.lit
                anchors.top: parent.bottom
                anchors.topMargin: Math.max(1, 2 * link.unit)
                width: parent.contentWidth
                height: Math.max(1, 2 * link.unit)
                radius: height / 2
                color: link.ink
            }
        }
        IconImage {
            anchors.verticalCenter: parent.verticalCenter
            visible: link.glyph !== ""
            width: 22 * link.unit
            height: width
            sourceSize.width: width
            sourceSize.height: height
            source: link.glyph !== "" ? "../icons/" + link.glyph + ".svg" : ""
            color: link.ink
        }
    }
}
