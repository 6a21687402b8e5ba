import QtQuick
import Ruvo

// The privacy and refund policy: a stand-in until the policy text is in place.
Rectangle {
    color: AppTheme.background
    Accessible.role: Accessible.Pane
    Accessible.name: "سياسة الخصوصية"
    AppBarWidget { id: bar; width: parent.width; title: "سياسة الخصوصية" }
    AppText {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: bar.height / 2
        text: "سياسة الخصوصية"
        color: AppTheme.brandPurple
        font.pixelSize: 22
    }
}
