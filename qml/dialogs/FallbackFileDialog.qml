import Qt.labs.folderlistmodel
import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Dialogs.quickimpl as DialogsImpl
import QtQuick.Layouts
// Loaded under the toolkit's own address, the file imports the interface as modules.
import qml.components
import qml.theme

// Qt Quick's own file dialog, for a desktop that offers none: start-up loads this file in
// place of the toolkit's, so that the dialog wears the window's colours, reads right to left
// and speaks Persian. The path of folders stays left to right, as a path reads.
DialogsImpl.FileDialogImpl {
    id: dialog

    implicitWidth: 600
    implicitHeight: 430
    leftPadding: 14
    rightPadding: 14
    topPadding: 0
    bottomPadding: 0
    standardButtons: Controls.Dialog.Open | Controls.Dialog.Cancel

    DialogsImpl.FileDialogImpl.buttonBox: buttonBox
    DialogsImpl.FileDialogImpl.nameFiltersComboBox: filterChoice
    DialogsImpl.FileDialogImpl.fileDialogListView: fileList
    DialogsImpl.FileDialogImpl.breadcrumbBar: pathBar
    DialogsImpl.FileDialogImpl.fileNameLabel: fileNameLabel
    DialogsImpl.FileDialogImpl.fileNameTextField: fileNameField

    background: Rectangle {
        radius: 14
        color: Theme.dialogSurface
        border.color: Theme.controlHover
    }

    header: ColumnLayout {
        spacing: 10

        Copy {
            objectName: "fileDialogTitle"
            Layout.fillWidth: true
            Layout.topMargin: 16
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            visible: text !== ""
            heading: true
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            text: dialog.title
        }

        DialogsImpl.FolderBreadcrumbBar {
            id: pathBar

            objectName: "fileDialogPath"
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            dialog: dialog
            padding: 3
            upButtonSpacing: 6
            font.family: uiFontFamily
            font.pixelSize: Theme.captionSize
            implicitHeight: Math.max(36, implicitContentHeight + topPadding + bottomPadding)
            Accessible.name: "مسیر پوشه"

            background: Rectangle {
                radius: 9
                color: Theme.fieldFill
                border.color: Theme.controlEdge
            }
            contentItem: ListView {
                currentIndex: pathBar.currentIndex
                model: pathBar.contentModel
                orientation: ListView.Horizontal
                snapMode: ListView.SnapToItem
                highlightMoveDuration: 0
                interactive: false
                clip: true
            }
            buttonDelegate: Controls.AbstractButton {
                id: crumb

                required property int index
                required property string folderName

                text: folderName
                hoverEnabled: true
                padding: 6
                font: pathBar.font
                Accessible.name: folderName

                contentItem: Text {
                    text: crumb.text
                    textFormat: Text.PlainText
                    font: crumb.font
                    color: crumb.hovered || crumb.visualFocus ? Theme.ink : Theme.bodyInk
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 6
                    color: crumb.hovered ? Theme.optionHighlight : "transparent"
                    border.width: crumb.visualFocus ? 2 : 0
                    border.color: Theme.focusRing
                }
            }
            separatorDelegate: Text {
                height: pathBar.contentItem.height
                text: "›"
                font: pathBar.font
                color: Theme.muted
                verticalAlignment: Text.AlignVCenter
            }
            upButton: Action {
                x: pathBar.leftPadding
                y: pathBar.topPadding
                height: pathBar.availableHeight
                width: height
                implicitHeight: 30
                quiet: true
                glyph: "next"
                hint: "پوشهٔ بالاتر"
                focusPolicy: Qt.TabFocus
                // The arrow of "next" turned to point up.
                rotation: -90
            }
            textField: InputField {
                font: pathBar.font
                horizontalAlignment: TextInput.AlignLeft
                Accessible.name: "مسیر پوشه"
            }
        }
    }

    contentItem: ListView {
        id: fileList

        objectName: "fileDialogListView"
        clip: true
        focus: true
        boundsBehavior: Flickable.StopAtBounds
        Accessible.name: "فایل‌ها"

        Controls.ScrollBar.vertical: Controls.ScrollBar {
            id: listScroll

            contentItem: Rectangle {
                implicitWidth: 6
                implicitHeight: 6
                radius: 3
                color: listScroll.pressed ? Theme.controlHover : Theme.controlEdge
            }
        }

        model: FolderListModel {
            folder: dialog.currentFolder
            nameFilters: dialog.selectedNameFilter.globs
            showDirsFirst: true
            sortCaseSensitive: false
        }
        delegate: DialogsImpl.FileDialogDelegate {
            id: entry

            required property int index
            required property string fileName
            required property url fileUrl
            required property bool fileIsDir

            objectName: "fileDialogDelegate" + index
            width: ListView.view.width
            dialog: dialog
            file: fileUrl
            highlighted: ListView.isCurrentItem
            hoverEnabled: true
            padding: 10
            topPadding: 0
            bottomPadding: 0
            implicitHeight: Math.max(36, implicitContentHeight + 8)
            Accessible.name: (fileIsDir ? "پوشهٔ " : "فایل ") + fileName

            contentItem: RowLayout {
                layoutDirection: Qt.RightToLeft
                spacing: 8

                // A folder is a filled tab, a file an outlined sheet.
                Rectangle {
                    implicitWidth: 14
                    implicitHeight: entry.fileIsDir ? 11 : 15
                    radius: 2
                    color: entry.fileIsDir ? Theme.accent : "transparent"
                    border.color: entry.fileIsDir ? Theme.accent : Theme.muted
                }
                Text {
                    Layout.fillWidth: true
                    text: entry.fileName
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.controlSize
                    color: entry.highlighted ? Theme.ink : Theme.bodyInk
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideMiddle
                }
            }
            background: Rectangle {
                radius: 6
                color: entry.highlighted ? Theme.optionHighlight : entry.hovered ? Theme.optionCurrent : "transparent"
                border.width: entry.visualFocus ? 2 : 0
                border.color: Theme.focusRing
            }
        }
    }

    footer: GridLayout {
        layoutDirection: Qt.RightToLeft
        columns: 3
        columnSpacing: 10
        rowSpacing: 8

        Copy {
            id: fileNameLabel

            Layout.topMargin: 12
            Layout.rightMargin: 18
            visible: false
            text: "نام فایل"
        }
        InputField {
            id: fileNameField

            objectName: "fileNameTextField"
            Layout.topMargin: 12
            Layout.fillWidth: true
            Layout.columnSpan: 2
            Layout.leftMargin: 18
            visible: false
            text: dialog.fileName
            horizontalAlignment: TextInput.AlignLeft
            Accessible.name: fileNameLabel.text
        }
        Copy {
            Layout.row: 1
            Layout.column: 0
            Layout.rightMargin: 18
            Layout.bottomMargin: 18
            text: "نوع فایل"
        }
        SelectField {
            id: filterChoice

            objectName: "fileDialogFilter"
            Layout.row: 1
            Layout.column: 1
            Layout.fillWidth: true
            Layout.bottomMargin: 18
            font.pixelSize: Theme.captionSize
            model: dialog.nameFilters
            Accessible.name: "نوع فایل " + displayText
        }
        Controls.DialogButtonBox {
            id: buttonBox

            objectName: "fileDialogButtons"
            Layout.row: 1
            Layout.column: 2
            Layout.leftMargin: 18
            Layout.bottomMargin: 18
            standardButtons: dialog.standardButtons
            // Each button as wide as its caption, at the box's left end, the dialog's outer side.
            alignment: Qt.AlignLeft
            spacing: 8
            padding: 0
            background: null

            delegate: Action {
                primaryAction: Controls.DialogButtonBox.buttonRole === Controls.Dialog.AcceptRole
            }
        }
    }

    Controls.Overlay.modal: Rectangle {
        color: Theme.modalBackdrop
    }
}
