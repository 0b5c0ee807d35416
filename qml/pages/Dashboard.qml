import QtQuick
import QtQuick.Layouts
import "../theme"
import "../components"

// The first page after sign-in: how the route performs, the connect dial with the state of
// the connection, the server picker and the selected games.
Item {
    id: page

    readonly property var vm: provider.model
    readonly property bool wide: width >= 665
    readonly property bool connected: vm.state === 2
    readonly property var stateWords: ["قطع", "در حال اتصال", "متصل · WireGuard", "در حال قطع", "خطا"]
    readonly property string statusText: vm.error !== "" ? vm.error : stateWords[vm.state]
    readonly property var selectedEntries: vm.games.filter(game => vm.selected.indexOf(game.id) >= 0)
    readonly property bool lossKnown: vm.gateway.lossPercent !== undefined

    signal openGamesRequested()
    signal openServersRequested()

    implicitHeight: content.implicitHeight

    ColumnLayout {
        id: content

        width: parent.width
        spacing: 12

        GridLayout {
            Layout.fillWidth: true
            columns: page.wide ? 3 : 1
            columnSpacing: 10
            rowSpacing: 10

            Panel {
                objectName: "routePanel"
                Layout.preferredWidth: 220
                Layout.fillWidth: !page.wide
                Layout.fillHeight: true

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 8

                    PanelTitle {
                        title: "عملکرد مسیر"
                        glyph: "speed"
                    }
                    // The handshake figure's accessible name carries this line already.
                    Copy {
                        Layout.fillWidth: true
                        text: "زمان دست‌دهی با نود"
                        Accessible.ignored: true
                    }
                    Text {
                        objectName: "dashboardRtt"
                        Layout.fillWidth: true
                        text: page.vm.gateway.rtt !== undefined ? page.vm.gateway.rtt + " ms" : "—"
                        textFormat: Text.PlainText
                        color: Theme.success
                        font.family: uiFontFamily
                        font.pixelSize: Theme.displaySize
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: "زمان دست‌دهی با نود: " + text
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: Theme.border
                    }
                    DashboardFigure {
                        valueName: "dashboardLoss"
                        value: page.lossKnown ? persian.figure(page.vm.gateway.lossPercent) + "٪" : "—"
                        tint: !page.lossKnown ? Theme.bodyInk : page.vm.gateway.lossPercent > 0 ? Theme.warning : Theme.success
                        label: "پکت‌لاست تونل"
                    }
                    DashboardFigure {
                        valueName: "dashboardDirect"
                        value: "مستقیم"
                        label: "برنامه‌های دیگر"
                    }
                    DashboardFigure {
                        valueName: "dashboardTunnelled"
                        value: persian.figure(page.vm.activeGames.length)
                        tint: Theme.success
                        label: "برنامه‌های تونل"
                    }
                    Item {
                        Layout.fillHeight: true
                    }
                }
            }

            Item {
                id: centre

                // The dial sits on the wave line at 44 % of the height; a long error makes the
                // cell taller so that the pill below the dial stays inside it.
                readonly property real below: dial.height / 2 + 3 + pill.height

                objectName: "dialCell"
                Layout.preferredWidth: 245
                Layout.fillWidth: true
                Layout.preferredHeight: Math.max(250, Math.ceil(below / 0.56))

                Canvas {
                    id: wave

                    anchors.fill: parent
                    onWidthChanged: requestPaint()
                    onHeightChanged: requestPaint()
                    onPaint: {
                        const ctx = getContext("2d");
                        ctx.reset();
                        ctx.strokeStyle = Theme.dashboardWave;
                        ctx.lineWidth = 1.4;
                        ctx.beginPath();
                        for (let x = 0; x <= width; x += 2) {
                            const y = 0.44 * height + Math.sin(0.16 * x) * Math.pow(Math.sin(0.046 * x), 8) * 10;
                            if (x === 0)
                                ctx.moveTo(x, y);
                            else
                                ctx.lineTo(x, y);
                        }
                        ctx.stroke();
                    }
                }

                ConnectDial {
                    id: dial

                    objectName: "connectDial"
                    x: (parent.width - width) / 2
                    y: parent.height * 0.44 - height / 2
                    connectionState: page.vm.state
                }

                Rectangle {
                    id: pill

                    objectName: "statusPill"
                    x: (parent.width - width) / 2
                    y: dial.y + dial.height + 3
                    width: Math.min(statusMetrics.advanceWidth + 24, page.wide ? 225 : page.width)
                    implicitHeight: status.implicitHeight + 8
                    radius: 9
                    color: page.connected ? Theme.connectedSurface : Theme.statusPillSurface
                    border.color: page.connected ? Theme.connectedEdge : Theme.controlEdge
                    Accessible.role: Accessible.StaticText
                    Accessible.name: page.statusText

                    Text {
                        id: status

                        objectName: "statusText"
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        text: page.statusText
                        textFormat: Text.PlainText
                        color: page.vm.error !== "" ? Theme.danger : page.connected ? Theme.success : Theme.accent
                        font.family: uiFontFamily
                        font.pixelSize: Theme.captionSize
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.WordWrap
                    }

                    TextMetrics {
                        id: statusMetrics

                        font: status.font
                        text: status.text
                    }
                }
            }

            Panel {
                objectName: "serverPanel"
                Layout.preferredWidth: 220
                Layout.fillWidth: !page.wide
                Layout.fillHeight: true

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 8

                    PanelTitle {
                        title: "انتخاب سرور"
                        glyph: "server"
                    }
                    ProfilePicker {
                        objectName: "dashboardPicker"
                        Layout.fillWidth: true
                        offerTest: true
                        onTestRequested: page.openServersRequested()
                    }
                    Copy {
                        objectName: "serverNote"
                        Layout.fillWidth: true
                        visible: !page.vm.fetching && page.vm.servers.length === 0
                        text: "دیتاسنتر مشترکی برای انتخاب فعلی در دسترس نیست."
                    }
                    Item {
                        Layout.fillHeight: true
                    }
                }
            }
        }

        // Renewals that get no answer are tried again while the tunnel keeps running. The note
        // says the tunnel is up, so it waits for the tunnel.
        Copy {
            objectName: "renewalNote"
            Layout.fillWidth: true
            visible: page.vm.renewalRetrying && page.connected
            color: Theme.warning
            font.pixelSize: Theme.controlSize
            text: "تمدید مجوز اتصال انجام نشد؛ اتصال برقرار است و دوباره تلاش می‌شود."
        }

        Panel {
            objectName: "gamesPanel"

            ColumnLayout {
                anchors.fill: parent
                spacing: 10

                PanelTitle {
                    title: "برنامه‌ها و بازی‌های انتخاب‌شده"
                    glyph: "game"
                }
                Grid {
                    id: gamesGrid

                    readonly property int tileWidth: Math.floor((width - 3 * 6) / 4)

                    Layout.fillWidth: true
                    columns: 4
                    spacing: 6
                    layoutDirection: Qt.RightToLeft

                    Repeater {
                        model: page.selectedEntries

                        CatalogTile {
                            required property var modelData

                            objectName: "selectedTile_" + modelData.id
                            width: gamesGrid.tileWidth
                            entry: modelData
                            selected: true
                            favorite: page.vm.favorites.indexOf(modelData.id) >= 0
                            Accessible.name: "حذف " + modelData.name + " از انتخاب"
                            onClicked: provider.toggleGame(modelData.id)
                            onFavoriteRequested: provider.favorite(modelData.id)
                        }
                    }
                    DashboardAddTile {
                        objectName: "addGameTile"
                        width: gamesGrid.tileWidth
                        onClicked: page.openGamesRequested()
                    }
                }
            }
        }
    }
}
