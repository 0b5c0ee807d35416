import QtQuick
import QtQuick.Layouts

// The heading of a card with its icon at the right.
RowLayout {
    id: row

    property string title
    property string glyph

    spacing: 7
    Layout.fillWidth: true

    Copy {
        Layout.fillWidth: true
        heading: true
        text: row.title
    }
    Image {
        Layout.preferredWidth: 20
        Layout.preferredHeight: 20
        sourceSize.width: 20
        sourceSize.height: 20
        source: row.glyph !== "" ? "../icons/" + row.glyph + ".svg" : ""
    }
}
