import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// The shared app bar of the secondary screens: a back arrow at the start edge
// and a centred title. With showAppBar false it is empty and takes no space.
Rectangle {
    id: bar

    property string title
    property bool showAppBar: true

    visible: showAppBar
    implicitWidth: parent ? parent.width : 0
    implicitHeight: showAppBar ? 60 : 0
    height: implicitHeight
    color: AppTheme.appBarBackground
    Accessible.role: Accessible.TitleBar
    Accessible.name: title

    AppText {
        anchors.centerIn: parent
        width: parent.width - 2 * 64
        text: bar.title
        color: AppTheme.peach
        centered: true
        maximumLineCount: 1
        font.pixelSize: 22
        font.weight: 800
    }

    ToolButton {
        id: backButton
        anchors.left: parent.left // mirrored: the right edge in right-to-left layouts
        anchors.verticalCenter: parent.verticalCenter
        width: 56
        height: 56
        Accessible.role: Accessible.Button
        Accessible.name: "رجوع"
        onClicked: Navigator.back()
        contentItem: Text {
            // The forward chevron turned by two quarter turns, pointing to the start edge.
            text: "\uf054"
            rotation: 180
            font.family: AppTheme.iconFamily
            font.weight: 900
            font.pixelSize: 24
            color: AppTheme.peach
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: width / 2
            color: backButton.down ? "#33FFFFFF" : "transparent"
        }
    }
}
