import QtQuick.Dialogs
import "../components"

// The games page's launch-file picker: a file-open dialog for executables that remembers the
// entry it asks for and whether that entry is selected once it has its file.
FilePicker {
    property string entryId
    property bool selectAfterwards: false

    objectName: "launchFileDialog"
    title: "انتخاب فایل اجرایی"
    fileMode: FileDialog.OpenFile
    nameFilters: ["Executable (*.exe)"]
}
