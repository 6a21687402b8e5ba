import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Ruvo

// The TeleLink order: the order number with which the user pays at a TeleLink
// point. "تم" leads home; the round button only closes the dialog.
Dialog {
    id: dialog

    property var orderNumber: 0

    parent: T.Overlay.overlay
    modal: true
    anchors.centerIn: parent
    width: Math.min(460, parent ? parent.width - 48 : 460)
    padding: 20
    closePolicy: Popup.NoAutoClose
    // The dialog's accessible name.
    title: "الدفع من خلال TeleLink"
    focus: true
    onOpened: done.forceActiveFocus(Qt.TabFocusReason)

    background: Rectangle { color: AppTheme.lightPink; radius: 16 }

    contentItem: Item {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: card.height + 24

        Rectangle { // the card, with a shadow below it
            id: card
            y: 24
            width: parent.width
            height: column.implicitHeight + 40
            radius: 12
            color: AppTheme.lightPink
            Rectangle {
                z: -1
                anchors.fill: parent
                anchors.topMargin: 4
                anchors.bottomMargin: -4
                radius: parent.radius
                color: "#33000000"
            }
            Rectangle { anchors.fill: parent; radius: parent.radius; color: parent.color }

            Column {
                id: column
                anchors.centerIn: parent
                width: parent.width - 32
                spacing: 12

                Text {
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "\uf145" // ticket
                    font.family: AppTheme.iconFamily
                    font.weight: 900
                    font.pixelSize: 56
                    color: AppTheme.brandPurple
                    Accessible.ignored: true
                }
                CustomText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "TeleLink Pay"
                    color: AppTheme.brandPurple
                    font.pixelSize: 18
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: "  يمكنك الذهاب لآقرب مكان والدفع من خلال TeleLink "
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.titleMediumSize
                    font.weight: 500
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: prefix.text + number.text
                    Text {
                        textFormat: Text.PlainText
                        id: prefix
                        text: "رقم الطلب الخاص بك هو "
                        color: AppTheme.brandPurple
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 16
                    }
                    Text {
                        textFormat: Text.PlainText
                        id: number
                        objectName: "orderNumber"
                        text: String(dialog.orderNumber)
                        color: AppTheme.orchid
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 16
                        font.bold: true
                    }
                }
                Button {
                    id: done
                    objectName: "teleLinkDoneButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 140
                    text: "تم"
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    onClicked: {
                        dialog.close()
                        Navigator.replaceAll("HomeScreen", {})
                    }
                    contentItem: Text {
                        text: done.text
                        color: "white"
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 16
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        radius: 20
                        color: done.down ? Qt.darker(AppTheme.brandPurple, 1.15) : AppTheme.brandPurple
                        FocusRing {
                            innerRadius: 20
                            shown: done.visualFocus
                        }
                    }
                }
            }
        }

        RoundButton { // the close button, in the dialog's top-left corner
            id: closeButton
            objectName: "teleLinkCloseButton"
            LayoutMirroring.enabled: false
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.leftMargin: -8
            anchors.topMargin: -8
            width: 36
            height: 36
            Accessible.role: Accessible.Button
            Accessible.name: "إغلاق"
            onClicked: dialog.close()
            contentItem: Text {
                text: "\uf00d" // close
                Accessible.ignored: true
                font.family: AppTheme.iconFamily
                font.weight: 900
                font.pixelSize: 18
                color: "black"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 18
                color: AppTheme.orchid
                FocusRing {
                    innerRadius: 18
                    shown: closeButton.visualFocus
                }
            }
        }
    }
}
