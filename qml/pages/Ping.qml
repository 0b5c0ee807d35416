import QtQuick
import QtQuick.Layouts
import "../theme"
import "../components"

// The live handshake test: record the running session's round-trip time, see the latest
// tests, the gauge of the newest one and the chart of the recorded samples.
ColumnLayout {
    id: page

    readonly property var vm: provider.model
    readonly property var tests: vm.tests
    readonly property var last: tests.length > 0 ? tests[0] : null
    readonly property string gatewayId: vm.gateway.id !== undefined ? vm.gateway.id : ""

    spacing: 16

    GridLayout {
        readonly property bool wide: page.width >= 660

        Layout.fillWidth: true
        columns: wide ? 2 : 1
        columnSpacing: 12
        rowSpacing: 16

        Panel {
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: !parent.wide
            Layout.preferredWidth: 240

            ColumnLayout {
                width: parent.width
                spacing: 8

                ArtBanner {
                    artwork: "../art/gateways.jpg"
                    implicitHeight: 95
                    Accessible.ignored: true
                }
                PanelTitle {
                    title: "آخرین تست‌ها"
                    glyph: "report"
                }
                Copy {
                    Layout.fillWidth: true
                    text: "زمان آخرین دست‌دهی WireGuard با نود"
                }
                Copy {
                    objectName: "pingNoTests"
                    Layout.fillWidth: true
                    visible: page.tests.length === 0
                    text: "هنوز تستی ثبت نشده است."
                }
                ColumnLayout {
                    objectName: "pingTests"
                    Layout.fillWidth: true
                    spacing: 6

                    Repeater {
                        model: page.tests.slice(0, 8)

                        Copy {
                            required property var modelData

                            Layout.fillWidth: true
                            technical: true
                            font.pixelSize: Theme.captionSize
                            text: modelData.time + "   ·   " + modelData.server + "   ·   "
                                  + modelData.rtt + " ms"
                        }
                    }
                }
            }
        }

        Panel {
            Layout.alignment: Qt.AlignTop

            ColumnLayout {
                width: parent.width
                spacing: 10

                PanelTitle {
                    title: "سنجش تأخیر گیت‌وی"
                    glyph: "speed"
                }
                Copy {
                    objectName: "pingNextTarget"
                    Layout.fillWidth: true
                    text: "مقصد تست بعدی، گیت‌وی  " + (page.gatewayId !== "" ? page.gatewayId : "—")
                }
                PingGauge {
                    objectName: "pingGauge"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 248
                    Layout.preferredHeight: 140
                    reading: page.last ? page.last.rtt + " ms" : "—"
                }
                Action {
                    objectName: "pingRecord"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 165
                    Layout.minimumWidth: implicitWidth
                    primaryAction: true
                    glyph: "speed"
                    text: "ثبت زمان دست‌دهی"
                    onClicked: provider.runTest()
                }
                Copy {
                    objectName: "pingLastServer"
                    Layout.fillWidth: true
                    text: "آخرین تست  " + (page.last ? page.last.server : "—")
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    Metric {
                        objectName: "pingJitter"
                        label: "نوسان"
                        value: "—"
                    }
                    Metric {
                        objectName: "pingLoss"
                        label: "افت بسته"
                        value: "—"
                    }
                }
            }
        }
    }

    Panel {
        ColumnLayout {
            width: parent.width
            spacing: 8

            Copy {
                Layout.fillWidth: true
                heading: true
                text: "نمودار نمونه‌های RTT"
            }
            Chart {
                objectName: "pingChart"
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                values: page.vm.samples
                Accessible.role: Accessible.Chart
                Accessible.name: "نمودار نمونه‌های RTT"
            }
        }
    }
}
