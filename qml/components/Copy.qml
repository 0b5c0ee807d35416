import QtQuick
import QtQuick.Controls
import "../theme"

// Body text, or a heading; right-aligned Persian unless technical.
// In the accessibility tree it is a static text named by its text (Qt 6.4 keeps a label's role,
// so a heading is a static text too); hidden, it leaves the tree.
Label {
    property bool heading: false
    property bool technical: false

    color: heading ? Theme.ink : Theme.bodyInk
    font.pixelSize: heading ? Theme.sectionSize : Theme.bodySize
    font.bold: heading
    horizontalAlignment: technical ? Text.AlignLeft : Text.AlignRight
    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Accessible.ignored: !visible
}
