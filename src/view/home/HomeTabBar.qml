pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ruvo

// The home screen's bottom bar: one button a tab, each a glyph over its label.
Rectangle {
    id: bar

    // Each tab: { label, glyph, solid }.
    property var tabs: []
    property int currentIndex: 0
    signal tabChosen(int index)

    objectName: "bottomBar"
    height: 64
    color: AppTheme.brandPurple
    Accessible.role: Accessible.PageTabList
    Accessible.name: "الأقسام"

    RowLayout {
        anchors.fill: parent
        spacing: 0
        Repeater {
            model: bar.tabs
            delegate: TabButton {
                id: tab
                required property var modelData
                required property int index
                readonly property bool selected: bar.currentIndex === index
                readonly property color tint: selected ? AppTheme.peach : AppTheme.lightPink
                objectName: "tab" + index
                Layout.fillWidth: true
                Layout.fillHeight: true
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.label
                Accessible.selected: selected
                checkable: false
                onClicked: bar.tabChosen(index)
                Accessible.onPressAction: bar.tabChosen(index)
                background: Rectangle {
                    color: tab.down ? "#22FFFFFF" : "transparent"
                    FocusRing {
                        anchors.margins: 3
                        overDark: true
                        shown: tab.visualFocus
                    }
                }
                contentItem: Column {
                    spacing: 2
                    topPadding: 6
                    Text {
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: tab.modelData.glyph
                        font.family: AppTheme.iconFamily
                        font.weight: tab.modelData.solid ? 900 : Font.Normal
                        font.pixelSize: 22
                        color: tab.tint
                        Accessible.ignored: true
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: tab.modelData.label
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 13
                        font.weight: tab.selected ? 700 : 400
                        color: tab.tint
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
}
