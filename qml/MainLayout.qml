import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "theme"
import "components"

// The window's content while signed in: the header (account, notices, the page's title), the
// current page and the sidebar with the eight destinations. It is loaded at a sign-in, so a
// signed-out start neither builds it nor loads the types it uses.
RowLayout {
    id: layout

    // The window's destinations, their titles and page names, and the one shown; the header
    // and the sidebar ask the window for another through destinationChosen.
    required property var titles
    required property var pages
    property int current: 0
    readonly property var glyphs: ["home", "game", "server", "route", "speed", "report", "settings", "user"]
    // The file of the page shown. A switch deletes the page left before it makes the next one,
    // at the next turn of the event loop, so that the two never take memory at the same time.
    property string pageFile: "pages/" + pages[0] + ".qml"

    signal destinationChosen(int index)
    signal noticeRequested(string message)

    function showCurrentPage() {
        pageFile = "pages/" + pages[current] + ".qml";
    }

    objectName: "mainLayout"
    spacing: 0
    onCurrentChanged: {
        pageFile = "";
        pageSwitch.restart();
    }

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
                    onClicked: layout.destinationChosen(7)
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
                    onClicked: layout.noticeRequested(provider.model.error !== "" ? provider.model.error : "اعلان تازه‌ای وجود ندارد.")
                }
                Copy {
                    id: pageTitle

                    objectName: "pageTitle"
                    Layout.leftMargin: 8
                    Layout.minimumWidth: implicitWidth
                    heading: true
                    wrapMode: Text.NoWrap
                    text: layout.titles[layout.current]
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
                source: accountSession.authenticated && pageArea.width > 0 ? layout.pageFile : ""
                onLoaded: {
                    pageArea.contentY = 0;
                    // What the page left (or the sign-in page) held goes back to the
                    // system once its last pictures are gone.
                    memoryRelease.afterNextFrame(layout.Window.window);
                }
            }
        }

        Connections {
            target: page.item
            ignoreUnknownSignals: true

            function onOpenGamesRequested() {
                layout.destinationChosen(1);
            }

            function onOpenServersRequested() {
                layout.destinationChosen(2);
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
                sourceSize.height: layout.Window.height / 3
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
                    accent: layout.current === index
                    glyph: layout.glyphs[index]
                    text: layout.titles[index]
                    onClicked: layout.destinationChosen(index)
                }
            }
            Item {
                Layout.fillHeight: true
            }
            Action {
                objectName: "destination7"
                Layout.fillWidth: true
                quiet: true
                accent: layout.current === 7
                glyph: layout.glyphs[7]
                text: layout.titles[7]
                onClicked: layout.destinationChosen(7)
            }
        }
    }

    Timer {
        id: pageSwitch

        interval: 0
        onTriggered: layout.showCurrentPage()
    }
}
