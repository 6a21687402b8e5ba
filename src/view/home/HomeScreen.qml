import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// The signed-in user's main screen: app bar, four tabs in the bottom bar (only
// the selected view is present) and the drawer from the start edge.
Rectangle {
    id: screen

    property int selectedTab: 0
    // Made with the screen: the home tab's controller, which also keeps the
    // drawer's highlighted row; registered as permanent (an existing one is kept).
    readonly property ClassesController classesController: Controllers.classes()

    color: AppTheme.background
    Accessible.role: Accessible.Pane
    Accessible.name: "الرئيسية"

    function selectTab(index) {
        selectedTab = index
    }
    function openDrawer() {
        if (drawer)
            drawer.open()
    }

    readonly property var tabs: [
        { label: "الرئيسية", glyph: "\uf015", solid: true },
        { label: "تواصل معنا", glyph: "\uf4ad", solid: false },
        { label: "من نحن", glyph: "\uf05a", solid: true },
        { label: "الملف الشخصي", glyph: "\uf007", solid: true }
    ]

    Rectangle {
        id: appBar
        objectName: "homeAppBar"
        width: parent.width
        height: 60
        color: AppTheme.appBarBackground

        ToolButton {
            id: menuButton
            objectName: "menuButton"
            anchors.left: parent.left // the start edge when mirrored
            anchors.verticalCenter: parent.verticalCenter
            width: 56
            height: 56
            Accessible.role: Accessible.Button
            Accessible.name: "القائمة"
            onClicked: screen.openDrawer()
            contentItem: Text {
                text: "\uf0c9"
                font.family: AppTheme.iconFamily
                font.weight: 900
                font.pixelSize: 24
                color: AppTheme.peach
                Accessible.ignored: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: width / 2
                color: menuButton.down ? "#33FFFFFF" : "transparent"
                FocusRing {
                    anchors.margins: 2
                    radius: width / 2
                    overDark: true
                    shown: menuButton.visualFocus
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "homeTitle"
            anchors.centerIn: parent
            text: screen.tabs[screen.selectedTab].label // the bottom bar's label of the tab shown
            color: AppTheme.peach
            font.family: AppTheme.fontFamily
            font.pixelSize: 24
            font.weight: 600
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }

    Loader {
        id: body
        objectName: "homeBody"
        anchors.top: appBar.bottom
        anchors.bottom: bottomBar.top
        width: parent.width
        sourceComponent: [homeTab, contactTab, aboutTab, profileTab][screen.selectedTab]
    }
    // HomeView finds the controller this screen registered when it was made.
    Component { id: homeTab; HomeView {} }
    Component { id: contactTab; ContactUsView { showAppBar: false } }
    Component { id: aboutTab; AboutScreen { showAppBar: false } }
    Component { id: profileTab; ProfileScreen { showAppBar: false } }

    HomeTabBar {
        id: bottomBar
        anchors.bottom: parent.bottom
        width: parent.width
        tabs: screen.tabs
        currentIndex: screen.selectedTab
        onTabChosen: (index) => screen.selectTab(index)
    }

    MainDrawer {
        id: drawer
        objectName: "mainDrawer"
        controller: screen.classesController
        logoutDialog: logoutDialog
        // Only over the home screen itself, never over a screen pushed on it.
        interactive: screen.visible
        onInteractiveChanged: if (!interactive) close()
    }
    LogoutConfirmDialog {
        id: logoutDialog
        objectName: "logoutDialog"
    }
}
