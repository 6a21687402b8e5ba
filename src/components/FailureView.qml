import QtQuick
import Ruvo

// A load without a usable answer (or without anything to show): an optional
// icon, the text saying why, and a retry button.
Column {
    id: view

    property string text
    property string icon // a Font Awesome glyph above the text; none when empty
    property bool canRetry: true
    property string textName  // object names the tests find the parts by
    property string retryName
    signal retry

    spacing: 16

    Text {
        textFormat: Text.PlainText
        anchors.horizontalCenter: parent.horizontalCenter
        visible: view.icon !== ""
        text: view.icon
        font.family: AppTheme.iconFamily
        font.weight: 900
        font.pixelSize: 48
        color: AppTheme.brandPurple
        Accessible.ignored: true
    }
    AppText {
        objectName: view.textName
        width: parent.width
        text: view.text
        color: AppTheme.brandPurple
        centered: true
        maximumLineCount: 3
        font.pixelSize: 18
    }
    DefaultButton {
        objectName: view.retryName
        anchors.horizontalCenter: parent.horizontalCenter
        visible: view.canRetry
        width: 200
        label: "إعادة المحاولة"
        color: AppTheme.brandPurple
        onPressedAction: view.retry()
    }
}
