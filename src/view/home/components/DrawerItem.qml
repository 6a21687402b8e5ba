import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// One row of the drawer: an icon in a ring and a label; highlighted when its
// position is the class list controller's selected drawer row.
AbstractButton {
    id: row

    property string label
    property string glyph
    property bool solid: true
    property int position: 0
    property bool selectedRow: false
    signal tapped(int position)

    width: parent ? parent.width : 0
    height: 56
    padding: 0
    readonly property color foreground: selectedRow ? AppTheme.peach : AppTheme.brandPurple

    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.selected: selectedRow
    onClicked: tapped(position)
    // The rows stand in a column, so the focus chain is their order on screen.
    function _moveFocus(forward) {
        const next = nextItemInFocusChain(forward)
        if (next)
            next.forceActiveFocus(Qt.TabFocusReason)
    }
    Keys.onDownPressed: _moveFocus(true)
    Keys.onUpPressed: _moveFocus(false)

    background: Rectangle {
        color: row.selectedRow ? AppTheme.brandPurple : (row.down ? "#1A82448C" : "transparent")
        FocusRing {
            anchors.margins: 2
            overDark: row.selectedRow
            shown: row.visualFocus
        }
    }
    contentItem: Item {
        Row {
            anchors.fill: parent
            anchors.leftMargin: 16 // from the start edge once mirrored
            spacing: 14
            Rectangle { // the icon's ring
                objectName: "drawerRing"
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                radius: 18
                color: "transparent"
                border.width: 2
                border.color: row.foreground
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: row.glyph
                    font.family: AppTheme.iconFamily
                    font.weight: row.solid ? 900 : Font.Normal
                    font.pixelSize: 18
                    color: row.foreground
                    Accessible.ignored: true
                }
            }
            Text {
                textFormat: Text.PlainText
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
}
