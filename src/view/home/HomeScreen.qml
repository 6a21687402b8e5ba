import QtQuick
import Ruvo

// Home screen.
Rectangle {
    color: AppTheme.background
    Accessible.role: Accessible.Pane
    Accessible.name: "الرئيسية"
    AppText {
        anchors.centerIn: parent
        text: "الرئيسية"
        color: AppTheme.brandPurple
        font.pixelSize: 22
    }
}
