import QtQuick
import QtQuick.Controls
import "../components"

// The settings page's local help.
AppDialog {
    id: helpDialog

    objectName: "helpDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 350
    modal: true
    title: "راهنمای توورین"
    standardButtons: Dialog.Close

    Copy {
        objectName: "helpBody"
        width: helpDialog.availableWidth
        text: "سرور را از فهرست حساب انتخاب کنید. در بازی‌ها، فایل اجرایی خود بازی یا برنامه را مشخص کنید و اتصال را بزنید. بازی را پس از اتصال اجرا کنید."
    }
}
