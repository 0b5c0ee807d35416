import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../theme"
import "../components"

// The display preferences, the server picker, the version and a short help. A changed
// preference is the page's own until it is saved: the theme reads the saved values from the
// model, so a save applies it everywhere at once.
ColumnLayout {
    id: page

    readonly property var vm: provider.model
    property bool reduced: false
    property int textSize: 100
    readonly property bool dirty: reduced !== vm.reduced || textSize !== vm.scale

    spacing: 16
    Component.onCompleted: {
        reduced = vm.reduced;
        textSize = vm.scale;
    }

    ArtBanner {
        objectName: "settingsBanner"
        implicitHeight: 120
        artwork: "../art/moon.jpg"
        title: accountSession.displayName
        subtitle: "تنظیمات حساب و اتصال"
    }

    GridLayout {
        Layout.fillWidth: true
        columns: page.width >= 720 ? 2 : 1
        columnSpacing: 16
        rowSpacing: 16

        Panel {
            Layout.fillHeight: true
            Layout.preferredWidth: 1

            ColumnLayout {
                width: parent.width
                spacing: 4

                PanelTitle {
                    title: "تنظیمات عمومی"
                    glyph: "settings"
                }
                SettingsUnavailableToggle {
                    objectName: "settingsStartWithWindows"
                    Layout.fillWidth: true
                    text: "اجرا هنگام ورود به ویندوز"
                    reason: windowsNote.text
                }
                SettingsUnavailableToggle {
                    objectName: "settingsTray"
                    Layout.fillWidth: true
                    text: "اجرای پس‌زمینه در Tray"
                    reason: windowsNote.text
                }
                SettingsUnavailableToggle {
                    objectName: "settingsNotifications"
                    Layout.fillWidth: true
                    text: "اعلان‌های ویندوز"
                    reason: windowsNote.text
                }
                Copy {
                    id: windowsNote

                    Layout.fillWidth: true
                    color: Theme.muted
                    font.pixelSize: Theme.captionSize
                    text: "این امکانات به آداپتور ویندوز نیاز دارند. بستن پنجره برنامه را می‌بندد."
                }
            }
        }

        Panel {
            Layout.fillHeight: true
            Layout.preferredWidth: 1

            ColumnLayout {
                width: parent.width
                spacing: 4

                PanelTitle {
                    title: "زبان و ظاهر"
                    glyph: "home"
                }
                Copy {
                    Layout.fillWidth: true
                    text: "فارسی · تم بنفش تیره"
                }
                Toggle {
                    objectName: "settingsReduced"
                    Layout.fillWidth: true
                    text: "کاهش حرکت"
                    checked: page.reduced
                    // Not onToggled: a switch changed through accessibility is not toggled.
                    onCheckedChanged: page.reduced = checked
                }
                Copy {
                    id: scaleLabel

                    Layout.fillWidth: true
                    text: "اندازهٔ متن"
                }
                SettingsSpinBox {
                    objectName: "settingsScale"
                    Layout.alignment: Qt.AlignRight
                    from: 85
                    to: 130
                    stepSize: 5
                    value: page.textSize
                    Accessible.name: scaleLabel.text
                    // Not onValueModified: a value set through accessibility is not modified.
                    onValueChanged: page.textSize = value
                }
            }
        }

        Panel {
            Layout.fillHeight: true
            Layout.preferredWidth: 1

            ColumnLayout {
                width: parent.width
                spacing: 4

                PanelTitle {
                    title: "تنظیمات اتصال"
                    glyph: "route"
                }
                ProfilePicker {
                    Layout.fillWidth: true
                }
                Copy {
                    Layout.fillWidth: true
                    color: Theme.muted
                    font.pixelSize: Theme.captionSize
                    text: "ترجیح سرور فوراً ذخیره می‌شود."
                }
                SettingsUnavailableToggle {
                    objectName: "settingsAutoConnect"
                    Layout.fillWidth: true
                    text: "اتصال خودکار با اجرای بازی"
                    reason: policyNote.text
                }
                SettingsUnavailableToggle {
                    objectName: "settingsKillSwitch"
                    Layout.fillWidth: true
                    text: "محافظت هنگام قطع تونل"
                    reason: policyNote.text
                }
                Copy {
                    id: policyNote

                    Layout.fillWidth: true
                    color: Theme.muted
                    font.pixelSize: Theme.captionSize
                    text: "این سیاست‌ها به سرویس دارای پشتیبانی مسیریابی مخصوص برنامه‌ها نیاز دارند."
                }
            }
        }

        Panel {
            Layout.fillHeight: true
            Layout.preferredWidth: 1

            // As tall as the card, so that the help button stands at its foot.
            ColumnLayout {
                width: parent.width
                height: parent.height
                spacing: 8

                PanelTitle {
                    title: "دربارهٔ برنامه"
                    glyph: "user"
                }
                Copy {
                    objectName: "settingsVersion"
                    Layout.fillWidth: true
                    technical: true
                    text: "TOVRIN  " + appVersion
                }
                Copy {
                    objectName: "settingsServerList"
                    Layout.fillWidth: true
                    text: page.vm.available ? "فهرست سرورهای حساب آماده است." : "فهرست نودها را در بخش سرورها بررسی کنید."
                }
                Item {
                    Layout.fillHeight: true
                }
                Action {
                    objectName: "settingsHelp"
                    Layout.alignment: Qt.AlignRight
                    text: "راهنمای محلی"
                    onClicked: {
                        helpDialog.active = true;
                        (helpDialog.item as SettingsHelpDialog).open();
                    }
                }
            }
        }
    }

    Panel {
        RowLayout {
            width: parent.width
            spacing: 10

            Action {
                objectName: "settingsReset"
                text: "بازگردانی پیش‌فرض"
                onClicked: {
                    page.reduced = false;
                    page.textSize = 100;
                }
            }
            Action {
                objectName: "settingsSave"
                text: "ذخیرهٔ تنظیمات"
                glyph: "check"
                primaryAction: true
                enabled: page.dirty
                onClicked: provider.savePreferences(page.reduced, page.textSize)
            }
            Copy {
                objectName: "settingsDirty"
                Layout.fillWidth: true
                color: page.dirty ? Theme.warning : Theme.success
                text: page.dirty ? "تغییر ذخیره‌نشده" : "تنظیمات ذخیره شده"
            }
        }
    }

    // The help dialog is made on its first use, not with the page, and so is its type.
    Loader {
        id: helpDialog

        // Out of the column's layout: it holds no item.
        visible: false
        active: false
        source: "SettingsHelpDialog.qml"
    }
}
