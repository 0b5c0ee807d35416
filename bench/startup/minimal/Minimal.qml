import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The yardstick of the start-up benchmark: about the least a Qt Quick Controls window of the
// client's size shows (eight Basic buttons, a canvas, a line of Persian text).
ApplicationWindow {
    width: 930
    height: 569
    visible: true
    title: "توورین"

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16

        Text {
            text: "اتصال به سرور برای بازی‌ها روان‌تر می‌شود."
        }
        Canvas {
            Layout.fillWidth: true
            Layout.fillHeight: true
            onPaint: {
                const context = getContext("2d");
                context.fillStyle = "#8B5CF6";
                context.fillRect(0, 0, width / 2, height / 2);
                context.strokeStyle = "#C4A5FF";
                context.beginPath();
                context.arc(width / 2, height / 2, height / 3, 0, 2 * Math.PI);
                context.stroke();
            }
        }
        GridLayout {
            columns: 4

            Repeater {
                model: 8

                Button {
                    required property int index

                    text: "دکمه " + (index + 1)
                }
            }
        }
    }
}
