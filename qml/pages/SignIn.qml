import QtQuick
import QtQuick.Controls
// IconImage, which tints an icon, has no public counterpart in Qt 6.4.
import QtQuick.Controls.impl
import QtQuick.Layouts
import QtQuick.Templates as T
import Qt.labs.settings
import "../theme"

// The sign-in page: user name and password, sign-in through the web site, registration,
// and two help texts. The last user name can be remembered.
Item {
    id: page

    readonly property bool split: width >= 735
    // Worked out from the page's own size rather than read back from the panes, whose anchors
    // settle only after the texts have been laid out once.
    readonly property real artWidth: split ? Math.min(width * 0.524, width - 358) : 0
    readonly property real formWidth: width - artWidth
    readonly property real unit: Math.max(0.5, Math.min(1.0, formWidth / 796, height / 960))
    readonly property real fontScale: unit * Theme.textScale
    readonly property color lavender: Theme.signInLavender
    readonly property color violet: Theme.signInViolet
    readonly property bool busy: accountSession.busy
    property T.Dialog helpDialog: null
    // The artwork is decoration: it is decoded once the page has been drawn, so that its
    // decoding does not hold the window's first frame back.
    property bool drawn: false

    function submit() {
        if (accountSession.busy)
            return;
        const name = nameField.text.trim();
        if (rememberBox.checked && name !== "")
            remember(name);
        accountSession.signIn(nameField.text, passwordField.text);
        if (name === "")
            nameField.forceActiveFocus();
        else if (passwordField.text === "")
            passwordField.forceActiveFocus();
    }

    function remember(name) {
        loginSettings.setValue("rememberedName", name);
        loginSettings.sync();
    }

    // The help dialog is made on its first use, not with the page, and so is its type.
    function showHelp(title, body) {
        if (!helpDialog)
            helpDialog = Qt.createComponent("SignInHelpDialog.qml").createObject(page);
        helpDialog.title = title;
        helpDialog.body = body;
        helpDialog.open();
    }

    Component.onCompleted: {
        nameField.text = loginSettings.value("rememberedName", "");
        rememberBox.checked = nameField.text !== "";
        nameField.forceActiveFocus();
    }

    Connections {
        target: page.Window.window
        enabled: !page.drawn

        function onFrameSwapped() {
            page.drawn = true;
        }
    }

    Settings {
        id: loginSettings

        category: "Login"
    }

    Rectangle {
        id: artPanel

        visible: page.split
        width: page.artWidth
        height: parent.height
        color: Theme.signInArt
        clip: true
        Accessible.role: Accessible.Graphic
        Accessible.name: "تصویر بازیکن با هدست توورین"

        Image {
            objectName: "signInArtwork"
            anchors.top: parent.top
            width: parent.width
            height: parent.height * 0.81
            // Decoded on the image thread at the size it covers rather than the file's, once
            // the page is laid out and that size is known, so that it is decoded once. The art
            // shows once a session, so it is not kept in the image cache once the page goes.
            sourceSize.width: width
            sourceSize.height: height
            source: page.drawn && width > 0 && height > 0 ? "../art/login-operator.jpg" : ""
            asynchronous: true
            cache: false
            fillMode: Image.PreserveAspectCrop
            verticalAlignment: Image.AlignTop
            horizontalAlignment: Image.AlignHCenter

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: parent.height * 0.23
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: Theme.signInArt }
                }
            }
        }

        Image {
            objectName: "signInWave"
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.height * 0.17
            sourceSize.width: width
            source: page.drawn && width > 0 ? "../art/login-wave.jpg" : ""
            asynchronous: true
            cache: false
            fillMode: Image.Stretch

            Rectangle {
                width: parent.width
                height: parent.height * 0.42
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.signInArt }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
        }

        Column {
            x: 10
            y: parent.height * 0.745 - height / 2
            width: parent.width - 20

            Text {
                width: parent.width
                text: "مسیر بهتر، بازی روان‌تر"
                color: Theme.signInSlogan
                font.bold: true
                font.pixelSize: Math.min(60 * page.fontScale, page.artWidth * 0.075)
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 18
                horizontalAlignment: Text.AlignHCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                width: parent.width
                text: "اتصال مخصوص بازی‌های تو"
                color: Theme.signInTagline
                font.pixelSize: Math.min(31 * page.fontScale, page.artWidth * 0.04)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: Theme.signInArtEdge
        }
    }

    Item {
        anchors.left: artPanel.visible ? artPanel.right : parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        // The pane's gradient runs across it and is the same on every row, so it is drawn
        // once into a layer one row high that is stretched down the pane. Filled directly,
        // the software renderer works the gradient out for every pixel on a pool of threads,
        // which held the window's first frame back by several milliseconds.
        Rectangle {
            objectName: "signInFormGradient"
            anchors.fill: parent
            layer.enabled: true
            layer.smooth: false
            layer.textureSize.width: Math.max(1, Math.ceil(width))
            layer.textureSize.height: 1
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.signInFormStart }
                GradientStop { position: 0.55; color: Theme.signInFormMiddle }
                GradientStop { position: 1; color: Theme.signInFormEnd }
            }
        }

        Flickable {
            id: formScroll

            anchors.fill: parent
            contentWidth: width
            contentHeight: Math.max(height, form.implicitHeight + 24)
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            ScrollBar.vertical: ScrollBar {
                id: formBar

                objectName: "formScrollBar"
                policy: formScroll.contentHeight > formScroll.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff

                // The toolkit's bar fades out on a transition of its own, which reduced motion
                // could not switch off; this one shows only while the form overflows.
                contentItem: Rectangle {
                    implicitWidth: 6
                    implicitHeight: 6
                    radius: 3
                    color: formBar.pressed ? Theme.controlHover : Theme.controlEdge
                    opacity: formBar.policy === ScrollBar.AlwaysOn ? 0.9 : 0
                }
            }

            ColumnLayout {
                id: form

                width: Math.min(page.formWidth - Math.max(34, page.formWidth * 0.145), 714)
                x: (formScroll.width - width) / 2
                y: (formScroll.contentHeight - implicitHeight) / 2
                spacing: 7 * page.unit

                Image {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: Math.min(140 * page.unit, Math.max(56, page.height * 0.125))
                    Layout.preferredHeight: Layout.preferredWidth * 178 / 180
                    source: "../icons/login-brand.png"
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    mipmap: true
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "توورین"
                }
                Item {
                    Layout.preferredHeight: 2 * page.unit
                }
                Text {
                    Layout.fillWidth: true
                    text: "به توورین خوش آمدید"
                    color: Theme.signInHeading
                    font.bold: true
                    font.pixelSize: 42 * page.fontScale
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 20
                    horizontalAlignment: Text.AlignHCenter
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    Layout.fillWidth: true
                    text: "برای ادامه وارد حساب کاربری خود شوید."
                    color: page.lavender
                    font.pixelSize: 23 * page.fontScale
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Item {
                    Layout.preferredHeight: 4 * page.unit
                }

                Text {
                    Layout.fillWidth: true
                    text: "نام کاربری"
                    color: Theme.signInLabel
                    font.bold: true
                    font.pixelSize: Math.max(13, 20 * page.fontScale)
                    horizontalAlignment: Text.AlignRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                SignInField {
                    id: nameField

                    objectName: "loginName"
                    Layout.fillWidth: true
                    unit: page.unit
                    fontScale: page.fontScale
                    glyph: "user"
                    placeholderText: "نام کاربری خود را وارد کنید"
                    maximumLength: 150
                    readOnly: page.busy
                    focus: true
                    Accessible.name: "نام کاربری"
                    onAccepted: passwordField.forceActiveFocus()
                }

                Text {
                    id: passwordLabel

                    Layout.fillWidth: true
                    text: "کلمه عبور"
                    color: Theme.signInLabel
                    font.bold: true
                    font.pixelSize: Math.max(13, 20 * page.fontScale)
                    horizontalAlignment: Text.AlignRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                SignInField {
                    id: passwordField

                    property bool revealed: false

                    objectName: "loginPassword"
                    Layout.fillWidth: true
                    unit: page.unit
                    fontScale: page.fontScale
                    glyph: "lock"
                    placeholderText: "••••••••"
                    echoMode: revealed ? TextInput.Normal : TextInput.Password
                    maximumLength: 4096
                    readOnly: page.busy
                    leftPadding: revealButton.width + 4 * page.unit
                    Accessible.name: passwordLabel.text
                    // Qt 6.4 reports no name for a field that hides its text, and the text
                    // field puts its placeholder into the description: the label is kept there.
                    Accessible.description: passwordLabel.text
                    Accessible.onDescriptionChanged: {
                        if (Accessible.description !== passwordLabel.text)
                            Accessible.description = passwordLabel.text;
                    }
                    onAccepted: page.submit()

                    AbstractButton {
                        id: revealButton

                        objectName: "passwordVisibility"
                        anchors.left: parent.left
                        anchors.top: parent.top
                        anchors.bottom: parent.bottom
                        width: Math.max(36, 64 * page.unit)
                        hoverEnabled: true
                        Accessible.name: passwordField.revealed ? "پنهان کردن رمز" : "نمایش رمز"
                        Accessible.onPressAction: revealButton.clicked()
                        onClicked: {
                            passwordField.revealed = !passwordField.revealed;
                            passwordField.forceActiveFocus();
                        }

                        // Reached with Tab, the button shows a ring like every other control.
                        background: Rectangle {
                            objectName: "passwordVisibilityRing"
                            anchors.fill: parent
                            anchors.margins: 4 * page.unit
                            radius: 8 * page.unit
                            color: "transparent"
                            border.width: 2
                            border.color: Theme.focusRing
                            visible: revealButton.visualFocus
                        }
                        contentItem: Item {
                            IconImage {
                                anchors.centerIn: parent
                                width: 29 * page.unit
                                height: width
                                sourceSize.width: width
                                sourceSize.height: height
                                source: passwordField.revealed ? "../icons/eye-off.svg" : "../icons/eye.svg"
                                color: revealButton.hovered || revealButton.visualFocus ? Theme.signInRevealLit : Theme.signInReveal
                            }
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true

                    SignInLink {
                        objectName: "forgotPasswordLink"
                        unit: page.unit
                        fontScale: page.fontScale
                        tint: page.violet
                        enabled: !page.busy
                        text: "فراموشی رمز عبور"
                        onClicked: page.showHelp(text, "برای دریافت رمز تازه، نام کاربری‌ات را به مدیر توورین بده. مدیر می‌تواند رمز را از بخش کاربران پنل تغییر دهد.")
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    CheckBox {
                        id: rememberBox

                        // Through accessibility the box flips as a click would flip it.
                        function activate() {
                            if (!enabled)
                                return;
                            toggle();
                            toggled();
                            clicked();
                        }

                        objectName: "rememberLoginName"
                        text: "یادآوری نام کاربری"
                        spacing: 8 * page.unit
                        padding: 2
                        font.pixelSize: Math.max(13, 20 * page.fontScale)
                        Accessible.onPressAction: rememberBox.activate()
                        Accessible.onToggleAction: rememberBox.activate()
                        onToggled: {
                            if (!checked)
                                page.remember("");
                        }

                        indicator: Rectangle {
                            x: rememberBox.width - width - rememberBox.rightPadding
                            y: (rememberBox.height - height) / 2
                            width: 24 * page.unit
                            height: width
                            radius: 4 * page.unit
                            color: rememberBox.checked ? Theme.signInCheckFill : "transparent"
                            border.width: 1.4
                            border.color: rememberBox.visualFocus ? Theme.signInCheckFocus : Theme.signInCheckEdge

                            IconImage {
                                anchors.centerIn: parent
                                visible: rememberBox.checked
                                width: parent.width * 0.7
                                height: width
                                sourceSize.width: width
                                sourceSize.height: height
                                source: "../icons/check.svg"
                                color: Theme.signInCheckMark
                            }
                        }
                        contentItem: Text {
                            rightPadding: rememberBox.indicator.width + rememberBox.spacing
                            text: rememberBox.text
                            font: rememberBox.font
                            color: Theme.signInCheckText
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }

                Text {
                    objectName: "loginError"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: accountSession.message
                    // An alert, so that a screen reader announces it when it shows.
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                    textFormat: Text.PlainText
                    color: Theme.signInError
                    font.pixelSize: Math.max(13, 17 * page.fontScale)
                    horizontalAlignment: Text.AlignRight
                    wrapMode: Text.WordWrap
                }

                Button {
                    id: submitButton

                    objectName: "loginSubmit"
                    Layout.fillWidth: true
                    implicitHeight: Math.max(46, 65 * page.unit)
                    padding: 0
                    enabled: !page.busy
                    hoverEnabled: true
                    text: page.busy ? "در حال بررسی…" : "ورود به توورین"
                    font.bold: true
                    font.pixelSize: Math.max(17, 25 * page.fontScale)
                    Accessible.onPressAction: {
                        if (enabled)
                            clicked();
                    }
                    onClicked: page.submit()

                    background: Rectangle {
                        radius: height * 0.3
                        color: submitButton.pressed ? Theme.signInSubmitPressed : submitButton.hovered ? Theme.signInSubmitHover : Theme.signInSubmit
                        border.width: submitButton.visualFocus ? 2 : 0
                        border.color: Theme.signInSubmitFocus

                        Behavior on color {
                            enabled: !Theme.reduced
                            ColorAnimation { duration: 120 }
                        }
                    }
                    contentItem: Item {
                        Text {
                            anchors.right: parent.right
                            anchors.rightMargin: 18 * page.unit
                            anchors.verticalCenter: parent.verticalCenter
                            text: submitButton.text
                            font: submitButton.font
                            color: Theme.signInSubmitInk
                        }
                        Rectangle {
                            x: 8 * page.unit
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(28, 39 * page.unit)
                            height: width
                            radius: width / 2
                            color: Theme.signInSubmitBadge

                            IconImage {
                                anchors.centerIn: parent
                                visible: !page.busy || Theme.reduced
                                width: parent.width * 0.55
                                height: width
                                sourceSize.width: width
                                sourceSize.height: height
                                rotation: 180
                                source: "../icons/next.svg"
                                color: Theme.signInSubmitArrow
                            }
                            // Only while busy, and not at all while motion is reduced: the
                            // toolkit's indicator also fades in and out.
                            Loader {
                                anchors.centerIn: parent
                                width: parent.width * 0.8
                                height: width
                                active: page.busy && !Theme.reduced
                                sourceComponent: BusyIndicator {}
                            }
                        }
                    }
                }

                SignInLink {
                    objectName: "webLoginSwitch"
                    Layout.alignment: Qt.AlignHCenter
                    unit: page.unit
                    fontScale: page.fontScale
                    tint: page.violet
                    enabled: !page.busy
                    text: accountSession.waitingForBrowser ? "در انتظار مرورگر · تلاش دوباره" : "ورود از طریق سایت"
                    onClicked: accountSession.openWebsite()
                }

                Row {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 6 * page.unit

                    SignInLink {
                        objectName: "registrationLink"
                        anchors.verticalCenter: parent.verticalCenter
                        unit: page.unit
                        fontScale: page.fontScale
                        tint: page.violet
                        enabled: !page.busy
                        text: "ثبت‌نام در سایت"
                        onClicked: accountSession.openRegistration()
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "حساب کاربری ندارید؟"
                        color: page.lavender
                        font.pixelSize: Math.max(14, 21 * page.fontScale)
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }

                SignInLink {
                    objectName: "supportLink"
                    Layout.alignment: Qt.AlignHCenter
                    unit: page.unit
                    fontScale: page.fontScale
                    tint: page.lavender
                    enabled: !page.busy
                    glyph: "headset"
                    text: "پشتیبانی"
                    onClicked: page.showHelp(text, "اگر ورود انجام نمی‌شود، اتصال به سرویس حساب و زبان صفحه‌کلید را بررسی کن. برای فعال‌سازی حساب یا تغییر رمز، با مدیر توورین تماس بگیر.")
                }
            }
        }
    }
}
