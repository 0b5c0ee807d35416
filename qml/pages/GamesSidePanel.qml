import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../theme"
import "../components"

// The side panel of the games page: the selected entries with their launch-file and remove
// buttons, the route, the node's handshake time and the connect button.
Panel {
    id: panel

    // The selected game records, in catalogue order.
    property var entries: []

    readonly property var vm: provider.model
    readonly property int connection: vm.state
    readonly property var captions: ["اتصال", "لغو اتصال", "قطع اتصال", "در حال قطع", "تلاش دوباره"]

    signal launchFileRequested(string id)

    padding: 9

    ColumnLayout {
        anchors.fill: parent
        spacing: 5

        Copy {
            objectName: "gamesSelectedTitle"
            Layout.fillWidth: true
            heading: true
            font.pixelSize: Theme.controlSize
            text: "انتخاب‌شده‌ها (" + persian.fixed(panel.entries.length) + ")"
        }
        Copy {
            objectName: "gamesNothingSelected"
            Layout.fillWidth: true
            visible: panel.entries.length === 0
            color: Theme.muted
            font.pixelSize: Theme.captionSize
            text: "موردی انتخاب نشده"
        }
        Repeater {
            model: panel.entries

            RowLayout {
                id: row

                required property var modelData

                Layout.fillWidth: true
                spacing: 4

                Action {
                    objectName: "launchFile_" + row.modelData.id
                    text: "فایل"
                    Accessible.name: "انتخاب فایل اجرایی " + row.modelData.name
                    onClicked: panel.launchFileRequested(row.modelData.id)
                }
                Action {
                    objectName: "unselect_" + row.modelData.id
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    quiet: true
                    glyph: "close"
                    iconOnLeft: true
                    text: row.modelData.name
                    topPadding: 1
                    bottomPadding: 1
                    horizontalPadding: 6
                    implicitHeight: Math.max(28, implicitContentHeight + topPadding + bottomPadding)
                    Accessible.name: "حذف " + row.modelData.name + " از انتخاب"
                    onClicked: provider.toggleGame(row.modelData.id)
                }
            }
        }
        Item {
            Layout.fillHeight: true
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.border
        }
        Copy {
            Layout.fillWidth: true
            heading: true
            font.pixelSize: Theme.controlSize
            text: "مسیر اتصال"
        }
        ProfilePicker {
            Layout.fillWidth: true
        }
        Copy {
            objectName: "gamesHandshake"
            Layout.fillWidth: true
            color: Theme.success
            font.pixelSize: Theme.captionSize
            text: "دست‌دهی نود   " + (panel.vm.gateway.rtt !== undefined ? persian.fixed(panel.vm.gateway.rtt) : "—")
                  + " میلی‌ثانیه"
        }
        Action {
            objectName: "gamesConnect"
            Layout.fillWidth: true
            primaryAction: true
            text: panel.captions[panel.connection] ?? panel.captions[0]
            enabled: panel.connection !== 3 && (panel.entries.length > 0 || panel.connection === 1 || panel.connection === 2)
            onClicked: {
                if (panel.connection === 1)
                    provider.cancelConnection();
                else if (panel.connection === 2)
                    provider.disconnectSession();
                else
                    provider.connectSession();
            }
        }
    }
}
