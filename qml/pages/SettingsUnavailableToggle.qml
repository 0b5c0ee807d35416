import QtQuick
import "../components"

// A switch for a feature this client does not offer: disabled, off, and out of the focus
// chain; the reason is its accessible description. Qt 6.4 reports a disabled switch to
// accessibility as enabled and still lets its toggle action switch it on, so it turns itself
// off again whatever switched it.
Toggle {
    property string reason

    enabled: false
    focusPolicy: Qt.NoFocus
    Accessible.focusable: false
    Accessible.description: reason
    onCheckedChanged: {
        if (checked)
            checked = false;
    }
}
