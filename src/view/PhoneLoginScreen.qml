import QtQuick
import Ruvo

// Sign-in screen.
Rectangle {
    color: AppTheme.background
    Accessible.role: Accessible.Pane
    Accessible.name: "تسجيل الدخول"
    AppText {
        anchors.centerIn: parent
        text: "تسجيل الدخول"
        color: AppTheme.brandPurple
        font.pixelSize: 22
    }
}
