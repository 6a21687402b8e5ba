import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// Shown instead of the client when it cannot start.
ApplicationWindow {
    id: window
    required property string message
    width: 560
    height: 260
    visible: true
    title: "RUVO"
    color: AppTheme.background
    onClosing: Qt.exit(1)

    Column {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 16
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: "تعذر تشغيل البرنامج"
            font.family: AppTheme.fontFamily
            font.pixelSize: 22
            font.bold: true
            color: AppTheme.brandPurple
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: window.message
            wrapMode: Text.WordWrap
            font.family: AppTheme.fontFamily
            font.pixelSize: 14
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        DefaultButton {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 160
            label: "إغلاق"
            onPressedAction: Qt.exit(1)
        }
    }
}
