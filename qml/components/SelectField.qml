import QtQuick
import QtQuick.Controls
import "../theme"

// The drop-down list.
ComboBox {
    id: control

    // As wide as its longest entry, so that no choice is elided where the row has room.
    property bool fitsEntries: false

    implicitHeight: Math.max(39, implicitContentHeight + 10)
    implicitWidth: Math.max(88, implicitContentWidth + leftPadding + rightPadding,
                            Math.ceil(entryWidths.implicitWidth) + leftPadding + rightPadding)
    leftPadding: 12
    rightPadding: 38
    font.pixelSize: Theme.controlSize
    hoverEnabled: true
    Accessible.ignored: !visible
    // Pressed through accessibility, the drop-down opens its list.
    Accessible.onPressAction: {
        if (enabled)
            popup.open();
    }

    // The entries' texts, laid out unseen: the column is as wide as the longest.
    Column {
        id: entryWidths

        visible: false

        Repeater {
            model: control.fitsEntries ? control.model : []

            Text {
                required property var modelData

                text: control.textRole ? modelData[control.textRole] : modelData
                textFormat: Text.PlainText
                font: control.font
            }
        }
    }

    contentItem: Text {
        text: control.displayText
        textFormat: Text.PlainText
        font: control.font
        color: Theme.ink
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    indicator: Rectangle {
        x: control.width - width - 7
        y: (control.height - height) / 2
        width: 24
        height: 24
        radius: 7
        color: control.popup.visible ? Theme.fieldStepPressed : Theme.fieldStep

        Canvas {
            anchors.centerIn: parent
            width: 11
            height: 7
            rotation: control.popup.visible ? 180 : 0
            onPaint: {
                const ctx = getContext("2d");
                ctx.reset();
                ctx.strokeStyle = Theme.chevron;
                ctx.lineWidth = 1.6;
                ctx.lineCap = "round";
                ctx.lineJoin = "round";
                ctx.beginPath();
                ctx.moveTo(1, 1);
                ctx.lineTo(width / 2, height - 1);
                ctx.lineTo(width - 1, 1);
                ctx.stroke();
            }

            Behavior on rotation {
                enabled: !Theme.reduced
                NumberAnimation { duration: 150 }
            }
        }
    }

    background: Rectangle {
        radius: 9
        color: control.pressed ? Theme.selectPressedFill : Theme.selectFill
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? Theme.focusRing
                    : control.popup.visible || control.hovered ? Theme.controlHover : Theme.controlEdge
    }

    delegate: ItemDelegate {
        id: option

        required property var model
        required property int index

        width: ListView.view ? ListView.view.width : implicitWidth
        implicitHeight: Math.max(36, implicitContentHeight + 8)
        topPadding: 4
        bottomPadding: 4
        highlighted: control.highlightedIndex === index
        text: control.textRole ? (Array.isArray(control.model) ? model.modelData[control.textRole] : model[control.textRole])
                               : model.modelData
        Accessible.name: text
        Accessible.onPressAction: option.clicked()

        contentItem: Text {
            text: option.text
            textFormat: Text.PlainText
            font: control.font
            color: control.currentIndex === option.index ? Theme.ink : Theme.bodyInk
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }

        background: Rectangle {
            radius: 6
            color: option.highlighted ? Theme.optionHighlight : control.currentIndex === option.index ? Theme.optionCurrent : "transparent"
        }
    }

    popup: Popup {
        y: control.height + 4
        width: control.width
        height: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, control.Window.height * 0.55)
        padding: 5
        margins: 6

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            boundsBehavior: Flickable.StopAtBounds

            ScrollIndicator.vertical: ScrollIndicator {
                // A bar of its own: the toolkit's fade-out cannot be switched off for
                // reduced motion.
                contentItem: Rectangle {
                    readonly property ScrollIndicator indicator: parent as ScrollIndicator
                    readonly property bool shown: indicator !== null && indicator.active

                    implicitWidth: 2
                    implicitHeight: 2
                    color: Theme.controlHover
                    visible: indicator !== null && indicator.size < 1.0
                    opacity: shown ? 0.75 : 0

                    Behavior on opacity {
                        enabled: !Theme.reduced
                        NumberAnimation { duration: 200 }
                    }
                }
            }
        }

        background: Rectangle {
            radius: 11
            color: Theme.popupSurface
            border.color: Theme.controlHover
        }
    }
}
