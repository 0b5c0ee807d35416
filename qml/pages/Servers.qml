import QtQuick
import QtQuick.Layouts
import "../theme"
import "../components"

// The nodes of the selected region: each one's handshake time and loss from the region test,
// the recommended node, and the choice of node. The test runs by itself shortly after the page
// opens and again whenever the region, the selected games or the region's nodes change, or the
// connection returns to idle; leaving the page cancels it.
ColumnLayout {
    id: page

    readonly property var vm: provider.model
    readonly property string region: vm.gateway.region ?? ""
    readonly property var routes: vm.servers.filter(entry => String(entry.region) === region)
    readonly property bool idle: vm.state === 0 || vm.state === 4
    readonly property bool canTest: idle && !vm.fetching && region !== "" && vm.selected.length > 0
    readonly property string testKey: canTest ? JSON.stringify([region, vm.selected, routes.map(entry => entry.id)]) : ""
    readonly property bool running: vm.probeRoute !== ""
    readonly property int completed: Object.keys(vm.regionPings).length
    // The route probe's handshake attempts per node.
    readonly property int attempts: 3

    function status() {
        if (vm.catalogError !== "")
            return vm.catalogError;
        if (vm.fetching)
            return "در حال دریافت مسیرها…";
        if (routes.length === 0)
            return "برای انتخاب فعلی مسیری در دسترس نیست.";
        if (!idle)
            return "برای مقایسهٔ مسیرها ابتدا اتصال را قطع کنید.";
        if (vm.selected.length === 0)
            return "برای تست، یک بازی یا برنامه انتخاب کنید.";
        if (running)
            return "در حال تست مسیرها  ·  " + persian.fixed(completed) + " از " + persian.fixed(routes.length);
        if (completed > 0 && vm.recommendedRoute === "")
            return "هیچ مسیری پاسخ معتبر نداد.";
        return "اولویت پیشنهاد با تعداد پاسخ‌های موفق و سپس پینگ کمتر است.";
    }

    spacing: 10
    onTestKeyChanged: autoTest.restart()
    Component.onCompleted: autoTest.restart()
    Component.onDestruction: provider.cancelRegionTest()

    Timer {
        id: autoTest

        objectName: "serversAutoTest"
        interval: 80
        onTriggered: {
            if (page.canTest)
                provider.testRegion(page.region);
        }
    }

    Panel {
        ColumnLayout {
            width: parent.width
            spacing: 10

            PanelTitle {
                title: "تست پینگ مسیرهای ریجن"
                glyph: "speed"
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                Action {
                    objectName: "serversRefresh"
                    text: "به‌روزرسانی فهرست"
                    glyph: "server"
                    enabled: page.idle && !page.vm.fetching
                    onClicked: provider.refreshServers()
                }
                Action {
                    objectName: "serversRetest"
                    text: "تست مجدد"
                    glyph: "speed"
                    enabled: page.canTest && !page.running
                    onClicked: provider.testRegion(page.region)
                }
                Item {
                    Layout.fillWidth: true
                }
                // A layout inside a row fills it by default: the stretch beside it takes the
                // free width instead.
                ProfilePicker {
                    objectName: "serversRegionPicker"
                    regionOnly: true
                    Layout.fillWidth: false
                    Layout.preferredWidth: 195
                }
            }

            Copy {
                objectName: "serversStatus"
                Layout.fillWidth: true
                text: page.status()
            }
        }
    }

    Panel {
        objectName: "serversRoutes"
        visible: page.routes.length > 0

        ColumnLayout {
            width: parent.width
            spacing: 5

            PanelTitle {
                title: "مسیرهای " + page.region
                glyph: "route"
            }

            Repeater {
                model: page.routes

                ServerRow {
                    required property var modelData

                    Layout.fillWidth: true
                    entry: modelData
                    result: page.vm.regionPings[modelData.id]
                    attempts: page.attempts
                    probing: page.vm.probeRoute === modelData.id
                    queued: page.running
                    best: page.vm.recommendedRoute === modelData.id
                    chosen: page.vm.selectedServer === modelData.id
                    selectable: page.idle && !page.vm.fetching
                }
            }

            Copy {
                Layout.fillWidth: true
                font.pixelSize: Theme.captionSize
                text: "پینگ، میانهٔ زمان دست‌دهی با نود است. پکت‌لاست، درصد تلاش‌های بی‌پاسخ از سه تست WireGuard است."
            }
        }
    }
}
