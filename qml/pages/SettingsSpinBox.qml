import QtQuick
import QtQuick.Controls
import "../theme"

// A number field with a minus button at its left and a plus button at its right; the value
// is shown in Persian digits.
SpinBox {
    id: control

    // The range under the names through which accessibility reads it.
    readonly property int minimumValue: from
    readonly property int maximumValue: to

    implicitWidth: 150
    implicitHeight: Math.max(39, implicitContentHeight + 10)
    leftPadding: 44
    rightPadding: 44
    font.pixelSize: Theme.controlSize
    hoverEnabled: true
    textFromValue: value => persian.fixed(value, 0)

    contentItem: Text {
        text: control.displayText
        textFormat: Text.PlainText
        font: control.font
        color: control.enabled ? Theme.ink : Theme.disabledInk
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    down.indicator: Rectangle {
        x: 7
        y: (control.height - height) / 2
        width: 30
        height: control.height - 12
        radius: 7
        color: control.down.pressed ? Theme.fieldStepPressed : Theme.fieldStep
        opacity: enabled ? 1 : 0.45

        Rectangle {
            anchors.centerIn: parent
            width: 11
            height: 2
            radius: 1
            color: Theme.accent
        }
    }

    up.indicator: Rectangle {
        x: control.width - width - 7
        y: (control.height - height) / 2
        width: 30
        height: control.height - 12
        radius: 7
        color: control.up.pressed ? Theme.fieldStepPressed : Theme.fieldStep
        opacity: enabled ? 1 : 0.45

        Rectangle {
            anchors.centerIn: parent
            width: 11
            height: 2
            radius: 1
            color: Theme.accent
        }
        Rectangle {
            anchors.centerIn: parent
            width: 2
            height: 11
            radius: 1
            color: Theme.accent
        }
    }

    background: Rectangle {
        radius: 9
        color: Theme.fieldFill
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? Theme.focusRing : control.hovered ? Theme.controlHover : Theme.controlEdge
    }
}
