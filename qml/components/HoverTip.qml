import QtQuick
import QtQuick.Controls
import "../theme"

// The tooltip of every control.
ToolTip {
    id: tip

    delay: 350
    horizontalPadding: 10
    verticalPadding: 4
    margins: 6
    font.family: uiFontFamily
    font.pixelSize: Theme.captionSize

    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        font: tip.font
        color: Theme.ink
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }

    background: Rectangle {
        radius: 8
        color: Theme.tipSurface
        border.color: Theme.tipEdge
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.reduced ? 0 : 110 }
    }
}
