import QtQuick
import Ruvo

// The contact form: a stand-in until the form is in place.
Rectangle {
    id: screen
    property bool showAppBar: false
    color: AppTheme.background
    Accessible.role: Accessible.Pane
    Accessible.name: "تواصل معنا"
    AppBarWidget { id: bar; width: parent.width; title: "تواصل معنا"; showAppBar: screen.showAppBar }
    AppText {
        anchors.centerIn: parent
        text: "تواصل معنا"
        color: AppTheme.brandPurple
        font.pixelSize: 22
    }
}
