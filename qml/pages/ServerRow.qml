import QtQuick
import QtQuick.Layouts
import "../theme"
import "../components"

// One node of the Servers page: its select button, the region test's result and loss, and
// its name with the recommendation mark.
Rectangle {
    id: row

    // The route entry of the node.
    required property var entry
    // The node's entry in the region test's results; undefined until it is measured.
    property var result
    property int attempts: 3
    // The node is being measured now.
    property bool probing: false
    // A region test runs, so a node without a result waits for its turn.
    property bool queued: false
    property bool best: false
    property bool chosen: false
    // Nodes can be selected now (no connection, no list being fetched).
    property bool selectable: false

    readonly property string nodeId: entry.id ?? ""
    readonly property bool measured: result !== undefined && result.error === undefined && Number.isInteger(result.replies)
    readonly property string resultText: {
        if (result === undefined)
            return probing ? "در حال تست…" : queued ? "در صف" : "—";
        if (result.error !== undefined)
            return String(result.error);
        return result.replies > 0 ? result.ms + " ms  ·  " + result.replies + "/" + attempts : "بدون پاسخ";
    }
    readonly property string title: entry.name + "  ·  " + (entry.routeName ?? "")

    objectName: "serverRow_" + nodeId
    implicitHeight: Math.max(51, content.implicitHeight + 12)
    radius: 9
    color: best ? Theme.recommendedRowFill : Theme.rowFill
    border.color: best ? Theme.accent : Theme.controlEdge

    RowLayout {
        id: content

        anchors.fill: parent
        anchors.margins: 6
        spacing: 10

        Action {
            objectName: "serverSelect_" + row.nodeId
            text: row.chosen ? "انتخاب‌شده" : "انتخاب"
            accent: row.chosen
            enabled: row.selectable && !row.chosen
            // Checkable, so that a screen reader learns which node is the chosen one (a button
            // resets accessible states set from outside once accessibility starts). A click
            // toggles it, and the binding sets it back to the row's state.
            checkable: true
            checked: row.chosen
            Accessible.name: text + " " + row.title
            // A screen reader offers a check box's toggle first: it selects the node too.
            Accessible.onToggleAction: clicked()
            onClicked: provider.selectServer(row.nodeId)
        }
        Copy {
            objectName: "serverResult_" + row.nodeId
            Layout.preferredWidth: row.measured ? 108 : 185
            color: row.best ? Theme.success : Theme.bodyInk
            text: row.resultText
        }
        Copy {
            objectName: "serverLoss_" + row.nodeId
            visible: row.measured
            color: row.measured && row.result.replies < row.attempts ? Theme.warning : Theme.bodyInk
            wrapMode: Text.NoWrap
            text: row.measured ? "پکت‌لاست " + persian.fixed(Math.round(100 * (row.attempts - row.result.replies) / row.attempts)) + "٪" : ""
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Copy {
                Layout.fillWidth: true
                heading: true
                text: row.title
            }
            Copy {
                objectName: "serverBest_" + row.nodeId
                Layout.fillWidth: true
                visible: row.best
                color: Theme.success
                text: "مسیر پیشنهادی"
            }
        }
    }
}
