import QtQuick
import QtQuick.Layouts
import "../theme"
import "../components"

// The session history: filtered by period and game, with averages, a round-trip chart for
// the newest session's node, the list of ended sessions and the CSV export.
ColumnLayout {
    id: page

    readonly property var vm: provider.model
    readonly property int days: [0, 7, 30][periodBox.currentIndex]
    readonly property string gameFilter: gameBox.currentValue !== undefined ? gameBox.currentValue : ""
    // The drop-down's entries change only when a name or an id does: a fresh list at every
    // model change would reset the choice.
    readonly property string catalogue: JSON.stringify(vm.games.map(game => ({ "name": game.name, "id": game.id })))
    readonly property var gameOptions: [{ "name": "همهٔ بازی‌ها", "id": "" }, ...JSON.parse(catalogue)]
    readonly property var sessions: vm.sessions.length > 0 ? provider.filteredSessions(gameFilter, days) : []
    readonly property var comparable: sessions.filter(session => session.server === sessions[0].server).reverse()

    function chooseExportFile() {
        saveDialog.active = true;
        (saveDialog.item as ReportsCsvPicker).open();
    }

    // The mean of the finite numbers under key, with that many decimals, or a dash.
    function average(key, digits, suffix) {
        const figures = sessions.map(session => session[key]).filter(value => typeof value === "number" && isFinite(value));
        if (figures.length === 0)
            return "—";
        return (figures.reduce((sum, value) => sum + value, 0) / figures.length).toFixed(digits) + suffix;
    }

    spacing: 16

    // The drop-downs are as wide as their longest entries; the game drop-down gives way
    // where the row has no room left.
    RowLayout {
        id: toolRow

        Layout.fillWidth: true
        spacing: 10

        Action {
            id: exportButton

            objectName: "reportsExport"
            primaryAction: true
            glyph: "report"
            text: "خروجی CSV"
            onClicked: page.chooseExportFile()
        }
        Item {
            Layout.fillWidth: true
        }
        SelectField {
            id: periodBox

            objectName: "reportsPeriod"
            fitsEntries: true
            model: ["همهٔ زمان‌ها", "۷ روز", "۳۰ روز"]
            Accessible.name: displayText
        }
        SelectField {
            id: gameBox

            objectName: "reportsGame"
            fitsEntries: true
            Layout.maximumWidth: toolRow.width - exportButton.implicitWidth - periodBox.implicitWidth - 3 * toolRow.spacing
            model: page.gameOptions
            textRole: "name"
            valueRole: "id"
            Accessible.name: displayText
        }
    }

    GridLayout {
        Layout.fillWidth: true
        columns: page.width > 740 ? 4 : 2
        rowSpacing: 16
        columnSpacing: 16

        Metric {
            objectName: "reportsAverageRtt"
            label: "میانگین RTT"
            value: page.average("rtt", 1, " ms")
        }
        Metric {
            objectName: "reportsAverageJitter"
            label: "میانگین نوسان"
            value: page.average("jitter", 1, " ms")
        }
        Metric {
            objectName: "reportsAverageLoss"
            label: "میانگین افت بسته"
            value: page.average("loss", 1, "%")
        }
        Metric {
            objectName: "reportsAverageDuration"
            label: "میانگین مدت نشست"
            value: page.average("seconds", 0, " s")
        }
    }

    Panel {
        ColumnLayout {
            width: parent.width
            spacing: 8

            Copy {
                objectName: "reportsComparisonTitle"
                Layout.fillWidth: true
                heading: true
                text: "مقایسهٔ RTT تا یک گیت‌وی  " + (page.comparable.length > 0 ? page.comparable[0].server : "—")
            }
            Copy {
                Layout.fillWidth: true
                font.pixelSize: Theme.captionSize
                text: "● خاکستری، مستقیم     ● بنفش، مسیر انتخابی"
            }
            Chart {
                objectName: "reportsChart"
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                values: page.comparable.map(session => session.rtt)
                directSeries: page.comparable.map(session => session.direct)
                Accessible.role: Accessible.Chart
                Accessible.name: "مقایسهٔ RTT تا یک گیت‌وی"
            }
        }
    }

    Panel {
        ColumnLayout {
            width: parent.width
            spacing: 6

            Copy {
                Layout.fillWidth: true
                heading: true
                text: "نشست‌های پایان‌یافته"
            }
            Copy {
                objectName: "reportsNoSessions"
                Layout.fillWidth: true
                visible: page.sessions.length === 0
                text: "نشستی در این بازه و فیلتر پیدا نشد."
            }
            ColumnLayout {
                objectName: "reportsSessions"
                Layout.fillWidth: true
                spacing: 4

                Repeater {
                    model: page.sessions

                    Copy {
                        required property var modelData

                        Layout.fillWidth: true
                        font.pixelSize: Theme.captionSize
                        text: modelData.games + "  ·  " + modelData.server + "  ·  " + modelData.start + "  ·  "
                              + modelData.seconds + " s  ·  " + modelData.state + "  ·  " + modelData.source
                    }
                }
            }
        }
    }

    // Made on first use, not with the page: the file dialog loads the dialogs module.
    Loader {
        id: saveDialog

        // Out of the column's layout: it holds no item.
        visible: false
        active: false
        source: "ReportsCsvPicker.qml"
    }

    Connections {
        target: saveDialog.item

        function onAccepted() {
            provider.exportCsv((saveDialog.item as ReportsCsvPicker).selectedFile, page.gameFilter, page.days);
        }
    }
}
