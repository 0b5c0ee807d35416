import QtQuick
import QtQuick.Controls
// IconImage, which tints an icon, has no public counterpart in Qt 6.4.
import QtQuick.Controls.impl
import "../theme"

// The standard button: filled, accent, destructive or quiet, with an optional icon.
Button {
    id: control

    property bool accent: false
    property bool primaryAction: false
    property bool destructive: false
    property bool quiet: false
    property bool iconOnLeft: false
    property string glyph: ""
    property string hint: ""
    property string label: text
    // A caption too wide for the button goes on to a second line; without wrapping it is
    // elided on one.
    property bool wrapCaption: true

    readonly property bool iconOnly: glyph !== "" && label === ""
    readonly property real iconSpace: glyph !== "" ? (label !== "" ? 25 : 18) : 0
    readonly property real captionRoom: availableWidth - iconSpace
    // Measured in bold (see captionMetrics), the number of lines stays the same whether the
    // caption is bold or not. The caption of a quiet button (a destination of the sidebar,
    // which turns bold when selected) may shrink to 80 % of its size before it wraps.
    readonly property int captionLines: wrapCaption && captionMetrics.implicitWidth * (quiet ? 0.8 : 1) > captionRoom ? 2 : 1
    readonly property bool filled: enabled && primaryAction && !destructive
    readonly property color foreground: !enabled ? Theme.disabledInk
                                                 : destructive ? Theme.danger
                                                 : filled ? Theme.actionFilledInk
                                                 : accent ? Theme.actionAccentInk : Theme.bodyInk
    readonly property var fills: !enabled ? [Theme.actionDisabledFill, Theme.actionDisabledFill]
                                          : filled ? [Theme.actionFilledStart, Theme.actionFilledEnd]
                                          : destructive ? [Theme.actionDestructiveStart, Theme.actionDestructiveEnd]
                                          : accent ? [Theme.actionAccentStart, Theme.actionAccentEnd]
                                          : quiet ? ["transparent", "transparent"]
                                          : [Theme.actionFillStart, Theme.actionFillEnd]

    hoverEnabled: true
    horizontalPadding: iconOnly ? 8 : 13
    verticalPadding: 5
    implicitHeight: Math.max(quiet ? 37 : 39, implicitContentHeight + topPadding + bottomPadding)
    implicitWidth: iconOnly ? implicitHeight : implicitContentWidth + leftPadding + rightPadding
    font.pixelSize: Theme.controlSize
    font.bold: enabled && (filled || accent)
    // An icon-only button is named by its tooltip. A hidden button leaves the accessibility
    // tree.
    Accessible.name: label !== "" ? label : hint
    Accessible.ignored: !visible
    // Qt 6.4 reports no disabled state, and its buttons do not click when pressed through
    // accessibility: the press clicks here, and only while enabled.
    Accessible.onPressAction: {
        if (!enabled)
            return;
        if (checkable) {
            toggle();
            toggled();
        }
        clicked();
    }

    contentItem: Item {
        implicitWidth: control.iconSpace + Math.ceil(captionMetrics.implicitWidth)
        implicitHeight: Math.max(control.glyph !== "" ? 18 : 0, control.label !== "" ? captionMetrics.implicitHeight * control.captionLines : 0)

        Row {
            readonly property bool edgeAligned: control.quiet && control.label !== ""

            x: edgeAligned ? (control.iconOnLeft ? 0 : parent.width - width) : (parent.width - width) / 2
            anchors.verticalCenter: parent.verticalCenter
            spacing: 7
            layoutDirection: control.iconOnLeft ? Qt.LeftToRight : Qt.RightToLeft

            IconImage {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.glyph !== ""
                width: 18
                height: 18
                sourceSize.width: 18
                sourceSize.height: 18
                source: control.glyph !== "" ? "../icons/" + control.glyph + ".svg" : ""
                color: control.foreground
            }
            // A caption wider than the button (a long one at a large text size) goes on to a
            // second line rather than losing its end.
            Text {
                objectName: "caption"
                anchors.verticalCenter: parent.verticalCenter
                visible: control.label !== ""
                width: Math.min(Math.ceil(captionMetrics.implicitWidth), control.captionRoom)
                text: control.label
                textFormat: Text.PlainText
                font: control.font
                color: control.foreground
                horizontalAlignment: parent.edgeAligned ? (control.iconOnLeft ? Text.AlignLeft : Text.AlignRight) : Text.AlignHCenter
                wrapMode: control.captionLines > 1 ? Text.Wrap : Text.NoWrap
                fontSizeMode: control.quiet && control.captionLines === 1 ? Text.HorizontalFit : Text.FixedSize
                minimumPixelSize: Math.floor(control.font.pixelSize * 0.8)
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }

    background: Rectangle {
        radius: control.iconOnly ? height / 2 : 9
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: control.fills[0] }
            GradientStop { position: 1; color: control.fills[1] }
        }
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? Theme.focusRing
                    : control.hovered ? Theme.controlHover
                    : control.quiet && !control.accent ? "transparent"
                    : control.filled ? Theme.actionFilledEdge
                    : control.destructive ? Theme.actionDestructiveEdge
                    : control.accent ? Theme.actionAccentEdge : Theme.controlEdge

        Rectangle {
            anchors.fill: parent
            anchors.margins: 2
            radius: Math.max(0, parent.radius - 2)
            color: control.pressed ? Theme.pressShade : Theme.hoverLight
            opacity: !control.enabled ? 0 : control.pressed ? 0.23 : control.hovered ? 0.08 : 0

            Behavior on opacity {
                enabled: !Theme.reduced
                NumberAnimation { duration: 150 }
            }
        }

        Rectangle {
            visible: control.quiet && control.accent
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 3
            height: parent.height * 0.47
            radius: 2
            color: Theme.currentMarker
        }
    }

    // The caption's width on one line in bold, measured the way the caption itself is laid
    // out: the button keeps its size when its caption turns bold (selected, enabled).
    Text {
        id: captionMetrics

        visible: false
        text: control.label
        textFormat: Text.PlainText
        font.family: control.font.family
        font.pixelSize: control.font.pixelSize
        font.bold: true
    }

    // The tooltip exists only while the button is hovered, not with every button.
    Loader {
        active: control.hint !== "" && control.hovered
        sourceComponent: HoverTip {
            objectName: "tooltip"
            parent: control
            visible: control.hovered
            text: control.hint
        }
    }
}
