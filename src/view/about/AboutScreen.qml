import QtQuick
import Ruvo

// About the service: a stand-in until the page with the service's text and
// contact values is in place.
Rectangle {
    id: screen
    property bool showAppBar: true
    color: AppTheme.background
    Accessible.role: Accessible.Pane
    Accessible.name: "من نحن"
    AppBarWidget { id: bar; width: parent.width; title: "من نحن"; showAppBar: screen.showAppBar }
    AppText {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: bar.height / 2
        text: "من نحن"
        color: AppTheme.brandPurple
        font.pixelSize: 22
    }
}
