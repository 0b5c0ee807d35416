import QtQuick.Dialogs
import "../components"

// The reports page's save dialog for the CSV export.
FilePicker {
    objectName: "csvSaveDialog"
    title: "ذخیرهٔ گزارش CSV"
    fileMode: FileDialog.SaveFile
    defaultSuffix: "csv"
    nameFilters: ["CSV (*.csv)"]
}
