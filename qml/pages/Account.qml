import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../theme"
import "../components"

// The account's subscription: its state, the time and volume left, and the plans, a refresh
// and sign-out. The subscription is asked for again whenever the page opens.
ColumnLayout {
    id: page

    readonly property var plan: accountSession.subscription
    // A name the service leaves out or sends as null counts as no plan, like an empty one.
    readonly property string planName: plan.name === undefined || plan.name === null ? "" : String(plan.name)
    readonly property bool hasPlan: planName !== ""
    readonly property real used: Number(plan.used_bytes) || 0
    readonly property real quota: Number(plan.quota_bytes) || 0
    readonly property var statusWords: ({
            "active": "فعال",
            "expired": "منقضی",
            "exhausted": "اتمام حجم",
            "suspended": "معلق",
            "scheduled": "زمان‌بندی‌شده"
        })

    function statusLine() {
        if (!accountSession.subscriptionKnown)
            return "اطلاعات اشتراک در دسترس نیست.";
        if (!hasPlan)
            return "هنوز اشتراکی برای این حساب ثبت نشده است.";
        const status = plan.status === undefined || plan.status === null ? "" : String(plan.status);
        const word = statusWords.hasOwnProperty(status) ? statusWords[status] : status !== "" ? status : "—";
        return (plan.trial === true ? "اشتراک آزمایشی · " : "اشتراک · ") + word;
    }

    spacing: 10
    Component.onCompleted: accountSession.refreshSubscription()

    ArtBanner {
        objectName: "accountBanner"
        implicitHeight: 70
        artwork: "../art/moon.jpg"
        title: accountSession.displayName
        subtitle: accountSession.username
    }

    Panel {
        ColumnLayout {
            width: parent.width
            spacing: 8

            PanelTitle {
                objectName: "accountPlanTitle"
                title: page.hasPlan ? page.planName : "اشتراک من"
                glyph: "user"
            }
            Copy {
                objectName: "accountStatus"
                Layout.fillWidth: true
                color: Theme.ink
                text: page.statusLine()
            }
            Copy {
                objectName: "accountTimeLeft"
                Layout.fillWidth: true
                visible: page.hasPlan
                text: "زمان باقی‌مانده تا پایان دوره   " + persian.timeLeft(Number(page.plan.remaining_seconds) || 0)
            }
            Copy {
                id: volumeLine

                objectName: "accountVolume"
                Layout.fillWidth: true
                visible: page.hasPlan
                text: "حجم مصرف‌شده   " + persian.volume(page.used) + "   /   " + (page.quota > 0 ? persian.volume(page.quota) : "نامحدود")
            }
            ProgressBar {
                id: meter

                objectName: "accountProgress"
                Layout.fillWidth: true
                visible: page.hasPlan && page.quota > 0
                value: page.quota > 0 ? Math.min(1, page.used / page.quota) : 0
                Accessible.name: volumeLine.text
                // Accessibility offers no value for a progress bar in Qt 6.4: the filled share.
                Accessible.description: persian.fixed(meter.position * 100) + "٪"

                background: Rectangle {
                    implicitHeight: 8
                    radius: 4
                    color: Theme.meterTrack
                }
                contentItem: Item {
                    implicitHeight: 8

                    Rectangle {
                        width: meter.visualPosition * parent.width
                        height: parent.height
                        radius: 4
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: Theme.primary }
                            GradientStop { position: 1; color: Theme.bright }
                        }
                    }
                }
            }
            Copy {
                objectName: "accountNote"
                Layout.fillWidth: true
                visible: accountSession.refreshFailed || Boolean(page.plan.sample_pending)
                color: accountSession.refreshFailed ? Theme.warning : Theme.muted
                font.pixelSize: Theme.controlSize
                text: accountSession.refreshFailed ? "به‌روزرسانی انجام نشد؛ آخرین اطلاعات دریافتی نمایش داده می‌شود." : "در انتظار گزارش مصرف از سرور بازی"
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        Action {
            objectName: "accountPlans"
            text: "مشاهدهٔ پلن‌ها"
            primaryAction: true
            onClicked: accountSession.openPlans()
        }
        Action {
            objectName: "accountRefresh"
            text: "به‌روزرسانی"
            onClicked: accountSession.refreshSubscription()
        }
        Item {
            Layout.fillWidth: true
        }
        Action {
            objectName: "accountSignOut"
            text: "خروج از حساب"
            glyph: "power"
            destructive: true
            onClicked: {
                signOutDialog.active = true;
                (signOutDialog.item as AccountSignOutDialog).open();
            }
        }
    }

    // The confirmation is made on its first use, not with the page, and so is its type.
    Loader {
        id: signOutDialog

        // Out of the column's layout: it holds no item.
        visible: false
        active: false
        source: "AccountSignOutDialog.qml"
    }
}
