import QtQuick
import "../theme"

// A line chart of milliseconds: the values, and optionally a direct series beneath them.
// Entries that are not finite numbers keep their place on the x axis but draw nothing.
Canvas {
    id: chart

    property var values: []
    property var directSeries: []

    readonly property int axisSize: Theme.captionSize
    readonly property int margin: Math.ceil(axisSize * 4.2)
    readonly property real plotHeight: height - 28
    readonly property real scaleMax: Math.max(100, largest(values), largest(directSeries))
    property int hoveredIndex: -1

    function numeric(entry) {
        return typeof entry === "number" && isFinite(entry);
    }

    function largest(series) {
        let result = -Infinity;
        for (let i = 0; i < series.length; ++i) {
            if (numeric(series[i]))
                result = Math.max(result, series[i]);
        }
        return result;
    }

    // The five horizontal lines from the top, each with its label.
    function gridLines() {
        const lines = [];
        for (let i = 0; i <= 4; ++i)
            lines.push({ "y": 12 + i * plotHeight / 4, "label": Math.round(scaleMax * (4 - i) / 4) + " ms" });
        return lines;
    }

    // The drawn points of a series, each with the index it came from.
    function points(series) {
        const result = [];
        const step = (width - margin - 12) / Math.max(1, series.length - 1);
        for (let i = 0; i < series.length; ++i) {
            if (numeric(series[i]))
                result.push({ "index": i, "x": margin + i * step, "y": 12 + plotHeight * (1 - series[i] / scaleMax) });
        }
        return result;
    }

    // The index of the values under the pointer, or -1 when there are no values.
    function indexAt(pointerX) {
        const n = values.length;
        if (n === 0)
            return -1;
        const index = Math.round((pointerX - margin) * (n - 1) / Math.max(1, width - margin - 12));
        return Math.max(0, Math.min(n - 1, index));
    }

    function entryText(entry, unit) {
        return numeric(entry) ? entry + unit : "—";
    }

    function tipText(index) {
        if (index < 0 || index >= values.length)
            return "";
        let text = entryText(values[index], " ms");
        if (index < directSeries.length)
            text += "   /   " + entryText(directSeries[index], " ms");
        return text;
    }

    function drawSeries(ctx, drawn, colour) {
        if (drawn.length === 0)
            return;
        ctx.strokeStyle = colour;
        ctx.lineWidth = 2;
        ctx.beginPath();
        ctx.moveTo(drawn[0].x, drawn[0].y);
        for (let i = 1; i < drawn.length; ++i)
            ctx.lineTo(drawn[i].x, drawn[i].y);
        ctx.stroke();
        ctx.fillStyle = colour;
        for (let i = 0; i < drawn.length; ++i)
            ctx.fillRect(drawn[i].x - 2, drawn[i].y - 2, 4, 4);
    }

    function fillUnder(ctx, drawn) {
        if (drawn.length < 2)
            return;
        const fill = ctx.createLinearGradient(0, 12, 0, height - 16);
        fill.addColorStop(0, Theme.chartFillTop);
        fill.addColorStop(1, Theme.chartFillBottom);
        ctx.fillStyle = fill;
        ctx.beginPath();
        ctx.moveTo(drawn[0].x, height - 16);
        for (let i = 0; i < drawn.length; ++i)
            ctx.lineTo(drawn[i].x, drawn[i].y);
        ctx.lineTo(drawn[drawn.length - 1].x, height - 16);
        ctx.closePath();
        ctx.fill();
    }

    implicitHeight: 160
    onValuesChanged: requestPaint()
    onDirectSeriesChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onAxisSizeChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        ctx.font = axisSize + "px \"" + uiFontFamily + "\", sans-serif";
        ctx.lineWidth = 1;
        const lines = gridLines();
        for (let i = 0; i < lines.length; ++i) {
            ctx.strokeStyle = Theme.chartGrid;
            ctx.beginPath();
            ctx.moveTo(margin - 2, lines[i].y);
            ctx.lineTo(width - 8, lines[i].y);
            ctx.stroke();
            ctx.fillStyle = Theme.muted;
            ctx.fillText(lines[i].label, 0, lines[i].y + 4);
        }
        const drawnValues = points(values);
        fillUnder(ctx, drawnValues);
        drawSeries(ctx, points(directSeries), Theme.chartDirect);
        drawSeries(ctx, drawnValues, Theme.chartLine);
    }

    MouseArea {
        id: pointer

        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        onPositionChanged: mouse => chart.hoveredIndex = chart.indexAt(mouse.x)
        onExited: chart.hoveredIndex = -1
    }

    HoverTip {
        visible: pointer.containsMouse && chart.hoveredIndex >= 0
        text: chart.tipText(chart.hoveredIndex)
    }
}
