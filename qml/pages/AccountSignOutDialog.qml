import QtQuick
import QtQuick.Controls
import "../components"

// The account page's confirmation before a sign-out, which also ends the tunnel's session.
AppDialog {
    id: signOutDialog

    objectName: "signOutDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent ? Math.min(360, parent.width - 30) : 360
    modal: true
    title: "خروج از حساب"
    standardButtons: Dialog.Ok | Dialog.Cancel
    onAccepted: accountSession.signOut()

    Copy {
        width: signOutDialog.availableWidth
        text: "با خروج از حساب، نشست تونل نیز پایان می‌یابد."
    }
}
