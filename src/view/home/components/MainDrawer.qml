pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// The home screen's side drawer, opened from the start edge (the right).
Drawer {
    id: drawer

    property var controller
    // The sign-out confirmation, shown by the last row.
    property var logoutDialog: null
    // Run once the drawer has closed.
    property var pendingAction: null
    property Item firstRow: null

    edge: Qt.RightEdge // the start edge of the right-to-left layout
    focus: true
    // Keyboard users land on the first row; Tab and the arrow keys walk the rows.
    onOpened: firstRow.forceActiveFocus(Qt.TabFocusReason)
    width: Math.min(360, parent ? parent.width * 0.8 : 360)
    height: parent ? parent.height : 0

    readonly property real gap: SizeConfig.screenHeight / 1000

    function _run(position, action) {
        pendingAction = function () {
            drawer.controller.setSelectedDrawerIndex(position)
            if (action)
                action()
        }
        close()
    }
    function _logoutConfirmDialog() {
        if (logoutDialog)
            logoutDialog.open()
    }
    onClosed: {
        const action = pendingAction
        pendingAction = null
        if (action)
            action()
    }

    background: Rectangle { color: AppTheme.lightPink }
    Flickable {
        anchors.fill: parent
        Accessible.role: Accessible.List
        Accessible.name: "القائمة"
        contentHeight: rows.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: rows
            width: parent.width

            Rectangle { // header
                width: parent.width
                height: 160
                color: AppTheme.brandPurple
                Image {
                    anchors.fill: parent
                    anchors.margins: 16
                    source: "qrc:/Ruvo/assets/images/ruvopurelogo.png"
                    fillMode: Image.PreserveAspectFit
                    sourceSize.width: width // decoded at the size shown
                    sourceSize.height: height
                    Accessible.ignored: true
                }
            }
            Rectangle { width: parent.width; height: 1; color: AppTheme.brandPurple }

            Repeater {
                model: [
                    { label: "الرئيسية", glyph: "\uf015", solid: true, action: null },
                    { label: "الصفحة الشخصية", glyph: "\uf007", solid: false,
                      action: function () { Navigator.push("ProfileScreen", { showAppBar: true }) } },
                    { label: "عن التطبيق", glyph: "\uf129", solid: true,
                      action: function () { Navigator.push("AboutScreen", { showAppBar: true }) } },
                    { label: "سياسة الخصوصية", glyph: "\uf013", solid: true,
                      action: function () { Navigator.push("PrivacyScreen") } },
                    { label: "تغيير الاشتراك", glyph: "\uf013", solid: true,
                      action: function () { Navigator.push("PlansScreen") } },
                    { label: "تسجيل خروج", glyph: "\uf2f5", solid: true,
                      action: function () { drawer._logoutConfirmDialog() } }
                ]
                delegate: Column {
                    id: entry
                    required property var modelData
                    required property int index
                    width: rows.width
                    Item { width: 1; height: drawer.gap * (entry.index === 5 ? 2 : 1) }
                    DrawerItem {
                        id: drawerRow
                        objectName: "drawerItem" + entry.index
                        Component.onCompleted: if (entry.index === 0) drawer.firstRow = drawerRow
                        label: entry.modelData.label
                        glyph: entry.modelData.glyph
                        solid: entry.modelData.solid
                        position: entry.index
                        selectedRow: drawer.controller && drawer.controller.selectedDrawerIndex === entry.index
                        onTapped: position => drawer._run(position, entry.modelData.action)
                    }
                }
            }
        }
    }
}
