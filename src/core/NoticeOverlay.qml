import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// Drawn above every screen: the modal loading overlay, the toast and the
// snack-bar notices, all driven by the Notices state.
Item {
    id: overlay

    // Escape while the overlay is up: gives the request up once that is offered.
    function escapePressed() {
        if (cancelButton.visible)
            Notices.cancelLoading()
    }

    // Loading overlay: black at 26 %, spinner in the centre, blocks all input.
    Rectangle {
        id: loadingOverlay
        objectName: "loadingOverlay"
        anchors.fill: parent
        visible: Notices.loadingVisible
        color: Qt.rgba(0, 0, 0, 0.26)
        Accessible.role: Accessible.Animation
        Accessible.name: "جار التحميل"

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            preventStealing: true
            onWheel: (wheel) => wheel.accepted = true
        }
        // Swallows keys so nothing below reacts while the overlay is up;
        // Escape cancels once the cancel button is offered.
        Item {
            focus: parent.visible
            Keys.onPressed: (event) => {
                event.accepted = true
                if (event.key === Qt.Key_Escape && cancelButton.visible)
                    Notices.cancelLoading()
            }
        }
        BusyIndicator {
            id: spinner
            anchors.centerIn: parent
            running: parent.visible
        }

        // A request that takes long can be given up.
        property bool waitedLong: false
        Timer {
            id: longWait
            interval: 3000
            onTriggered: parent.waitedLong = true
        }
        Connections {
            target: Notices
            function onLoadingChanged() {
                if (!Notices.loadingVisible) {
                    longWait.stop()
                    loadingOverlay.waitedLong = false
                } else if (!longWait.running && !loadingOverlay.waitedLong) {
                    longWait.start()
                }
            }
        }
        Button {
            id: cancelButton
            objectName: "cancelLoading"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: spinner.bottom
            anchors.topMargin: 24
            visible: Notices.loadingVisible && loadingOverlay.waitedLong
            text: "إلغاء"
            font.family: AppTheme.fontFamily
            Accessible.name: text
            onClicked: Notices.cancelLoading()
        }
    }

    // Toast: white text on a rounded label, nine tenths down; clicks pass through.
    Rectangle {
        id: toast
        objectName: "toast"
        visible: Notices.toastVisible
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.9 - height / 2
        width: Math.min(toastText.implicitWidth + 32, parent.width - 48)
        height: toastText.implicitHeight + 16
        radius: height / 2
        color: Notices.toastColor
        Accessible.role: Accessible.AlertMessage
        Accessible.name: Notices.toastText
        // Screen readers hear each toast as it appears (a new one replaces the old).
        Connections {
            target: Notices
            function onToastChanged() {
                if (Notices.toastVisible)
                    Accessibility.announce(toast)
            }
        }

        Text {
            textFormat: Text.PlainText
            id: toastText
            anchors.centerIn: parent
            width: parent.width - 32
            text: Notices.toastText
            color: "white"
            font.family: AppTheme.fontFamily
            font.pixelSize: 14
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
    }

    SnackBar {
        objectName: "snackBar"
        width: Math.min(parent.width - 32, 560)
        anchors.horizontalCenter: parent.horizontalCenter
        shownY: parent.height - height - 16
        hiddenY: parent.height + 8
    }
}
