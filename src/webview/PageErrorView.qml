import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// Shown over a web window's page when it could not be loaded: why, in the
// user's words, and a way to try again. The page's own engine error page is
// never shown.
Rectangle {
    id: view

    property string title
    property string reason
    signal retry

    color: "white"
    Accessible.role: Accessible.Pane

    // Nothing reaches the page underneath.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }
    Accessible.name: title

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        spacing: 16
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        Text {
            width: parent.width
            text: "\uf071" // warning sign
            font.family: AppTheme.iconFamily
            font.weight: 900
            font.pixelSize: 40
            color: AppTheme.brandPurple
            horizontalAlignment: Text.AlignHCenter
            Accessible.ignored: true
        }
        Text {
            objectName: "pageErrorTitle"
            width: parent.width
            text: view.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.family: AppTheme.fontFamily
            font.pixelSize: 20
            font.weight: Font.Bold
            color: "#222222"
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "pageErrorReason"
            width: parent.width
            text: view.reason
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.family: AppTheme.fontFamily
            font.pixelSize: 15
            color: "#555555"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        DefaultButton {
            id: retryButton
            objectName: "pageErrorRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 200
            label: "إعادة المحاولة"
            onPressedAction: view.retry()
        }
    }

    onVisibleChanged: if (visible) retryButton.forceActiveFocus()
}
