import QtQuick
import QtQuick.Controls
// IconImage (the tinted power icon) has no public counterpart in Qt 6.4.
import QtQuick.Controls.impl
import "../theme"

// The round button that starts and stops the connection. Its caption, light and click
// action follow the provider's connection state; the bezel turns while the state is busy.
AbstractButton {
    id: dial

    // The provider's state: 0 disconnected, 1 connecting, 2 connected, 3 disconnecting, 4 error.
    property int connectionState: 0

    readonly property var captions: ["اتصال", "لغو اتصال", "قطع اتصال", "در حال قطع", "اتصال دوباره"]
    readonly property bool connected: connectionState === 2
    readonly property bool busy: connectionState === 1 || connectionState === 3
    readonly property color light: connected ? Theme.success : connectionState === 4 ? Theme.danger : Theme.dialLight
    readonly property bool turning: spin.running

    // What a click asks of the provider in the current state.
    function act() {
        if (connectionState === 0 || connectionState === 4)
            provider.connectSession();
        else if (connectionState === 1)
            provider.cancelConnection();
        else if (connectionState === 2)
            provider.disconnectSession();
    }

    implicitWidth: 208
    implicitHeight: 208
    enabled: connectionState !== 3
    hoverEnabled: true
    text: captions[Math.max(0, Math.min(4, connectionState))]
    Accessible.name: text
    // Assistive technology presses the dial as a click does.
    Accessible.onPressAction: dial.clicked()
    onClicked: act()
    onLightChanged: bezel.requestPaint()
    onConnectedChanged: bezel.requestPaint()

    Canvas {
        id: bezel

        objectName: "dialBezel"
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            const cx = width / 2;
            const cy = height / 2;
            const r = Math.min(width, height) / 2 - 3;
            const turn = 2 * Math.PI;

            const halo = ctx.createRadialGradient(cx, cy, r - 24, cx, cy, r);
            const glow = dial.connected ? Theme.dialHaloConnected : Theme.dialHalo;
            const clear = Qt.rgba(glow.r, glow.g, glow.b, 0);
            halo.addColorStop(0, clear);
            halo.addColorStop(0.44, glow);
            halo.addColorStop(1, clear);
            ctx.fillStyle = halo;
            ctx.beginPath();
            ctx.arc(cx, cy, r, 0, turn, false);
            ctx.arc(cx, cy, r - 24, 0, turn, true);
            ctx.fill();

            for (let i = 0; i < 72; ++i) {
                const major = i % 6 === 0;
                const angle = i * turn / 72;
                const inner = r - (major ? 8 : 3);
                ctx.lineWidth = major ? 2 : 1;
                ctx.strokeStyle = major ? dial.light : Theme.dialMinorTick;
                ctx.beginPath();
                ctx.moveTo(cx + inner * Math.cos(angle), cy + inner * Math.sin(angle));
                ctx.lineTo(cx + r * Math.cos(angle), cy + r * Math.sin(angle));
                ctx.stroke();
            }

            ctx.lineWidth = 3.5;
            for (let k = 0; k < 3; ++k) {
                ctx.strokeStyle = k === 1 ? Theme.dialMiddleArc : dial.light;
                ctx.beginPath();
                ctx.arc(cx, cy, r - 13, k * turn / 3 + 0.06, (k + 1) * turn / 3 - 0.06, false);
                ctx.stroke();
            }
        }

        RotationAnimator on rotation {
            id: spin

            from: 0
            to: 360
            duration: 3500
            loops: Animation.Infinite
            running: dial.busy && !Theme.reduced
            // A stopped bezel rests in its drawn position.
            onRunningChanged: {
                if (!running)
                    bezel.rotation = 0;
            }
        }
    }

    background: null

    contentItem: Item {
        Rectangle {
            anchors.fill: parent
            anchors.margins: 22
            radius: width / 2
            scale: dial.pressed ? 0.96 : 1
            border.width: dial.visualFocus ? 3 : 1
            border.color: dial.visualFocus ? Theme.focusRing : dial.hovered ? dial.light : Theme.dialFaceEdge
            gradient: Gradient {
                GradientStop { position: 0; color: dial.pressed ? Theme.dialFaceTopPressed : dial.hovered ? Theme.dialFaceTopHovered : Theme.dialFaceTop }
                GradientStop { position: 0.42; color: dial.connected ? Theme.dialFaceMiddleConnected : Theme.dialFaceMiddle }
                GradientStop { position: 1; color: Theme.dialFaceBottom }
            }

            Behavior on scale {
                enabled: !Theme.reduced
                NumberAnimation { duration: 150 }
            }

            Canvas {
                anchors.fill: parent
                onPaint: {
                    const ctx = getContext("2d");
                    ctx.reset();
                    const radius = width / 2;
                    const sheen = ctx.createRadialGradient(width * 0.55, height * 0.37, 0, width * 0.55, height * 0.37, radius * 1.42);
                    const fade = Theme.dialSheenFade;
                    sheen.addColorStop(0, Theme.dialSheen);
                    sheen.addColorStop(0.56, fade);
                    sheen.addColorStop(1, Qt.rgba(fade.r, fade.g, fade.b, 0));
                    ctx.fillStyle = sheen;
                    ctx.beginPath();
                    ctx.arc(radius, radius, radius, 0, 2 * Math.PI, false);
                    ctx.fill();
                }
            }

            Rectangle {
                anchors.fill: parent
                anchors.margins: 5
                radius: width / 2
                color: "transparent"
                border.color: Theme.dialInnerRing
            }

            // The caption keeps clear of the inner ring: a long one at a large text size
            // shrinks to fit.
            Column {
                anchors.centerIn: parent
                width: parent.width - 24
                spacing: 2

                IconImage {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 36
                    height: 36
                    sourceSize.width: 36
                    sourceSize.height: 36
                    source: "../icons/power.svg"
                    color: dial.light
                }
                Text {
                    objectName: "dialCaption"
                    width: parent.width
                    text: dial.text
                    color: Theme.ink
                    font.family: uiFontFamily
                    font.pixelSize: Theme.titleSize
                    font.bold: true
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: Theme.captionSize
                    horizontalAlignment: Text.AlignHCenter
                }
            }
        }
    }
}
