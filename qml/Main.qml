import QtQuick
import QtQuick.Window

Window {
    id: window

    readonly property var model: provider.model

    width: 930
    height: 569
    minimumWidth: 930
    maximumWidth: 930
    minimumHeight: 569
    maximumHeight: 569
    visible: true
    flags: Qt.Window | Qt.FramelessWindowHint
    color: "#120d1f"
    title: "Tovrin"

    Text {
        anchors.centerIn: parent
        color: "#ffffff"
        font.family: uiFontFamily
        text: "state " + window.model.state
    }
}
