import QtQuick
import QtQuick.Controls
import "../theme"
import "../components"

// A help text of the sign-in page (a forgotten password, support), with its title.
AppDialog {
    id: dialog

    property alias body: helpBody.text

    objectName: "signInHelp"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent ? Math.min(380, parent.width - 32) : 380
    modal: true
    standardButtons: Dialog.Close

    Label {
        id: helpBody

        objectName: "signInHelpBody"
        width: dialog.availableWidth
        color: Theme.dialogBody
        font.pixelSize: Theme.controlSize
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.WordWrap
    }
}
