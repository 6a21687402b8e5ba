import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// The raised action button of the forms.
Button {
    id: button

    property string label
    property color color: AppTheme.brandPurple
    property color labelColor: "white"
    signal pressedAction

    implicitHeight: 48
    text: label
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    Accessible.role: Accessible.Button
    Accessible.name: label
    onClicked: pressedAction()

    background: Rectangle {
        radius: 24
        color: button.down ? Qt.darker(button.color, 1.15) : button.color
        layer.enabled: true
        Rectangle { // raised look: a soft shadow under the button
            z: -1
            anchors.fill: parent
            anchors.topMargin: 2
            radius: parent.radius
            color: "#33000000"
        }
    }
    // Beside the background, whose layer would clip a ring drawn outside it.
    FocusRing {
        shown: button.visualFocus
        innerRadius: 24
    }
    contentItem: Text {
        text: button.label
        color: button.labelColor
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.bodyLargeSize
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
