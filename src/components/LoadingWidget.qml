pragma ComponentBehavior: Bound

import QtQuick
import Ruvo

// The in-screen loading indicator: a ring of twelve dots, 48 px across; each dot
// grows and shrinks in turn, a twelfth of the 1.2 s cycle after the one before.
Item {
    id: root

    property color color: AppTheme.brandPurple
    property int dotCount: 12
    property real diameter: 48
    property int cycleMs: 1200
    property bool fading: false // dots fade instead of growing
    property real phase // driven by the animation below, from 0 to 1

    implicitWidth: diameter
    implicitHeight: diameter
    Accessible.role: Accessible.Animation
    Accessible.name: "جار التحميل"

    NumberAnimation on phase {
        from: 0
        to: 1
        duration: root.cycleMs
        loops: Animation.Infinite
        running: root.visible
    }

    Repeater {
        model: root.dotCount
        Rectangle {
            required property int index
            readonly property real dotSize: root.diameter / 6
            readonly property real angle: 2 * Math.PI * index / root.dotCount
            readonly property real local: ((root.phase - index / root.dotCount) % 1 + 1) % 1
            readonly property real pulse: local < 0.5 ? 1 - 2 * local : 0
            width: dotSize
            height: dotSize
            radius: dotSize / 2
            color: root.color
            x: root.width / 2 + (root.diameter / 2 - dotSize / 2) * Math.sin(angle) - dotSize / 2
            y: root.height / 2 - (root.diameter / 2 - dotSize / 2) * Math.cos(angle) - dotSize / 2
            scale: root.fading ? 1 : 0.3 + 0.7 * pulse
            opacity: root.fading ? 0.15 + 0.85 * pulse : 1
        }
    }
}
