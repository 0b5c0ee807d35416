import QtQuick
import "../theme"

// The delay gauge: an upper half ring with its scale ticks, the reading in its middle.
Canvas {
    id: gauge

    property string reading: "—"

    readonly property real centreX: width / 2
    readonly property real centreY: height - 16

    function drawRing(ctx) {
        const fill = ctx.createLinearGradient(centreX - 111, 0, centreX + 111, 0);
        fill.addColorStop(0, Theme.gaugeLow);
        fill.addColorStop(1, Theme.gaugeHigh);
        ctx.strokeStyle = fill;
        ctx.lineWidth = 12;
        ctx.beginPath();
        ctx.arc(centreX, centreY, 105, Math.PI, 2 * Math.PI);
        ctx.stroke();
    }

    // 25 ticks, 7.5 degrees apart from the left end of the ring; every fourth is longer.
    function drawTicks(ctx) {
        for (let i = 0; i <= 24; ++i) {
            const major = i % 4 === 0;
            const angle = Math.PI + i * Math.PI / 24;
            const inner = major ? 86 : 91;
            ctx.strokeStyle = major ? Theme.gaugeMajorTick : Theme.gaugeTick;
            ctx.lineWidth = major ? 2 : 1;
            ctx.beginPath();
            ctx.moveTo(centreX + inner * Math.cos(angle), centreY + inner * Math.sin(angle));
            ctx.lineTo(centreX + 99 * Math.cos(angle), centreY + 99 * Math.sin(angle));
            ctx.stroke();
        }
    }

    implicitWidth: 248
    implicitHeight: 140

    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        drawRing(ctx);
        drawTicks(ctx);
    }

    Text {
        objectName: "pingGaugeReading"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        text: gauge.reading
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignLeft
        color: Theme.success
        font.pixelSize: Theme.displaySize
        font.bold: true
        // The ring is drawing only; the reading is what a screen reader gets.
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
