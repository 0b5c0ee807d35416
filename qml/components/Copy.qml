import QtQuick
import QtQuick.Controls
import "../theme"

// Body text, or a heading; right-aligned Persian unless technical.
Label {
    property bool heading: false
    property bool technical: false

    color: heading ? Theme.ink : Theme.bodyInk
    font.pixelSize: heading ? Theme.sectionSize : Theme.bodySize
    font.bold: heading
    horizontalAlignment: technical ? Text.AlignLeft : Text.AlignRight
    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
}
