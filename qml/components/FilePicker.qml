import QtQuick
import QtQuick.Dialogs

// A file dialog: the desktop's own where the session offers one (a portal or a platform
// theme), else Qt Quick's, drawn by FallbackFileDialog. Its buttons read "انتخاب" or "ذخیره"
// and "انصراف". It closes when its page goes, so that none outlives the session (a sign-out,
// an expired session): Qt Quick's dialog belongs to the window, not to the page.
FileDialog {
    acceptLabel: fileMode === FileDialog.SaveFile ? "ذخیره" : "انتخاب"
    rejectLabel: "انصراف"
    Component.onDestruction: close()
}
