import QtQuick
import "../theme"

// The brand mark at the top of the sidebar, over a soft glow.
Item {
    implicitWidth: 148
    implicitHeight: 70
    Accessible.role: Accessible.Graphic
    Accessible.name: "لگوی توورین"
    Accessible.ignored: !visible

    Canvas {
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            ctx.save();
            ctx.translate(width * 0.5, height * 0.43);
            ctx.scale(1, height / width);
            const glow = ctx.createRadialGradient(0, 0, 0, 0, 0, width * 0.48);
            glow.addColorStop(0, Theme.brandGlow);
            glow.addColorStop(1, Theme.brandGlowRim);
            ctx.fillStyle = glow;
            ctx.fillRect(-width / 2, -width, width, 2 * width);
            ctx.restore();
        }
    }

    Image {
        anchors.centerIn: parent
        width: 63
        height: 63
        source: "../icons/login-brand.png"
        sourceClipRect: Qt.rect(0, 0, 180, 178)
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
}
