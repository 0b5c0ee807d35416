import QtQuick
import QtQuick.Layouts
import "../theme"

// A card with a label above one large value.
Panel {
    id: metric

    property string label
    property string value
    property color tint: Theme.accent

    ColumnLayout {
        width: parent.width
        spacing: 4

        Copy {
            Layout.fillWidth: true
            text: metric.label
        }
        Copy {
            Layout.fillWidth: true
            heading: true
            technical: true
            font.pixelSize: Theme.titleSize
            color: metric.tint
            text: metric.value
        }
    }
}
