import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// The shared app bar of the secondary screens: a back arrow at the start edge
// and a centred title; with offersSignOut, a sign-out button at the end edge.
// With showAppBar false it is empty and takes no space.
Rectangle {
    id: bar

    property string title
    property bool showAppBar: true
    property bool offersSignOut: false
    signal signOutRequested()

    visible: showAppBar
    implicitWidth: parent ? parent.width : 0
    implicitHeight: showAppBar ? 60 : 0
    height: implicitHeight
    color: AppTheme.appBarBackground

    AppText {
        anchors.centerIn: parent
        width: parent.width - 2 * 64
        text: bar.title
        color: AppTheme.peach
        centered: true
        maximumLineCount: 1
        font.pixelSize: 22
        font.weight: 800
        Accessible.role: Accessible.Heading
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
            // The forward chevron (pointing left in a right-to-left layout) turned
            // by two quarter turns, so it points to the start edge: the right.
            text: "\uf054"
            font.family: AppTheme.iconFamily
            font.weight: 900
            font.pixelSize: 30
            Accessible.ignored: true
            color: AppTheme.peach
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: width / 2
            color: backButton.down ? "#33FFFFFF" : "transparent"
            FocusRing {
                anchors.margins: 2
                radius: width / 2
                overDark: true
                shown: backButton.visualFocus
            }
        }
    }

    ToolButton {
        id: signOutButton
        objectName: "signOutButton"
        visible: bar.offersSignOut
        anchors.right: parent.right // mirrored: the left edge in right-to-left layouts
        anchors.verticalCenter: parent.verticalCenter
        width: 56
        height: 56
        Accessible.role: Accessible.Button
        Accessible.name: "تسجيل خروج"
        onClicked: bar.signOutRequested()
        contentItem: Text {
            text: "\uf2f5"
            font.family: AppTheme.iconFamily
            font.weight: 900
            font.pixelSize: 24
            Accessible.ignored: true
            color: AppTheme.peach
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: width / 2
            color: signOutButton.down ? "#33FFFFFF" : "transparent"
            FocusRing {
                anchors.margins: 2
                radius: width / 2
                overDark: true
                shown: signOutButton.visualFocus
            }
        }
    }
}
