import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../theme"
import "../components"

// The dialog that adds a program of the user's own: a display name and its launch file.
AppDialog {
    id: dialog

    // Whether the new entry is an application (the applications tab) or a game.
    property bool applications: false
    property url file
    // The window the file dialog belongs to.
    property var host

    function chooseFile() {
        filePicker.active = true;
        const picker = filePicker.item as GamesAddFilePicker;
        picker.parentWindow = host;
        picker.open();
    }

    // Opens the dialog empty.
    function start() {
        nameField.text = "";
        file = "";
        open();
        nameField.forceActiveFocus();
    }

    objectName: "addGameDialog"
    anchors.centerIn: Overlay.overlay
    width: 340
    modal: true
    title: applications ? "افزودن برنامه" : "افزودن بازی"
    standardButtons: Dialog.Ok | Dialog.Cancel
    onAccepted: provider.addGame(dialog.file, nameField.text, dialog.applications)

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        InputField {
            id: nameField

            objectName: "addGameName"
            Layout.fillWidth: true
            placeholderText: "نام نمایشی"
            horizontalAlignment: TextInput.AlignRight
            Accessible.name: "نام نمایشی"
        }
        Action {
            objectName: "addGameChooseFile"
            Layout.fillWidth: true
            text: "انتخاب فایل اجرایی"
            onClicked: dialog.chooseFile()
        }
        Text {
            objectName: "addGameFile"
            Layout.fillWidth: true
            visible: text !== ""
            text: String(dialog.file)
            textFormat: Text.PlainText
            color: Theme.bodyInk
            font.pixelSize: Theme.captionSize
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.WrapAnywhere
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    // Made on first use: the file dialog loads the dialogs module.
    Loader {
        id: filePicker

        active: false
        source: "GamesAddFilePicker.qml"
    }

    Connections {
        target: filePicker.item

        function onAccepted() {
            dialog.file = (filePicker.item as GamesAddFilePicker).selectedFile;
        }
    }
}
