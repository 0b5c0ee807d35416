import QtQuick.Dialogs
import "../components"

// The add dialog's file-open dialog for the new entry's executable.
FilePicker {
    objectName: "addGameFileDialog"
    title: "انتخاب فایل اجرایی"
    fileMode: FileDialog.OpenFile
    nameFilters: ["Executable (*.exe)"]
}
