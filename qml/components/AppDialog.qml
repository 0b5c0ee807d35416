import QtQuick
import QtQuick.Controls as Controls
import "../theme"

// The dialog: a heading, the body, and its buttons at the right.
Controls.Dialog {
    id: dialog

    padding: 18

    background: Rectangle {
        radius: 14
        color: Theme.dialogSurface
        border.color: Theme.controlHover
    }

    header: Copy {
        visible: dialog.title !== ""
        heading: true
        text: dialog.title
        leftPadding: 18
        rightPadding: 18
        topPadding: 16
        bottomPadding: 4
    }

    footer: Controls.DialogButtonBox {
        alignment: Qt.AlignRight
        spacing: 8
        leftPadding: 18
        rightPadding: 18
        topPadding: 0
        bottomPadding: 18
        background: null

        delegate: Action {
            readonly property bool accepting: Controls.DialogButtonBox.buttonRole === Controls.Dialog.AcceptRole

            primaryAction: accepting
            label: dialog.standardButtons === Controls.Dialog.Close ? "بستن" : accepting ? "تأیید" : "انصراف"
        }
    }

    Controls.Overlay.modal: Rectangle {
        color: Theme.modalBackdrop
    }
}
