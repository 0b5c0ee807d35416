import QtQuick
import QtQuick.Controls
import "../theme"

// A switch with its caption to the right of the pill.
Switch {
    id: control

    function activate() {
        if (!enabled)
            return;
        toggle();
        toggled();
        clicked();
    }

    implicitHeight: 37
    leftPadding: 54
    Accessible.name: text
    Accessible.ignored: !visible
    // Through accessibility the switch flips as a click would flip it, signals included.
    Accessible.onPressAction: activate()
    Accessible.onToggleAction: activate()

    indicator: Rectangle {
        x: 3
        y: (control.height - height) / 2
        width: 39
        height: 21
        radius: height / 2
        color: control.checked ? Theme.toggleOn : Theme.toggleOff
        border.color: control.activeFocus ? Theme.accent : control.checked ? Theme.bright : Theme.toggleEdge

        Rectangle {
            x: control.checked ? 20 : 3
            y: 3
            width: 15
            height: 15
            radius: width / 2
            color: control.enabled ? Theme.ink : Theme.toggleKnobDisabled

            Behavior on x {
                enabled: !Theme.reduced
                NumberAnimation { duration: 150 }
            }
        }
    }

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.enabled ? Theme.ink : Theme.disabledInk
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        elide: Text.ElideRight
    }
}
