import QtQuick
import Ruvo

// The snack-bar notice: floats at the bottom, laid out left to right, slides in
// and out over one second, stays while the pointer rests on it and can be
// swiped away.
Rectangle {
    id: snack

    property real shownY
    property real hiddenY
    readonly property bool isError: Notices.snackKind === Notices.Error

    visible: Notices.snackPresent || slide.running
    y: Notices.snackShowing ? shownY : hiddenY
    height: content.implicitHeight + 24
    radius: 12
    color: isError ? AppTheme.errorRed : AppTheme.successGreen
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    Accessible.role: Accessible.AlertMessage
    Accessible.name: Notices.snackTitle + ": " + Notices.snackMessage

    // Screen readers hear each notice as it slides in.
    readonly property bool showing: Notices.snackShowing
    onShowingChanged: if (showing) Accessibility.announce(snack)

    Behavior on y {
        NumberAnimation { id: slide; duration: 1000; easing.type: Easing.OutCirc }
    }

    // A notice the pointer is moved onto stays until the pointer leaves. One
    // that slides in under a pointer left resting (after a press on the
    // button below) is not held: nobody is reading it yet.
    HoverHandler {
        id: hover
        property point enteredAt
        onHoveredChanged: {
            if (hovered)
                enteredAt = point.scenePosition
            else
                Notices.holdSnack(false)
        }
        onPointChanged: {
            if (hovered && !Notices.snackHeld
                    && (point.scenePosition.x !== enteredAt.x || point.scenePosition.y !== enteredAt.y))
                Notices.holdSnack(true)
        }
    }

    DragHandler {
        id: swipe
        yAxis.enabled: false
        onActiveChanged: {
            if (!active && Math.abs(snack.x - (snack.parent.width - snack.width) / 2) > snack.width / 4)
                Notices.closeSnack()
            snack.anchors.horizontalCenter = snack.parent.horizontalCenter
        }
        onGrabChanged: if (active) snack.anchors.horizontalCenter = undefined
    }

    Row {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 12
        spacing: 12

        Item {
            width: 32
            height: 32
            anchors.verticalCenter: parent.verticalCenter
            SequentialAnimation on scale {
                loops: Animation.Infinite
                running: snack.visible
                NumberAnimation { from: 1; to: 1.15; duration: 500 }
                NumberAnimation { from: 1.15; to: 1; duration: 500 }
            }
            Rectangle { // outlined circle
                anchors.fill: parent
                radius: width / 2
                color: "transparent"
                border.width: 2.5
                border.color: "black"
            }
            Rectangle { // minus
                visible: snack.isError
                anchors.centerIn: parent
                width: 14
                height: 2.5
                color: "black"
            }
            Text { // check mark
                textFormat: Text.PlainText
                visible: !snack.isError
                anchors.centerIn: parent
                text: "\uf00c"
                font.family: AppTheme.iconFamily
                font.weight: 900
                font.pixelSize: 14
                color: "black"
            }
        }
        Column {
            width: parent.width - 44
            anchors.verticalCenter: parent.verticalCenter
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: Notices.snackTitle
                color: "black"
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.titleLargeSize
                horizontalAlignment: Text.AlignLeft
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: Notices.snackMessage
                color: "black"
                font.family: AppTheme.fontFamily
                font.pixelSize: snack.isError ? 16 : AppTheme.bodySmallSize
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignLeft
            }
        }
    }
}
