import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "theme"
import "components"

// The fixed frameless window: window bar, the sign-in gate, and once signed in the header,
// the current page and the sidebar with the eight destinations.
ApplicationWindow {
    id: window

    property int current: 0
    readonly property var titles: ["داشبورد", "بازی‌ها", "سرورها", "مسیرها", "تست پینگ", "گزارش اتصال", "تنظیمات", "حساب و اشتراک"]
    readonly property var pages: ["Dashboard", "Games", "Servers", "Routes", "Ping", "Reports", "Settings", "Account"]
    readonly property var glyphs: ["home", "game", "server", "route", "speed", "report", "settings", "user"]
    readonly property var vm: provider.model
    property Popup toast: null
    // The file of the page shown. A switch deletes the page left before it makes the next one,
    // at the next turn of the event loop, so that the two never take memory at the same time.
    property string pageFile: "pages/" + pages[0] + ".qml"

    // A sign-in builds the main layout at the next turn of the event loop, once the sign-in
    // page it replaces has been deleted, so that the two never take memory at the same time.
    function showMainLayout() {
        mainLoader.active = accountSession.authenticated;
    }

    function showCurrentPage() {
        pageFile = "pages/" + pages[current] + ".qml";
    }

    // The toast is made with the first notice, not with the window.
    function showToast(message) {
        if (!toast)
            toast = toastComponent.createObject(window.contentItem);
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
    onCurrentChanged: {
        pageFile = "";
        pageSwitch.restart();
    }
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
        Component.onCompleted: active = accountSession.authenticated
        sourceComponent: RowLayout {
            objectName: "mainLayout"
            spacing: 0

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: header.implicitHeight + 18
                    color: Theme.background

                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 1
                        color: Theme.border
                    }

                    RowLayout {
                        id: header

                        anchors.fill: parent
                        anchors.leftMargin: 14
                        anchors.rightMargin: 16
                        anchors.topMargin: 9
                        anchors.bottomMargin: 9
                        spacing: 8

                        // A long display name is elided, so that the page title always
                        // shows whole.
                        Action {
                            objectName: "accountButton"
                            Layout.maximumWidth: Math.max(0, Math.min(240, header.width - badgeBox.implicitWidth - bell.implicitWidth
                                                                      - pageTitle.implicitWidth - pageTitle.Layout.leftMargin - 4 * header.spacing))
                            glyph: "user"
                            iconOnLeft: true
                            wrapCaption: false
                            text: accountSession.displayName
                            hint: "حساب"
                            onClicked: window.current = 7
                        }
                        Item {
                            Layout.fillWidth: true
                        }
                        Rectangle {
                            id: badgeBox

                            implicitWidth: badge.implicitWidth + 19
                            implicitHeight: Math.max(26, badge.implicitHeight)
                            radius: 13
                            color: Theme.badgeFill
                            border.color: Theme.badgeEdge

                            Text {
                                id: badge

                                anchors.centerIn: parent
                                text: "تونل برنامه‌ها"
                                color: Theme.accent
                                font.family: uiFontFamily
                                font.pixelSize: Theme.captionSize
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                Accessible.ignored: !visible
                            }
                        }
                        Action {
                            id: bell

                            objectName: "bellButton"
                            glyph: "bell"
                            hint: "اعلان‌ها"
                            onClicked: window.showToast(window.vm.error !== "" ? window.vm.error : "اعلان تازه‌ای وجود ندارد.")
                        }
                        Copy {
                            id: pageTitle

                            objectName: "pageTitle"
                            Layout.leftMargin: 8
                            Layout.minimumWidth: implicitWidth
                            heading: true
                            wrapMode: Text.NoWrap
                            text: window.titles[window.current]
                        }
                    }
                }

                Flickable {
                    id: pageArea

                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    contentWidth: width
                    contentHeight: page.height + 28
                    boundsBehavior: Flickable.StopAtBounds

                    ScrollBar.vertical: ScrollBar {
                        id: pageScroll

                        contentItem: Rectangle {
                            implicitWidth: 6
                            implicitHeight: 6
                            radius: 3
                            color: pageScroll.pressed ? Theme.controlHover : Theme.controlEdge
                            opacity: pageScroll.active && pageScroll.size < 1 ? 0.9 : 0

                            Behavior on opacity {
                                enabled: !Theme.reduced
                                NumberAnimation { duration: 200 }
                            }
                        }
                    }

                    Loader {
                        id: page

                        objectName: "page"
                        x: 14
                        y: 14
                        width: pageArea.width - 28
                        // Made once the layout has given the area its width, so that a page is
                        // never built at no width and laid out again.
                        source: accountSession.authenticated && pageArea.width > 0 ? window.pageFile : ""
                        onLoaded: {
                            pageArea.contentY = 0;
                            // What the page left (or the sign-in page) held goes back to the
                            // system once its last pictures are gone.
                            memoryRelease.afterNextFrame(window);
                        }
                    }
                }

                Connections {
                    target: page.item
                    ignoreUnknownSignals: true

                    function onOpenGamesRequested() {
                        window.current = 1;
                    }

                    function onOpenServersRequested() {
                        window.current = 2;
                    }
                }
            }

            Rectangle {
                Layout.preferredWidth: 174
                Layout.fillHeight: true
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.sidebarTop }
                    GradientStop { position: 0.67; color: Theme.sidebarMiddle }
                    GradientStop { position: 1; color: Theme.sidebarBottom }
                }

                Item {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: parent.height / 3
                    clip: true

                    Image {
                        anchors.fill: parent
                        source: "art/moon.jpg"
                        // Decoded at about the height shown (a third of the window) rather than
                        // at full size; the window's height is known before the layout places
                        // the sidebar, so the artwork is decoded once.
                        sourceSize.height: window.height / 3
                        asynchronous: true
                        fillMode: Image.PreserveAspectCrop
                        opacity: 0.24
                    }
                    Rectangle {
                        anchors.fill: parent
                        gradient: Gradient {
                            GradientStop { position: 0; color: Theme.sidebarMiddle }
                            GradientStop { position: 0.65; color: "transparent" }
                        }
                    }
                }

                Rectangle {
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.left: parent.left
                    width: 1
                    color: Theme.border
                }

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 3

                    SidebarBrand {
                        Layout.alignment: Qt.AlignHCenter
                    }
                    Repeater {
                        model: 7

                        Action {
                            required property int index

                            objectName: "destination" + index
                            Layout.fillWidth: true
                            quiet: true
                            accent: window.current === index
                            glyph: window.glyphs[index]
                            text: window.titles[index]
                            onClicked: window.current = index
                        }
                    }
                    Item {
                        Layout.fillHeight: true
                    }
                    Action {
                        objectName: "destination7"
                        Layout.fillWidth: true
                        quiet: true
                        accent: window.current === 7
                        glyph: window.glyphs[7]
                        text: window.titles[7]
                        onClicked: window.current = 7
                    }
                }
            }
        }
    }

    Component {
        id: toastComponent

        Popup {
            id: popup

            property string message

            objectName: "toast"
            x: 16
            y: window.height - height - 16
            width: Math.min(implicitWidth, 520)
            padding: 12
            closePolicy: Popup.CloseOnEscape

            // The notice is an alert, so that a screen reader announces it when it shows.
            background: Rectangle {
                color: Theme.elevated
                border.color: Theme.accent
                radius: 12
                Accessible.role: Accessible.AlertMessage
                Accessible.name: popup.message
            }
            contentItem: Copy {
                text: popup.message
                Accessible.ignored: true
            }

            enter: Transition {
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.reduced ? 0 : 150 }
            }
            exit: Transition {
                NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.reduced ? 0 : 150 }
            }
        }
    }

    Timer {
        id: pageSwitch

        interval: 0
        onTriggered: window.showCurrentPage()
    }

    Timer {
        id: toastTimer

        objectName: "toastTimer"
        interval: 3800
        onTriggered: window.toast.close()
    }
}
