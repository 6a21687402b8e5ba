import QtQuick
import Ruvo

// The payment window's slim top bar: the host of the page shown and whether
// the connection to it is secure. The window has no address bar of its own,
// so without it a card form on another site could pass for the gateway's.
Rectangle {
    id: bar

    property string host
    property bool secure

    implicitHeight: 30
    color: "#F1F1F4"
    Accessible.role: Accessible.StaticText
    Accessible.name: (secure ? "اتصال آمن بـ " : "اتصال غير آمن بـ ") + host

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: "#DDDDE3"
    }

    // An address reads left to right, whatever the language around it.
    Row {
        anchors.centerIn: parent
        spacing: 8
        LayoutMirroring.enabled: false

        Text {
            Accessible.ignored: true
            anchors.verticalCenter: parent.verticalCenter
            text: bar.secure ? "\uf023" : "\uf3c1" // lock, open lock
            font.family: AppTheme.iconFamily
            font.weight: 900
            font.pixelSize: 12
            color: bar.secure ? "#2E7D32" : "#C62828"
        }
        Text {
            objectName: "pageHost"
            Accessible.ignored: true
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, bar.width - 60)
            text: bar.host
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            font.family: AppTheme.fontFamily
            font.pixelSize: 13
            color: "#333333"
        }
    }
}
