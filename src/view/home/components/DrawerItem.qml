import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// One row of the drawer: an icon in a ring and a label; highlighted when its
// position is the class list controller's selected drawer row.
ItemDelegate {
    id: row

    property string label
    property string glyph
    property bool solid: true
    property int position: 0
    property bool highlighted: false
    signal tapped(int position)

    width: parent ? parent.width : 0
    height: 56
    padding: 0
    readonly property color foreground: highlighted ? AppTheme.peach : AppTheme.brandPurple

    Accessible.role: Accessible.MenuItem
    Accessible.name: label
    Accessible.selected: highlighted
    onClicked: tapped(position)
    Keys.onReturnPressed: tapped(position)
    Keys.onEnterPressed: tapped(position)

    background: Rectangle {
        color: row.highlighted ? AppTheme.brandPurple : (row.down ? "#1A82448C" : "transparent")
        border.width: row.visualFocus ? 2 : 0
        border.color: AppTheme.brandPurple
    }
    contentItem: Row {
        spacing: 14
        leftPadding: 16
        Rectangle { // the icon's ring
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            radius: 18
            color: "transparent"
            border.width: 2
            border.color: row.foreground
            Text {
                anchors.centerIn: parent
                text: row.glyph
                font.family: AppTheme.iconFamily
                font.weight: row.solid ? 900 : Font.Normal
                font.pixelSize: 18
                color: row.foreground
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            font.family: AppTheme.fontFamily
            font.pixelSize: 22
            font.weight: 700
            color: row.foreground
            Accessible.ignored: true
        }
    }
}
