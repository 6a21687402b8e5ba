import QtQuick
import Ruvo

// The keyboard focus indicator: a 2 px ring just outside its parent, with a gap
// of the surrounding surface between them so it reads on any control colour.
Rectangle {
    property bool shown: false
    property bool overDark: false
    property real gap: 3
    property real innerRadius: 0

    anchors.fill: parent
    anchors.margins: -(gap + border.width)
    radius: innerRadius > 0 ? innerRadius + gap + border.width : 0
    color: "transparent"
    border.width: 2
    border.color: overDark ? AppTheme.focusRingOnDark : AppTheme.focusRing
    visible: shown
    z: 100
    Accessible.ignored: true
}
