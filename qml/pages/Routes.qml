import QtQuick
import QtQuick.Layouts
import "../components"

// The path of the selected games through the chosen node, the choice of route, a route check,
// and the games the routing policy covers with their launch files.
ColumnLayout {
    id: page

    readonly property var vm: provider.model
    readonly property string nodeName: vm.gateway.name ?? "—"
    readonly property var steps: [
        { glyph: "home", caption: "دستگاه کاربر" },
        { glyph: "route", caption: vm.gateway.routeName ?? "—" },
        { glyph: "server", caption: nodeName },
        { glyph: "game", caption: "مقصد بازی" }
    ]
    readonly property var coveredGames: vm.games.filter(game => vm.selected.indexOf(game.id) >= 0)

    spacing: 16

    Panel {
        ColumnLayout {
            width: parent.width
            spacing: 10

            Copy {
                Layout.fillWidth: true
                heading: true
                text: "فقط بازی‌های انتخاب‌شده"
            }

            Grid {
                id: path

                readonly property real cellWidth: (width - (columns - 1) * columnSpacing) / columns

                objectName: "routesPath"
                Layout.fillWidth: true
                layoutDirection: Qt.RightToLeft
                columns: page.width > 580 ? 4 : 2
                columnSpacing: 8
                rowSpacing: 8

                Repeater {
                    model: page.steps

                    Panel {
                        required property var modelData
                        required property int index

                        objectName: "routesStep" + index
                        width: path.cellWidth
                        padding: 10

                        Column {
                            width: parent.width
                            spacing: 6

                            Image {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 30
                                height: 30
                                sourceSize.width: 30
                                sourceSize.height: 30
                                source: "../icons/" + modelData.glyph + ".svg"
                            }
                            Copy {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                text: modelData.caption
                            }
                        }
                    }
                }
            }

            Copy {
                objectName: "routesGamePath"
                Layout.fillWidth: true
                text: "مسیر بازی  " + page.nodeName
            }
            Copy {
                objectName: "routesWireGuard"
                Layout.fillWidth: true
                technical: true
                // A Latin technical line keeps Latin digits.
                text: "WireGuard · " + (page.vm.state === 2 ? page.vm.activeGames.length : "—")
            }
            ProfilePicker {
                objectName: "routesPicker"
                Layout.fillWidth: true
            }
            Action {
                objectName: "routesCheck"
                Layout.alignment: Qt.AlignRight
                text: "بررسی مسیر"
                glyph: "route"
                primaryAction: true
                onClicked: provider.checkRoute()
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
                text: "بازی‌های مشمول سیاست"
            }
            Copy {
                objectName: "routesNoGame"
                Layout.fillWidth: true
                visible: page.vm.selected.length === 0
                text: "بازی انتخاب نشده است."
            }
            Repeater {
                model: page.coveredGames

                Copy {
                    required property var modelData

                    objectName: "routesGame_" + modelData.id
                    Layout.fillWidth: true
                    technical: true
                    wrapMode: Text.WrapAnywhere
                    text: modelData.name + "   ·   " + (modelData.path ? modelData.path : "—")
                }
            }
            Copy {
                Layout.fillWidth: true
                text: "تغییر مسیر بدون قطع و Multi-Path به آداپتور دارای قابلیت مربوط نیاز دارند."
            }
        }
    }
}
