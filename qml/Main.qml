import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import "theme"
import "components"

// The fixed frameless window: window bar, the sign-in gate, and once signed in the main
// layout (MainLayout.qml: the header, the current page and the sidebar).
ApplicationWindow {
    id: window

    property int current: 0
    readonly property var titles: ["داشبورد", "بازی‌ها", "سرورها", "مسیرها", "تست پینگ", "گزارش اتصال", "تنظیمات", "حساب و اشتراک"]
    readonly property var pages: ["Dashboard", "Games", "Servers", "Routes", "Ping", "Reports", "Settings", "Account"]
    property T.Popup toast: null

    // A sign-in builds the main layout at the next turn of the event loop, once the sign-in
    // page it replaces has been deleted, so that the two never take memory at the same time.
    function showMainLayout() {
        mainLoader.active = accountSession.authenticated;
    }

    // The toast is made with the first notice, not with the window, and so is its type.
    function showToast(message) {
        if (!toast)
            toast = Qt.createComponent("components/Toast.qml").createObject(window.contentItem);
        toast.message = message;
        toast.open();
        toastTimer.restart();
    }

    width: 930
    height: 569
    minimumWidth: 930
    maximumWidth: 930
    minimumHeight: 569
    maximumHeight: 569
    visible: true
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.CustomizeWindowHint | Qt.WindowMinimizeButtonHint
           | Qt.WindowCloseButtonHint | Qt.MSWindowsFixedSizeDialogHint
    title: "توورین | TOVRIN"
    color: Theme.background
    font.family: uiFontFamily
    font.pixelSize: Theme.controlSize
    palette.windowText: Theme.ink
    palette.placeholderText: Theme.muted
    palette.window: Theme.surface
    palette.text: Theme.ink
    palette.base: Theme.surface
    palette.button: Theme.elevated
    palette.buttonText: Theme.ink
    palette.highlight: Theme.primary

    background: Rectangle {
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.windowGlowTop }
            GradientStop { position: 0.48; color: Theme.background }
            GradientStop { position: 1; color: Theme.windowGlowBottom }
        }
    }

    Connections {
        target: accountSession

        function onAuthenticationChanged() {
            window.current = 0;
            if (window.toast)
                window.toast.close();
            if (accountSession.authenticated)
                Qt.callLater(window.showMainLayout);
            else
                mainLoader.active = false;
        }
    }

    Connections {
        target: provider

        function onNotice(message) {
            window.showToast(message);
        }
    }

    WindowBar {
        id: windowBar

        host: window
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
    }

    Loader {
        objectName: "signInGate"
        anchors.top: windowBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        // Made once the window has its size, so that the page's bindings (its scale follows
        // its size) are worked out once rather than for an empty page and again.
        active: !accountSession.authenticated && height > 0
        source: "pages/SignIn.qml"
    }

    // The main layout exists only while signed in, so a signed-out start builds none of it.
    Loader {
        id: mainLoader

        objectName: "mainLoader"
        anchors.top: windowBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        active: false
        Component.onCompleted: {
            setSource("MainLayout.qml", {
                "titles": window.titles,
                "pages": window.pages
            });
            active = accountSession.authenticated;
        }
    }

    // The layout shows the window's destination and asks the window for another.
    Binding {
        target: mainLoader.item
        property: "current"
        value: window.current
    }

    Connections {
        target: mainLoader.item
        ignoreUnknownSignals: true

        function onDestinationChosen(index) {
            window.current = index;
        }

        function onNoticeRequested(message) {
            window.showToast(message);
        }
    }

    Timer {
        id: toastTimer

        objectName: "toastTimer"
        interval: 3800
        onTriggered: window.toast.close()
    }
}
